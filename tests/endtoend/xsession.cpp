/*
 * Runs an Xvfb server for the end-to-end tests, keeps the display number it reports, and builds
 * the environment that child programs need to draw on that display with their data folders moved
 * elsewhere. start must succeed before environment is useful, because m_display stays empty until
 * then. driver runs the dialog script under bash, and press chains its "wait" and "press" verbs.
 * The other static helpers build the update command and read log text.
 */
#include "xsession.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

XSession::~XSession()
{
    // Waiting after terminate means the server has exited before m_xvfb is destroyed;
    // waitForFinished uses its default limit of 30 s.
    m_xvfb.terminate();
    m_xvfb.waitForFinished();
}

bool XSession::start()
{
    // Xvfb picks a free display and writes its number to the given descriptor.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"),
                   // Without a window manager the updater's screen probe is at times the only
                   // client, and a server reset then would refuse its next connection.
                   QStringLiteral("-noreset") });
    // The display number arrives as one line on stdout (descriptor 1). qWaitFor keeps events
    // flowing for up to 20 s while it waits.
    if (!m_xvfb.waitForStarted()
        || !QTest::qWaitFor([this] { return m_xvfb.canReadLine(); }, 20000))
        return false;
    // For example, the line "99\n" gives ":99".
    m_display = QStringLiteral(":") + QString::fromLatin1(m_xvfb.readLine()).trimmed();
    return true;
}

QProcessEnvironment XSession::environment(const QString &home, const QString &temp) const
{
    // Starting from the caller's environment keeps PATH and the other variables the child needs.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // With home "/tmp/h", settings go to /tmp/h/config, caches to /tmp/h/cache and data to
    // /tmp/h/data.
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("TMPDIR"), temp);
    env.insert(QStringLiteral("RUNNERPROBE_RECORD"), home + QStringLiteral("/record.txt"));
    return env;
}

bool XSession::driver(const QProcessEnvironment &env, const QStringList &args, QString *output)
{
    QProcess process;
    process.setProcessEnvironment(env);
    // Errors go to the test's own stderr so driver failures are visible, while stdout stays
    // readable for *output.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("bash"),
                  QStringList { QStringLiteral(DIALOG_DRIVER_PATH) } + args);
    // A time-out after 90 s or any non-zero exit counts as failure, and *output is then left
    // untouched.
    if (!process.waitForFinished(90000) || process.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return true;
}

bool XSession::press(const QProcessEnvironment &env, const QString &dialog, const QString &button)
{
    QString id;
    // && short-circuits, so "press" runs only when "wait" succeeded, with id set to wait's trimmed
    // output.
    return driver(env, { QStringLiteral("wait"), dialog }, &id)
        && driver(env, { QStringLiteral("press"), id, dialog, button });
}

QJsonObject XSession::updateCommand(const QString &server, const QString &exePath, bool manualCheck)
{
    // Only server, exePath and manualCheck vary between calls; every other field is the same
    // constant in all tests.
    return { { QStringLiteral("code"), QStringLiteral("setUpdate") },
             { QStringLiteral("strServerAddr"), server },
             { QStringLiteral("strVersion"), QStringLiteral("1.0.0") },
             { QStringLiteral("strPid"), QStringLiteral("2834") },
             { QStringLiteral("strLang"), QStringLiteral("en") },
             { QStringLiteral("strPlatForm"), QStringLiteral("win") },
             { QStringLiteral("isMandatoryCheck"), true },
             { QStringLiteral("isCheck"), manualCheck },
             { QStringLiteral("setGraphicsApi"), 1 },
             { QStringLiteral("exePath"), exePath },
             { QStringLiteral("installTimeout"), 5000 } };
}

QString XSession::readAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty string, just as an empty file does.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString XSession::readLogs(const QString &folder, const QString &pattern)
{
    QString text;
    // The search goes into subdirectories. Matches are appended in the iterator's order with
    // nothing between them, so a file that ends without a newline runs into the next.
    QDirIterator it(folder, { pattern }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        text += readAll(it.next());
    return text;
}
