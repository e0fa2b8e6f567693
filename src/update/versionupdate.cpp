#include "versionupdate.h"

#include "diagnostics/crashtracescope.h"
#include "signing/minisignverifier.h"
#include "update/download.h"
#include "update/workingfolder.h"

#include <logexcerpt.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

#include <limits>

namespace {

const QString exeSuffix = QStringLiteral(".exe");

// Why a part of the package file name could lead outside the temporary folder or make no valid
// file name there; empty when it is a plain name.
QString namePartProblem(const QString &part)
{
    if (part.toUtf8().size() > 255)
        return QStringLiteral("it is longer than a file name may be");
    if (part.contains(QLatin1Char('/')) || part.contains(QLatin1Char('\\')))
        return QStringLiteral("it holds a path separator");
    if (part.contains(QLatin1String("..")))
        return QStringLiteral("it holds \"..\"");
    if (part.contains(QLatin1Char(':')))
        return QStringLiteral("it holds a drive or colon");
    for (const QChar c : part) {
        if (c.unicode() < 0x20 || QStringLiteral("<>\"|?*").contains(c))
            return QStringLiteral("it holds a character no file name may hold");
    }
    return {};
}

// Truncates toward zero; counts beyond the int range are held at its ends.
int countOf(double value)
{
    const double bounded = qBound(double(std::numeric_limits<int>::min()), value,
                                  double(std::numeric_limits<int>::max()));
    return int(bounded);
}

QString packageBaseName(const QVariantHash &reply)
{
    QString name = reply.value(QStringLiteral("LanchApplication")).toString();
    name.remove(exeSuffix, Qt::CaseSensitive);
    return name + reply.value(QStringLiteral("Version")).toString();
}

// The value of the one "<name>:" token of a trusted comment; null when there is none or more than
// one.
QString commentToken(const QString &comment, const QString &name)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QString prefix = name + QLatin1Char(':');
    QString value;
    int found = 0;
    for (const QString &token : comment.split(space, Qt::SkipEmptyParts)) {
        if (token.startsWith(prefix)) {
            value = token.mid(prefix.size());
            ++found;
        }
    }
    return found == 1 ? value : QString();
}

// The numbers without leading zeros and without the trailing zero parts.
QStringList normalisedParts(QStringList parts)
{
    for (QString &part : parts) {
        while (part.size() > 1 && part.startsWith(u'0'))
            part.remove(0, 1);
    }
    while (parts.size() > 1 && parts.constLast() == QLatin1String("0"))
        parts.removeLast();
    return parts;
}

// The numbers of an offered dotted version; empty when version is not made of dotted numbers.
QStringList offeredVersionParts(const QString &version)
{
    static const QRegularExpression dotted(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    if (!dotted.match(version).hasMatch())
        return {};
    return normalisedParts(version.split(u'.'));
}

// The numbers of the installed version as the update service reads it: its leading dotted
// numbers ("1.0.0-beta" is 1.0.0, " 2.1" is 2.1); none at all is the lowest version.
QStringList installedVersionParts(const QString &version)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([0-9]+(\\.[0-9]+)*)"));
    const QRegularExpressionMatch match = leading.match(version);
    if (!match.hasMatch())
        return { QStringLiteral("0") };
    return normalisedParts(match.captured(1).split(u'.'));
}

// The digest of a file of no bytes: no installer can be in it.
const QLatin1String emptyFileMd5("d41d8cd98f00b204e9800998ecf8427e");

// Why the offer names a package that cannot be an installer; empty when it may be one. A
// "FileSize" of 0 is a server's "size unknown", not an empty package: the downloaded file's own
// size is checked when it is complete.
QString emptyPackageProblem(const QVariantHash &reply)
{
    if (reply.value(QStringLiteral("MD5")).toString().trimmed().toLower() == emptyFileMd5)
        return QStringLiteral("the package is empty: its \"MD5\" is that of an empty file");
    return {};
}

} // namespace

VersionUpdate::VersionUpdate(QObject *parent)
    : QObject(parent)
{
}

VersionUpdate::~VersionUpdate() = default;

bool VersionUpdate::isCritical(const QVariantHash &reply)
{
    return reply.value(QStringLiteral("Critical")).toInt() == 1;
}

bool VersionUpdate::parseServerReply(const QByteArray &body, const QString &installedVersion,
                                     const QStringList &publicKeys)
{
    CrashTraceScope trace(QStringLiteral("VersionUpdate::parseServerReply()"));
    refusal.clear();
    replyHash = QJsonDocument::fromJson(body).object().toVariantHash();
    if (publicKeys.isEmpty())
        qInfo().noquote() << "No publisher key is configured: packages are not signature-checked";
    const QVariant needUpdate = replyHash.value(QStringLiteral("NeedUpdate"));
    if (!needUpdate.isValid() || needUpdate.toInt() != 1)
        return false;
    refusal = offerProblem(replyHash, publicKeys, installedVersion);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "The update is refused:" << logExcerpt(refusal, 1024);
        return false;
    }
    return true;
}

QString VersionUpdate::offerProblem(const QVariantHash &reply, const QStringList &publicKeys,
                                    const QString &installedVersion)
{
    QString problem = packageNameProblem(reply);
    if (problem.isEmpty())
        problem = emptyPackageProblem(reply);
    if (problem.isEmpty() && !publicKeys.isEmpty())
        problem = signatureProblem(reply, publicKeys, installedVersion);
    return problem;
}

QStringList VersionUpdate::loadPublicKeys(const QString &iniPath)
{
    const QSettings settings(iniPath, QSettings::IniFormat);
    // A value with commas reads back as a list unless it was quoted.
    const QVariant value = settings.value(QStringLiteral("Update/PublicKey"));
    const QString configured = value.typeId() == QMetaType::QStringList
        ? value.toStringList().join(u',')
        : value.toString();
    return MinisignVerifier::configuredKeys(configured);
}

QString VersionUpdate::signatureProblem(const QVariantHash &reply, const QStringList &publicKeys,
                                        const QString &installedVersion)
{
    const QString text = reply.value(QStringLiteral("Signature")).toString();
    if (text.isEmpty())
        return QStringLiteral("the answer carries no \"Signature\"");
    MinisignVerifier verifier;
    const MinisignVerifier::KeyChoice choice = verifier.parseWithKeys(text.toUtf8(), publicKeys);
    if (!choice.malformed.isEmpty())
        return QStringLiteral("the signature does not parse: %1").arg(choice.malformed);
    for (const QString &reason : choice.unusable)
        qWarning().noquote() << "A configured publisher key is unusable:" << reason;
    const MinisignVerifier::PublicKey &key = choice.key;
    const QString keyId = MinisignVerifier::keyIdText(verifier.keyId());
    if (!key.isValid())
        return QStringLiteral("the signature is by key %1, which is not configured").arg(keyId);
    if (!verifier.verifyTrustedComment(key))
        return QStringLiteral("the trusted comment is not signed by key %1").arg(keyId);
    const QString comment = verifier.trustedComment();
    const QString file = reply.value(QStringLiteral("LanchApplication")).toString();
    const QString version = reply.value(QStringLiteral("Version")).toString();
    const QString fileToken = commentToken(comment, QStringLiteral("file"));
    const QString versionToken = commentToken(comment, QStringLiteral("version"));
    if (fileToken.isNull() || fileToken != file)
        return QStringLiteral("the trusted comment \"%1\" does not name the file \"%2\"")
            .arg(comment, file);
    if (versionToken.isNull() || versionToken != version)
        return QStringLiteral("the trusted comment \"%1\" does not name the version \"%2\"")
            .arg(comment, version);
    if (!isNewerVersion(version, installedVersion))
        return QStringLiteral("the version \"%1\" is not newer than the installed \"%2\"")
            .arg(version, installedVersion);
    return {};
}

bool VersionUpdate::isNewerVersion(const QString &version, const QString &installed)
{
    const QStringList offered = offeredVersionParts(version);
    const QStringList current = installedVersionParts(installed);
    if (offered.isEmpty())
        return false;
    for (int i = 0; i < qMax(offered.size(), current.size()); ++i) {
        const QString a = offered.value(i, QStringLiteral("0"));
        const QString b = current.value(i, QStringLiteral("0"));
        // Numbers of any length compare by length first, then digit by digit.
        if (a.size() != b.size())
            return a.size() > b.size();
        if (a != b)
            return a > b;
    }
    return false;
}

QString VersionUpdate::packageNameProblem(const QVariantHash &reply)
{
    for (const QString key : { QStringLiteral("LanchApplication"), QStringLiteral("Version") }) {
        const QString value = reply.value(key).toString();
        const QString problem = namePartProblem(value);
        if (!problem.isEmpty())
            return QStringLiteral("the package name part %1 \"%2\" is unsafe: %3")
                .arg(key, value, problem);
    }
    const QString name = packageBaseName(reply) + exeSuffix;
    const QString problem = namePartProblem(name);
    if (!problem.isEmpty())
        return QStringLiteral("the package file name \"%1\" is unsafe: %2").arg(name, problem);
    return {};
}

QString VersionUpdate::getUpdateFilePath()
{
    CrashTraceScope trace(QStringLiteral("VersionUpdate::getUpdateFilePath()"));
    filePath = packagePath(replyHash);
    return filePath;
}

QString VersionUpdate::packagePath(const QVariantHash &info)
{
    const QString problem = packageNameProblem(info);
    if (!problem.isEmpty()) {
        qWarning().noquote() << "No package path:" << logExcerpt(problem, 1024);
        return {};
    }
    const QString folder = WorkingFolder::path();
    if (folder.isEmpty())
        return {};
    // Plain concatenation: a "%" in the folder or the name must not take part in any fill.
    return folder + QLatin1Char('/') + packageBaseName(info) + exeSuffix;
}

void VersionUpdate::download(const QVariantHash &info)
{
    CrashTraceScope trace(QStringLiteral("VersionUpdate::download()"));
    const QString urlText = info.value(QStringLiteral("DownloadURL")).toString();
    const QUrl url(urlText, QUrl::TolerantMode);
    const QString fileName = packageBaseName(info) + exeSuffix;
    if (!url.isValid()) {
        failToStart(QStringLiteral("the package address is not valid"), fileName);
        return;
    }
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        qWarning().noquote() << "The package address" << logExcerpt(urlText, 512)
                             << "is not http or https";
        failToStart(QStringLiteral("the package address is not http or https"), fileName);
        return;
    }
    if (url.host().isEmpty()) {
        qWarning().noquote() << "The package address" << logExcerpt(urlText, 512)
                             << "names no host";
        failToStart(QStringLiteral("the package address names no host"), fileName);
        return;
    }
    const qint64 size = qint64(info.value(QStringLiteral("FileSize")).toULongLong());
    const QString path = packagePath(info);
    qDebug().noquote() << "下载路径-------------------------------------------：" << path;
    if (path.isEmpty()) {
        failToStart(QStringLiteral("there is no place for the package"), fileName);
        return;
    }
    filePath = path;
    if (!downloadTask) {
        downloadTask = std::make_unique<Download>(urlText, path, size);
        connect(downloadTask.get(), &Download::finished, this, &VersionUpdate::onFinished);
        connect(downloadTask.get(), &Download::downloadProgress, this,
                &VersionUpdate::onUpdateProgress);
    }
    downloadTask->start();
    startTime = QDateTime::currentDateTime();
}

// The controller hears of the end of a download by its final progress report; one that cannot
// start ends the same way, once the caller has shown its progress box.
void VersionUpdate::failToStart(const QString &why, const QString &target)
{
    qWarning().noquote() << "The download cannot start:" << why;
    QMetaObject::invokeMethod(
        this, [this, target] { emit updateProgress(QString(), 1.0, target); },
        Qt::QueuedConnection);
}

void VersionUpdate::stopDownload()
{
    CrashTraceScope trace(QStringLiteral("VersionUpdate::stopDownload()"));
    if (downloadTask)
        downloadTask->stop();
}

void VersionUpdate::onUpdateProgress(qint64 bytesReceived, qint64 bytesTotal,
                                     qint64 bytesTimeReceived, qint64 bytesTimeTotal)
{
    CrashTraceScope trace(QStringLiteral("VersionUpdate::onUpdateProgress()"));
    QString text;
    if (bytesTimeReceived > 0)
        text = calculateTimeRemaining(bytesTimeReceived, bytesTimeTotal);
    double progress = 0.0;
    {
        CrashTraceScope progressTrace(QStringLiteral("VersionUpdate::calculateProgress()"));
        if (bytesTotal != 0)
            progress = float(bytesReceived) / float(bytesTotal);
    }
    emit updateProgress(QLatin1Char(' ') + text + QLatin1Char(' '), progress, QString());
}

void VersionUpdate::onFinished()
{
    CrashTraceScope trace(QStringLiteral("VersionUpdate::onFinished()"));
    // An empty file holds no installer, whatever the answer said of it: it goes before anything
    // checks or hands it on, and the download ends as a failed one.
    const QFileInfo package(filePath);
    if (package.isFile() && !package.isSymLink() && package.size() == 0) {
        qWarning().noquote() << QStringLiteral("The downloaded package \"%1\" is empty (0 bytes); "
                                               "it is deleted and nothing is installed")
                                    .arg(filePath);
        QFile::remove(filePath);
    }
    emit updateProgress(QString(), 1.0, filePath);
}

QString VersionUpdate::calculateTimeRemaining(qint64 received, qint64 total)
{
    CrashTraceScope trace(QStringLiteral("VersionUpdate::calculateTimeRemaining()"));
    const qint64 elapsed = startTime.msecsTo(QDateTime::currentDateTime());
    if (elapsed <= 0)
        return {};
    const double speed = double(received) / double(elapsed);
    const double seconds = double(total - received) / speed / 1000.0;
    qDebug() << "calculateTimeRemaining" << seconds << elapsed;
    return remainingTimeText(seconds);
}

QString VersionUpdate::remainingTimeText(double seconds)
{
    if (seconds > 7200.0)
        return tr("about %1 hours").arg(countOf(seconds / 3600 + 0.5));
    if (seconds > 60.0) {
        const int minutes = countOf(seconds / 60 + 0.5);
        return minutes > 1 ? tr("%1 minutes").arg(minutes) : tr("1 minute");
    }
    const int wholeSeconds = countOf(seconds + 0.5);
    return wholeSeconds > 1 ? tr("%1 seconds").arg(wholeSeconds) : tr("1 second");
}
