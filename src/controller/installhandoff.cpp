/*
 * Prepares the hand-off from the updater to the installer launcher. It finds and checks the
 * downloaded package: the digest always, and a minisign signature when keys are given, both
 * through PackageVerifier in one read. It copies the shipped launcher folder to a folder other
 * users cannot change, and builds and tests the launcher's command line. All members are static
 * and keep no state of their own; what they share lives on disk in the working folder, where each
 * fresh copy is an InstallerProcess-<random> folder that removeEarlierCopies clears once it is a
 * day old.
 */
#include "installhandoff.h"

#include "diagnostics/crashtracescope.h"
#include "hostlink/jsontext.h"
#include "platform/platform.h"
#include "update/versionupdate.h"
#include "update/workingfolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {
// The map becomes JSON text and then Base64 of its UTF-8 bytes, so the launcher argument holds no
// quotes, spaces or non-ASCII characters that a command line would have to escape; Base64 output
// is plain ASCII, so fromLatin1 takes it unchanged.
QString base64JsonText(const QVariantMap &map)
{
    return QString::fromLatin1(mapToJsonText(map).toUtf8().toBase64());
}

// The canonical form of a path that may not exist yet: its nearest existing folder resolved,
// with the missing rest appended.
QString canonicalPathOf(const QString &path)
{
    // Walks up from the cleaned absolute path until a part exists, collecting the missing tail:
    // for "/a/b/c" where only "/a" exists, rest grows to "/c" and then "/b/c", and the result is
    // the canonical "/a" plus "/b/c".
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        // At the root, path() returns the path itself, so the walk stops there instead of looping
        // when not even the root exists.
        if (info.path() == existing)
            break;
        rest.prepend(QLatin1Char('/') + info.fileName());
        existing = info.path();
    }
    // canonicalFilePath resolves links and is empty when it cannot resolve, in which case the
    // cleaned path is used as it is.
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return (canonical.isEmpty() ? existing : canonical) + rest;
}

#ifdef Q_OS_WIN
// Paths are compared as the platform's file system compares them: regardless of letter case on
// Windows, exactly elsewhere.
const Qt::CaseSensitivity pathCase = Qt::CaseInsensitive;
#else
const Qt::CaseSensitivity pathCase = Qt::CaseSensitive;
#endif

// Equal paths count as inside. Otherwise the folder gets a trailing slash before the prefix test,
// so "/opt/app2" is not taken to lie inside "/opt/app". Both arguments are expected in the form
// canonicalPathOf gives.
bool isSameOrInside(const QString &path, const QString &folder)
{
    if (path.compare(folder, pathCase) == 0)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix, pathCase);
}
} // namespace

qint64 InstallHandoff::hostProcessId(qint64 sentPid, const QString &exePath, qint64 parentPid)
{
    // A pid sent by the host is used as it is, without any check.
    if (sentPid > 0)
        return sentPid;
    if (parentPid <= 0 || exePath.isEmpty())
        return 0;
    // Both executables are canonicalised before the comparison, so a link or a different spelling
    // of the same file still matches; an empty result, such as a process that has ended or a
    // missing file, gives no match.
    const QString running = QString::fromStdString(Platform::processExecutable(parentPid));
    const QString host = QFileInfo(exePath).canonicalFilePath();
    if (!running.isEmpty() && !host.isEmpty()
        && QFileInfo(running).canonicalFilePath().compare(host, pathCase) == 0)
        return parentPid;
    qInfo().noquote() << QStringLiteral("The updater's parent process %1 does not run the host "
                                        "\"%2\"; the launcher waits for the host by its path")
                             .arg(parentPid)
                             .arg(exePath);
    // 0 makes launcherArguments leave hostPid out, so the launcher waits for the host by its path
    // instead.
    return 0;
}

QString InstallHandoff::getInstallPackagePath(const QVariantHash &info)
{
    CrashTraceScope trace(QStringLiteral("MainWindow::getInstallPackagePath"));
    // The download's own path, so what is checked and started is the file that was downloaded,
    // and a name that would lead out of the temporary folder gives no path at all.
    const QString path = VersionUpdate::packagePath(info);
    // Only a path that was found is logged; empty text is passed on to the caller unchanged.
    if (!path.isEmpty())
        qDebug() << "安装包下载地址" << path;
    return path;
}

bool InstallHandoff::checkMd5(const QString &path, const QString &fileMd5)
{
    // Passes no keys, so only the digest is checked; every outcome other than Verified, including
    // a file that cannot be read, gives false.
    return checkPackage(path, fileMd5, QString(), {}) == PackageVerifier::Verified;
}

PackageVerifier::Outcome InstallHandoff::checkPackage(const QString &path, const QString &fileMd5,
                                                   const QString &signature,
                                                   const QStringList &publicKeys,
                                                   QString *signingKey)
{
    CrashTraceScope trace(QStringLiteral("MainWindow::checkMd5(QString path, QString fileMd5)"));
    // Whether a signature is checked depends on the keys alone: when keys are given, the signature
    // text is parsed against them even if it is empty.
    const bool signatureChecked = !publicKeys.isEmpty();
    MinisignVerifier verifier;
    MinisignVerifier::PublicKey key;
    if (signatureChecked) {
        // A signature that does not parse against the keys ends the check as SignatureWrong before
        // the package is read at all.
        const MinisignVerifier::KeyChoice choice
            = verifier.parseWithKeys(signature.toUtf8(), publicKeys);
        if (!choice.malformed.isEmpty()) {
            qWarning().noquote() << "The package signature does not parse:" << choice.malformed;
            return PackageVerifier::SignatureWrong;
        }
        key = choice.key;
    }
    QString md5;
    QString detail;
    // One read of the file yields the digest and, when a verifier is passed, the signature check;
    // md5 receives the computed digest and detail the reason for a failure.
    const PackageVerifier::Outcome outcome = PackageVerifier::check(
        path, fileMd5, signatureChecked ? &verifier : nullptr, key, &md5, &detail);
    // An empty md5 means the file could not be read, so detail is logged in place of the digest.
    if (md5.isEmpty())
        qDebug() << "checkMd5----file.open fail" << detail;
    else
        qDebug() << "checkMd5----" << path << md5 << fileMd5;
    if (outcome == PackageVerifier::SignatureWrong)
        qWarning().noquote() << "The package signature does not hold:" << detail;
    // Failures and digest-only checks return here; only a signature that held is logged with its
    // key id and trusted comment, and only then is signingKey set.
    if (outcome != PackageVerifier::Verified || !signatureChecked)
        return outcome;
    qInfo().noquote() << QStringLiteral("Package signature verified: \"%1\" by key %2, trusted "
                                        "comment \"%3\"")
                             .arg(path, MinisignVerifier::keyIdText(key.id),
                                  verifier.trustedComment());
    if (signingKey)
        *signingKey = key.text;
    return outcome;
}

bool InstallHandoff::copyDirectoryFiles(const QString &fromDir, const QString &toDir,
                                        bool overwrite)
{
    // Copies depth first and stops at the first failure, leaving whatever was already copied in
    // place.
    CrashTraceScope trace(QStringLiteral("copyDirectoryFiles"));
    QDir target(toDir);
    // QDir::mkdir makes a single level, so toDir's parent must already exist.
    if (!target.exists() && !QDir().mkdir(toDir))
        return false;
    const QFileInfoList entries
        = QDir(fromDir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString destination = target.filePath(entry.fileName());
        if (entry.isDir()) {
            // Subfolders are copied with the same overwrite flag; an empty source folder still
            // leaves its target folder made.
            if (!copyDirectoryFiles(entry.filePath(), destination, overwrite))
                return false;
            continue;
        }
        // QFile::copy never replaces an existing file, so with overwrite the old file is removed
        // first; without overwrite, an existing file makes the whole copy fail.
        if (overwrite && target.exists(entry.fileName()))
            target.remove(entry.fileName());
        if (!QFile::copy(entry.filePath(), destination))
            return false;
    }
    return true;
}

QString InstallHandoff::getInstallatePath(const QString &sourceDir, const QString &dirPath,
                                          const QString &workingFolder)
{
    CrashTraceScope trace(QStringLiteral("MainWindow::getInstallatePath"));
    // A missing source, or one that is not a folder, gives empty text before anything is created.
    if (!QFileInfo(sourceDir).isDir())
        return QString();
    if (dirPath.isEmpty()) {
        qDebug() << "installer is has" << QFileInfo(sourceDir).fileName();
        const QString folder = workingFolder.isEmpty() ? WorkingFolder::path() : workingFolder;
        if (folder.isEmpty())
            return QString();
        // A fresh folder is new and empty, so no overwrite is needed.
        const QString copy = freshCopyFolder(folder);
        if (copy.isEmpty() || !copyDirectoryFiles(sourceDir, copy, false))
            return QString();
        qDebug() << "QDir::tempPath()+/InstallerProcess" << copy;
        return copy;
    }
    // A folder given by the host is refused when it is the source folder or lies inside it.
    // Otherwise it is made, or checked for write access by other users, and only then filled with
    // overwrite, since it may still hold an earlier copy.
    QString problem = copyTargetProblem(sourceDir, dirPath);
    if (problem.isEmpty())
        problem = prepareCopyFolder(dirPath);
    if (!problem.isEmpty()) {
        qWarning().noquote() << "The launcher folder is not copied to" << dirPath << "-" << problem;
        return QString();
    }
    if (!copyDirectoryFiles(sourceDir, dirPath, true))
        return QString();
    qDebug() << "m_dirPath" << dirPath;
    return dirPath;
}

QString InstallHandoff::freshCopyFolder(const QString &workingFolder)
{
    removeEarlierCopies(workingFolder);
    // Made anew under a name nobody could know beforehand, so nothing planted where an earlier
    // copy went (a library the launcher would load) is ever beside this one.
    QTemporaryDir copy(workingFolder + QStringLiteral("/InstallerProcess-XXXXXX"));
    if (!copy.isValid()) {
        qWarning().noquote() << "No folder for the launcher's copy in" << workingFolder << "-"
                             << copy.errorString();
        return {};
    }
    // QTemporaryDir would delete the folder when copy goes out of scope; with auto-removal turned
    // off the folder stays for the launcher, and removeEarlierCopies removes it on a later
    // hand-off.
    copy.setAutoRemove(false);
    return copy.path();
}

void InstallHandoff::removeEarlierCopies(const QString &workingFolder)
{
    // A launcher of another hand-off may still run from a newer copy and load from it.
    const QDateTime before = QDateTime::currentDateTimeUtc().addDays(-1);
    // QDir::System is included so that links, even dangling ones, are listed and reach the link
    // test below.
    const QFileInfoList earlier = QDir(workingFolder).entryInfoList(
        { QStringLiteral("InstallerProcess-*") }, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &copy : earlier) {
        // Copies are never links: one found there is taken away, never followed.
        if (copy.isSymLink() || copy.isJunction()) {
            // When QFile::remove does not take the entry away, rmdir is tried on it.
            if (!QFile::remove(copy.filePath()))
                QDir().rmdir(copy.filePath());
            continue;
        }
        // Age is judged by the copy's last modification time: one modified exactly a day ago or
        // earlier is removed.
        if (copy.lastModified() <= before)
            QDir(copy.filePath()).removeRecursively();
    }
}

QString InstallHandoff::copyTargetProblem(const QString &sourceDir, const QString &target)
{
    // Both paths are canonicalised, so links and folders that do not exist yet compare correctly.
    // For source "/app/InstallerProcess", the target "/app/InstallerProcess/sub" is refused, while
    // "/app" is accepted.
    const QString source = canonicalPathOf(sourceDir);
    const QString copy = canonicalPathOf(target);
    if (isSameOrInside(copy, source))
        return QStringLiteral("it is or lies inside the launcher folder \"%1\"").arg(source);
    return {};
}

QString InstallHandoff::prepareCopyFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Only a missing folder is made, and only after its parent chain passes folderChainProblem
    // with true as the second argument; mkdir gives owner-only rights and makes a single level.
    if (!QFileInfo::exists(path)) {
        const std::string parentProblem = Platform::folderChainProblem(
            QFile::encodeName(QFileInfo(path).path()).toStdString(), true);
        if (!parentProblem.empty())
            return QString::fromStdString(parentProblem);
        if (!QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return QStringLiteral("it cannot be made");
    }
    // The folder itself is checked last, whether it was just made or already existed, and that
    // check's answer is the result.
    return QString::fromStdString(
        Platform::folderChainProblem(QFile::encodeName(path).toStdString()));
}

QString InstallHandoff::launcherSourceDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/InstallerProcess");
}

QString InstallHandoff::launcherProgram(const QString &launcherDir)
{
#ifdef Q_OS_WIN
    // The launcher has the same name on every platform, with ".exe" added on Windows.
    return launcherDir + QStringLiteral("/SetupRunner.exe");
#else
    return launcherDir + QStringLiteral("/SetupRunner");
#endif
}

QStringList InstallHandoff::launcherArguments(const QString &packagePath, const QString &md5,
                                              const QString &exePath, qint64 hostPid,
                                              const QString &language, int installTimeout,
                                              bool isAdmini, const QString &signature,
                                              const QString &publicKey,
                                              const QStringList &installerArguments,
                                              bool restartHost, const QVariantMap &extra)
{
    // extra is copied first, so any fixed key inserted below replaces an entry of extra with the
    // same name.
    QVariantMap handOff = extra;
    handOff.insert(QStringLiteral("exeFile"), exePath);
    // The digest is sent in lower case, whatever case it arrived in.
    handOff.insert(QStringLiteral("md5"), md5.toLower());
    if (hostPid > 0)
        handOff.insert(QStringLiteral("hostPid"), hostPid);
    if (!signature.isEmpty()) {
        handOff.insert(QStringLiteral("signature"), signature);
        handOff.insert(QStringLiteral("publicKey"), publicKey);
    }
    if (!installerArguments.isEmpty())
        handOff.insert(QStringLiteral("installerArguments"), installerArguments);
    // restartHost is written only when it is false; when true, the key is absent.
    if (!restartHost)
        handOff.insert(QStringLiteral("restartHost"), false);
    // The positional order the launcher reads: package, host executable, style map (empty),
    // language, hand-off map, timeout.
    QStringList args { packagePath,
                       exePath,
                       base64JsonText({}),
                       language,
                       base64JsonText(handOff),
                       QString::number(installTimeout) };
    if (!isAdmini)
        args << QStringLiteral("isAdmini");
    return args;
}

QString InstallHandoff::commandLineProblem(const QString &program, const QStringList &arguments)
{
    // The program comes first and each argument follows as UTF-8 text, in the form
    // Platform::commandLineProblem takes.
    std::vector<std::string> commandLine { program.toStdString() };
    for (const QString &argument : arguments)
        commandLine.push_back(argument.toStdString());
    return QString::fromStdString(Platform::commandLineProblem(commandLine));
}

std::optional<QJsonObject> InstallHandoff::readSmallJson(const QString &path, qint64 maxSize,
                                                         QString *problem)
{
    const QFileInfo info(path);
    // A link or non-file is deleted without being opened, so nothing planted at the path is
    // followed; a missing path passes this test and fails at open. problem is written on every
    // failure, so it must point to a valid string.
    if (info.isSymLink() || (info.exists() && !info.isFile())) {
        *problem = QStringLiteral("it is a link or no file; it is removed unread");
        QFile::remove(path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("it cannot be read (%1)").arg(file.errorString());
        return std::nullopt;
    }
    // Reading one byte beyond maxSize separates a file of exactly maxSize from a larger one
    // without reading it whole: with maxSize 65536, getting 65537 bytes means the file is too
    // large.
    const QByteArray content = file.read(maxSize + 1);
    if (content.size() > maxSize) {
        *problem = QStringLiteral("it is larger than %1 bytes").arg(maxSize);
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (!document.isObject()) {
        *problem = error.error == QJsonParseError::NoError
            ? QStringLiteral("it holds no JSON object")
            : QStringLiteral("it is no JSON (%1)").arg(error.errorString());
        return std::nullopt;
    }
    return document.object();
}
