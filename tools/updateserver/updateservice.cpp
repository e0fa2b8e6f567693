/*
 * Runs a local update service made of nginx plus Python helper scripts from the service folder.
 * start either publishes a JSON config into a releases folder inside a temporary work folder or
 * uses a given releases folder, has the publish script check the manifest, then for each try
 * writes an nginx config through the nginx-config script, starts nginx in the foreground and
 * probes it until it answers. nginx's standard error is forwarded and its end kept for failure
 * messages; an exit while m_stopping is unset raises failed. Once running, a file watcher behind a
 * settle timer, plus a polling timer, recheck manifest.json, and a changed manifest that passes
 * the check makes nginx reload through SIGHUP.
 */
#include "updateservice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTextStream>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Start tries used only when a port is picked by freePort.
constexpr int StartAttempts = 5;
// Milliseconds startOnce waits for nginx to answer before stopping it; probes are ProbeInterval ms
// apart.
constexpr int ReadyTimeout = 10000;
constexpr int ProbeInterval = 50;
// Milliseconds a Python helper may run before runScript counts it as failed.
constexpr int ScriptTimeout = 60000;
// A publish renames the manifest into place; changes are looked at once they have settled.
constexpr int SettleDelay = 100;
// A change the file watcher misses (a folder on another machine, an editor's own way of saving)
// is found by looking again this often.
constexpr int PollInterval = 1000;

// rwx for the owner, r-x for group and others (0755): others can enter and list the folder but not
// write to it.
const QFile::Permissions WorldReadableFolder = QFile::ReadOwner | QFile::WriteOwner
    | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// The port is held only while this local server lives, so it is released on return and another
// program may take it before nginx binds it; start retries for this case.
quint16 freePort()
{
    QTcpServer server;
    // Returns 0 when no port could be bound, which startOnce reports as no free port.
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

QString manifestPath(const QString &releases)
{
    return releases + QStringLiteral("/manifest.json");
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, and is compared like any other content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

UpdateService::UpdateService(QObject *parent)
    : QObject(parent)
{
    m_network.setProxy(QNetworkProxy::NoProxy);
    // nginx must not outlive this program, even when it is killed.
    m_nginx.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // nginx logs to its standard error (a file there would take over its descriptor 2, and with
    // it the checks' lines): passed on, and its end kept for the reason of a failure.
    m_nginx.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    connect(&m_nginx, &QProcess::readyReadStandardError, this, [this] {
        const QByteArray said = m_nginx.readAllStandardError();
        // Only the last 4000 bytes are kept, so a talkative nginx does not grow memory;
        // errorLogTail reports at most the last 2000.
        m_errorTail = (m_errorTail + said).right(4000);
        QFile err;
        // Unbuffered, so nginx's text reaches standard error at once.
        if (err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered))
            err.write(said);
    });
    connect(&m_nginx, &QProcess::finished, this, [this] {
        // stop sets m_stopping first, so only an unexpected exit emits failed.
        if (!m_stopping)
            emit failed(QStringLiteral("nginx ended: %1").arg(errorLogTail()));
    });
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleDelay);
    connect(&m_settle, &QTimer::timeout, this, &UpdateService::manifestMayHaveChanged);
    // Each watcher event restarts the single-shot timer, so a burst of events, such as a write
    // then a rename, gives one check SettleDelay ms after the last.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle,
            qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    m_poll.setInterval(PollInterval);
    // The poll calls the check directly, without the settle delay; an unchanged manifest costs
    // only a read and a byte comparison.
    connect(&m_poll, &QTimer::timeout, this, &UpdateService::manifestMayHaveChanged);
}

UpdateService::~UpdateService()
{
    // stop also sets m_stopping, so the finished handler does not emit failed during destruction.
    stop();
}

QString UpdateService::workDirTemplate()
{
    // Run as root, nginx's workers read the published packages as nobody, who may not reach a
    // private temporary folder (the demo points TMPDIR into its output folder).
    const QString parent = ::geteuid() == 0 ? QStringLiteral("/tmp") : QDir::tempPath();
    // QTemporaryDir replaces the trailing XXXXXX with random characters.
    return parent + QStringLiteral("/updateserver-XXXXXX");
}

bool UpdateService::start(const Options &options, QString *error)
{
    m_options = options;
    if (!m_workDir.isValid()) {
        *error
            = QStringLiteral("cannot create a temporary folder: %1").arg(m_workDir.errorString());
        return false;
    }
    // As root, nginx's workers run as nobody and must reach the folder.
    QFile::setPermissions(m_workDir.path(), WorldReadableFolder);
    m_python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (m_python.isEmpty()) {
        *error = QStringLiteral("python3 is not installed (scripts/setup.sh installs it)");
        return false;
    }
    if (!QFileInfo::exists(m_options.serviceDir + QStringLiteral("/updateservice.js"))) {
        *error = QStringLiteral("no update service in \"%1\"").arg(m_options.serviceDir);
        return false;
    }
    // With a config, the releases folder is built inside the work folder; without one, the given
    // folder is used in place, made absolute so the scripts see the same path.
    if (!m_options.configPath.isEmpty()) {
        if (!publishConfig(m_options.configPath, error))
            return false;
    } else {
        m_releases = QFileInfo(m_options.releasesDir).absoluteFilePath();
    }
    // A manifest the service cannot use keeps it from starting, with the reason.
    if (!runScript(QStringLiteral("publish"), { QStringLiteral("--check"), m_releases }, error))
        return false;
    // The bytes nginx serves now; later looks compare against them to detect a change.
    m_servedManifest = readAll(manifestPath(m_releases));

    // e.g. updatePort 0 with packagePort 8080 gives five tries, since one port is still picked
    // freely; both ports fixed give one try.
    const int attempts = m_options.updatePort == 0 || m_options.packagePort == 0 ? StartAttempts : 1;
    // Each try picks fresh ports, because startOnce calls freePort again.
    for (int attempt = 1; !startOnce(error); ++attempt) {
        // Only a free port taken by another program before nginx bound it is worth another try.
        if (attempt == attempts || !error->contains(QLatin1String("Address already in use")))
            return false;
    }
    // The folder is watched as well as the file, since a rename into place shows up as a folder
    // change.
    m_watcher.addPath(m_releases);
    m_watcher.addPath(manifestPath(m_releases));
    m_poll.start();
    return true;
}

// Turns the JSON config into arguments for the publish script, which builds the releases folder
// under the work folder. On success it also takes rateLimit, takes salt and company unless the
// options already set them, and, when there is no downloadUrl, records the published package path
// for startOnce's readiness probe.
bool UpdateService::publishConfig(const QString &configPath, QString *error)
{
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the config \"%1\": %2")
                     .arg(configPath, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("the config \"%1\" is not a JSON object: %2")
                     .arg(configPath, parseError.errorString());
        return false;
    }
    const QJsonObject config = document.object();
    const QString version = config.value(QLatin1String("version")).toString();
    if (version.isEmpty()) {
        *error = QStringLiteral("the config has no \"version\"");
        return false;
    }
    const QString package = config.value(QLatin1String("package")).toString();
    const QFileInfo packageInfo(QFileInfo(configPath).absoluteDir(), package);
    if (package.isEmpty() || !packageInfo.isFile()) {
        *error = QStringLiteral("the package \"%1\" is not a file").arg(package);
        return false;
    }
    m_releases = m_workDir.path() + QStringLiteral("/releases");
    QStringList arguments {
        QStringLiteral("--product"),
        config.value(QLatin1String("product")).toString(QStringLiteral("*")),
        QStringLiteral("--platform"),
        config.value(QLatin1String("platform")).toString(QStringLiteral("*")),
        QStringLiteral("--version"),
        version,
        QStringLiteral("--package-type"),
        config.value(QLatin1String("packageType")).toString(),
    };
    const QJsonValue notes = config.value(QLatin1String("notes"));
    // A string is taken as English notes; an object maps each language key to its text, e.g.
    // {"de": "Text"} adds --notes-text de=Text; any other value adds no notes.
    if (notes.isString()) {
        arguments << QStringLiteral("--notes-text") << QStringLiteral("en=") + notes.toString();
    } else {
        const QJsonObject byLanguage = notes.toObject();
        for (auto it = byLanguage.begin(); it != byLanguage.end(); ++it)
            arguments << QStringLiteral("--notes-text") << it.key() + '=' + it.value().toString();
    }
    // Adds the option only for a non-empty string; numbers and other types read as empty and are
    // left out.
    const auto optional = [&](const char *key, const QString &option) {
        const QString value = config.value(QLatin1String(key)).toString();
        if (!value.isEmpty())
            arguments << option << value;
    };
    optional("releaseDate", QStringLiteral("--date"));
    optional("md5", QStringLiteral("--md5"));
    optional("downloadUrl", QStringLiteral("--url"));
    optional("fallbackLanguage", QStringLiteral("--fallback-language"));
    if (config.value(QLatin1String("critical")).toBool())
        arguments << QStringLiteral("--critical");
    // A test server may offer a signature the updater must refuse.
    arguments << QStringLiteral("--unchecked-signature") << m_releases
              << packageInfo.absoluteFilePath();
    if (!runScript(QStringLiteral("publish"), arguments, error))
        return false;
    // A negative or non-integer rateLimit becomes 0, which writeNginxConfig passes on as
    // --rate-limit 0.
    m_rateLimit = qMax<qint64>(0, config.value(QLatin1String("rateLimit")).toInteger());
    if (m_options.salt.isEmpty())
        m_options.salt = config.value(QLatin1String("salt")).toString();
    if (m_options.company.isEmpty())
        m_options.company = config.value(QLatin1String("company")).toString();
    // The published copy of the package, to see that nginx's workers can read it.
    if (!config.contains(QLatin1String("downloadUrl"))) {
        const QJsonObject manifest = QJsonDocument::fromJson(readAll(manifestPath(m_releases))).object();
        const QJsonObject products = manifest.value(QLatin1String("products")).toObject();
        // Takes the first product, the first value inside it as an array, and from its first
        // release the "file" path, which startOnce requests relative to the package port's root.
        const QJsonArray releases = products.begin()->toObject().begin()->toArray();
        m_packageProbe = releases.first().toObject().value(QLatin1String("file")).toString();
    }
    return true;
}

// Runs python3 on serviceDir/script and blocks for up to ScriptTimeout. A timeout, crash or
// non-zero exit fails with the script's trimmed standard error as the message, or with the
// QProcess error when the script printed nothing. Standard output is returned only on success.
bool UpdateService::runScript(const QString &script, const QStringList &arguments, QString *error,
                              QByteArray *output) const
{
    QProcess process;
    process.start(m_python,
                  QStringList { m_options.serviceDir + QLatin1Char('/') + script } + arguments);
    // waitForFinished also returns false when python3 could not be started, so that case fails
    // here too.
    if (!process.waitForFinished(ScriptTimeout) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        const QString said = QString::fromUtf8(process.readAllStandardError()).trimmed();
        *error = said.isEmpty() ? QStringLiteral("%1 failed: %2").arg(script, process.errorString())
                                : said;
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

bool UpdateService::writeNginxConfig(QString *error)
{
    const QString work = m_workDir.path();
    // The script turns these into nginx.conf: one worker with 256 connections, the releases and
    // work folders, the update listener, and package URLs built on the package port.
    QStringList arguments {
        QStringLiteral("--standalone"),
        QStringLiteral("--foreground"),
        QStringLiteral("--workers"),
        QStringLiteral("1"),
        QStringLiteral("--connections"),
        QStringLiteral("256"),
        QStringLiteral("--releases"),
        m_releases,
        QStringLiteral("--work"),
        work,
        QStringLiteral("--check-cache"),
        work + QStringLiteral("/check-cache"),
        QStringLiteral("--listen"),
        QStringLiteral("127.0.0.1:%1").arg(m_updatePort),
        QStringLiteral("--base-url"),
        QStringLiteral("http://127.0.0.1:%1/").arg(m_packagePort),
        // One line per check on standard error, as the tests and the demo read it.
        QStringLiteral("--outcome-log"),
        QStringLiteral("/dev/stderr"),
        QStringLiteral("--error-log"),
        QStringLiteral("stderr"),
        QStringLiteral("--rate-limit"),
        QString::number(m_rateLimit),
    };
    // With equal ports, one listener serves both kinds of request; otherwise nginx also listens on
    // the package port.
    if (m_packagePort != m_updatePort)
        arguments << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:%1").arg(m_packagePort);
    if (!m_options.salt.isEmpty())
        arguments << QStringLiteral("--salt") << m_options.salt;
    if (!m_options.company.isEmpty())
        arguments << QStringLiteral("--company") << m_options.company;
    if (!m_options.accessLog.isEmpty())
        arguments << QStringLiteral("--access-log") << m_options.accessLog;
    QByteArray config;
    if (!runScript(QStringLiteral("nginx-config"), arguments, error, &config))
        return false;
    QFile file(work + QStringLiteral("/nginx.conf"));
    // A short write fails just like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config) != config.size()) {
        *error = QStringLiteral("cannot write the nginx config: %1").arg(file.errorString());
        return false;
    }
    return true;
}

// Picks ports, writes the config, starts nginx and polls until it answers; when nginx starts but
// is not ready, it is stopped, so the next try starts clean.
bool UpdateService::startOnce(QString *error)
{
    m_updatePort = m_options.updatePort != 0 ? m_options.updatePort : freePort();
    m_packagePort = m_options.packagePort != 0 ? m_options.packagePort : freePort();
    if (m_updatePort == 0 || m_packagePort == 0) {
        *error = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }
    if (!writeNginxConfig(error))
        return false;
    // The one on PATH first, as bench/server.sh runs it; Debian's is in /usr/sbin, which a
    // user's PATH often lacks.
    QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (nginx.isEmpty())
        nginx = QStandardPaths::findExecutable(
            QStringLiteral("nginx"),
            { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin") });
    if (nginx.isEmpty()) {
        *error = QStringLiteral("nginx is not installed");
        return false;
    }
    const QString work = m_workDir.path() + QLatin1Char('/');
    m_errorTail.clear();
    // Reset for this run, so the finished handler reports an exit of this nginx as a failure.
    m_stopping = false;
    // -p sets the prefix for relative paths in the config, -c names the config, and -e sends the
    // early error log to standard error.
    m_nginx.start(nginx,
                  { QStringLiteral("-p"), work, QStringLiteral("-c"), work + "nginx.conf",
                    QStringLiteral("-e"), QStringLiteral("stderr") });
    if (!m_nginx.waitForStarted()) {
        *error = QStringLiteral("cannot start nginx: %1").arg(m_nginx.errorString());
        return false;
    }
    // Any answer means nginx runs, and so the njs module loaded; "/" is not logged as a check.
    QUrl root(QStringLiteral("http://127.0.0.1:%1/").arg(m_updatePort));
    QUrl package(QStringLiteral("http://127.0.0.1:%1").arg(m_packagePort));
    package.setPath(QLatin1Char('/') + m_packageProbe); // "#", "%" and spaces as themselves
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ReadyTimeout) {
        // A 404 for "/" is the ready sign; a status of 0 means no HTTP answer yet, and the loop
        // goes on.
        if (probe(root) == 404) {
            // With no package to check, an answer for "/" is enough.
            const int status = m_packageProbe.isEmpty() ? 200 : probe(package);
            if (status == 200)
                return true;
            *error = QStringLiteral("nginx answers %1 for the package: it and its folders must "
                                    "be readable by nginx's worker (user nobody when run as root)")
                         .arg(status);
            // nginx runs but cannot read the package, so it is stopped; start does not retry,
            // because the error is not a port clash.
            stop();
            return false;
        }
        if (m_nginx.state() == QProcess::NotRunning) {
            *error = QStringLiteral("nginx ended: %1").arg(errorLogTail());
            return false;
        }
        // Waits ProbeInterval ms while still handling events, so the standard error handler keeps
        // collecting; it wakes early when nginx exits.
        QEventLoop pause;
        QTimer::singleShot(ProbeInterval, &pause, &QEventLoop::quit);
        connect(&m_nginx, &QProcess::finished, &pause, &QEventLoop::quit);
        pause.exec();
    }
    *error = QStringLiteral("nginx did not answer within %1 ms: %2")
                 .arg(ReadyTimeout)
                 .arg(errorLogTail());
    stop();
    return false;
}

int UpdateService::probe(const QUrl &url)
{
    // HEAD fetches only the status, not the package body.
    QNetworkReply *reply = m_network.head(QNetworkRequest(url));
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Blocks in a nested event loop until the reply finishes, whether it succeeded or not.
    loop.exec();
    // deleteLater defers deletion, so the attribute can still be read below; a failed connection
    // has no status and gives 0.
    reply->deleteLater();
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString UpdateService::errorLogTail()
{
    // Picks up output the readyRead handler has not read yet, e.g. right after nginx ended.
    m_errorTail += m_nginx.readAllStandardError();
    return m_errorTail.isEmpty() ? QStringLiteral("(it said nothing)")
                                 : QString::fromUtf8(m_errorTail.right(2000)).trimmed();
}

void UpdateService::manifestMayHaveChanged()
{
    // A rename replaces the watched file, which the watcher then drops.
    if (!m_watcher.files().contains(manifestPath(m_releases)))
        m_watcher.addPath(manifestPath(m_releases));
    const QByteArray manifest = readAll(manifestPath(m_releases));
    // Unchanged bytes, including a manifest that is still missing and reads as empty, mean there
    // is nothing to do.
    if (manifest == m_servedManifest)
        return;
    QTextStream err(stderr);
    QString error;
    if (!runScript(QStringLiteral("publish"), { QStringLiteral("--check"), m_releases }, &error)) {
        err << "updateserver: the changed manifest cannot be used; the last good one is still "
               "served. "
            << error << Qt::endl;
        m_servedManifest = manifest; // said once, not at every later look
        return;
    }
    // Only a manifest that passes the check triggers a reload; until then nginx keeps serving the
    // previous one.
    m_servedManifest = manifest;
    reload();
    err << "updateserver: the manifest changed; nginx reloads it" << Qt::endl;
}

void UpdateService::reload()
{
    // SIGHUP makes nginx reread its configuration; when nginx is not running, the change is only
    // recorded.
    if (m_nginx.state() == QProcess::Running)
        ::kill(pid_t(m_nginx.processId()), SIGHUP);
}

void UpdateService::stop()
{
    // Set even when nginx is not running, so a later finished signal is not reported as a failure.
    m_stopping = true;
    if (m_nginx.state() == QProcess::NotRunning)
        return;
    m_nginx.terminate();
    // SIGTERM first, then SIGKILL after 5 s; the last wait returns once nginx has ended, so its
    // state is NotRunning on return.
    if (!m_nginx.waitForFinished(5000))
        m_nginx.kill();
    m_nginx.waitForFinished();
}
