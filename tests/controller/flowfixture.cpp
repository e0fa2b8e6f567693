/*
 * Prepares what an updater flow test runs in: test-mode paths, a temporary folder set as TMPDIR, a
 * generated package of at least 3 MiB with its MD5, a probe copied in as the launcher that records
 * its starts, and two servers, one offering release.json and one offering a config with a fixed
 * md5 entry added. setUpFlow also installs a message handler that collects QML warnings, and
 * closeDialogs fails the test if any arrived since its last call. setUpFlow runs first;
 * removeLeftovers clears packages and the launcher record so one run cannot leak into the next.
 */
#include "flowfixture.h"

#include "qmlui/imagesmodule.h"
#include "qmlui/messagetipbase.h"
#include "qmlui/rectangleitem.h"
#include "update/workingfolder.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QtTest>

#include <utility>

namespace {

QStringList qmlWarnings;
QtMessageHandler previousHandler = nullptr;

// Keeps every message QML or its scripts print, and passes all messages on.
void recordQmlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Static, so the pattern is compiled once; it matches a message naming a .qml file and line,
    // as in main.qml:12.
    static const QRegularExpression qmlSource(QStringLiteral("\\.qml:\\d+"));
    const QLatin1String category(context.category ? context.category : "");
    const bool fromQml = category == QLatin1String("qml") || category == QLatin1String("js")
        || QString::fromUtf8(context.file ? context.file : "").endsWith(QLatin1String(".qml"))
        || qmlSource.match(message).hasMatch();
    // Debug and info lines pass unrecorded; warnings, criticals and fatals from QML are kept.
    if (fromQml && type != QtDebugMsg && type != QtInfoMsg)
        qmlWarnings << message;
    // Chaining keeps the usual output, so every message still reaches the test log.
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void FlowFixture::setUpFlow(const QString &applicationName)
{
    // The handler it replaces is saved for recordQmlWarnings to pass messages on to.
    previousHandler = qInstallMessageHandler(&recordQmlWarnings);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("UpdaterTests"));
    QCoreApplication::setApplicationName(applicationName);
    RectangleItem::registerType();
    registerImagesModule();

    QVERIFY(m_dir.isValid());
    // nginx's worker serves the package under its own unprivileged user.
    QVERIFY(QFile::setPermissions(
        m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther | QFile::ReadOther));
    // Packages land in the system temporary folder, which QDir::tempPath() takes from TMPDIR.
    QVERIFY(QDir().mkpath(path(QStringLiteral("temp"))));
    // Set during setup, before the controller runs, so downloaded packages land inside the fixture
    // folder.
    qputenv("TMPDIR", QFile::encodeName(path(QStringLiteral("temp"))));

    QVERIFY(QDir().mkpath(path(QStringLiteral("release"))));
    // Appends decimal multiples of 7919 (0, 7919, 15838, ...) and stops at the first length of 3
    // MiB or more.
    for (qint64 i = 0; m_package.size() < 3 * 1024 * 1024; ++i)
        m_package += QByteArray::number(i * 7919);
    QVERIFY(writeFile(path(QStringLiteral("release/Tool.exe")), m_package));

    // The launcher folder: a probe in place of SetupRunner that records its arguments.
    m_launcherSource = path(QStringLiteral("app/InstallerProcess"));
    QVERIFY(QDir().mkpath(m_launcherSource));
    QVERIFY(QFile::copy(QStringLiteral(RUNNERPROBE_PATH),
                        m_launcherSource + QStringLiteral("/SetupRunner")));
    // The probe reads this variable to learn where to record, the same file launcherStarts and
    // launcherStarted read.
    qputenv("RUNNERPROBE_RECORD", QFile::encodeName(launcherRecord()));

    // An empty extra writes the base config unchanged.
    QVERIFY(writeConfig(QStringLiteral("release.json"), {}));
    QVERIFY(writeConfig(
        QStringLiteral("baddigest.json"),
        { { QStringLiteral("md5"), QStringLiteral("0123456789abcdef0123456789abcdef") } }));
    QVERIFY(m_server.start(path(QStringLiteral("release.json"))));
    QVERIFY(m_badDigestServer.start(path(QStringLiteral("baddigest.json"))));
}

void FlowFixture::removeLeftovers() const
{
    QFile::remove(packagePath());
    QFile::remove(packagePath() + QStringLiteral("_0"));
    QFile::remove(launcherRecord());
}

void FlowFixture::closeDialogs()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (qobject_cast<MessageTipBase *>(widget))
            widget->close();
    }
    // No path of the flow may make QML complain.
    const QStringList warnings = std::exchange(qmlWarnings, {});
    QVERIFY2(warnings.isEmpty(),
             qPrintable(QStringLiteral("%1 QML warnings, the first: %2")
                            .arg(warnings.size())
                            .arg(warnings.value(0))));
}

bool FlowFixture::writeConfig(const QString &name, const QJsonObject &extra) const
{
    QJsonObject config { { QStringLiteral("version"), kOffered },
                         { QStringLiteral("package"), QStringLiteral("release/Tool.exe") },
                         { QStringLiteral("notes"), QStringLiteral("Faster start.") },
                         { QStringLiteral("releaseDate"),
                           QStringLiteral("Thu, 12 Sep 2019 10:56:06 GMT") } };
    // Extra keys are inserted after the base ones, so they replace any base field of the same
    // name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        config.insert(it.key(), it.value());
    return writeFile(path(name), QJsonDocument(config).toJson());
}

QVariantMap FlowFixture::updateCommand(const QString &server, const QString &version) const
{
    return { { QStringLiteral("code"), QStringLiteral("setUpdate") },
             { QStringLiteral("strServerAddr"), server },
             { QStringLiteral("strVersion"), version },
             { QStringLiteral("strLang"), QStringLiteral("en") },
             { QStringLiteral("strPid"), QStringLiteral("2834") },
             { QStringLiteral("strPlatForm"), QStringLiteral("win") },
             { QStringLiteral("exePath"), hostPath() },
             { QStringLiteral("isMandatoryCheck"), true } };
}

QString FlowFixture::packagePath() const
{
    // Built from the working folder and the offered version, so it follows kOffered.
    return WorkingFolder::path() + QStringLiteral("/Tool") + kOffered + QStringLiteral(".exe");
}

QString FlowFixture::packageMd5() const
{
    return QString::fromLatin1(
        QCryptographicHash::hash(m_package, QCryptographicHash::Md5).toHex());
}

QStringList FlowFixture::launcherStarts() const
{
    QFile file(launcherRecord());
    // A missing record means the probe never ran, which gives an empty list rather than a failure.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // One entry per line of the record; blank lines are dropped.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool FlowFixture::launcherStarted() const
{
    // Only the file's existence counts, so a start that wrote nothing still counts as started.
    return QFile::exists(launcherRecord());
}
