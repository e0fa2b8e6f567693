#pragma once

#include "signing/packageverifier.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantHash>
#include <QVariantMap>

#include <optional>

// The controller's hand-off helpers: where the package lies, whether it is intact, where the
// installer launcher is copied to and what it is told.
class InstallHandoff
{
public:
    // <working folder>/<"LanchApplication" without ".exe"><"Version">.exe; empty without a
    // working folder.
    static QString getInstallPackagePath(const QVariantHash &info);

    // Whether the file's MD5 equals fileMd5, compared regardless of letter case; the file is read
    // in blocks, as a package can be hundreds of MiB.
    static bool checkMd5(const QString &path, const QString &fileMd5);

    // The digest check and, when publicKeys is not empty, the check of the publisher's signature
    // (the text of a .minisig file) over the same read of the package. signingKey receives the
    // key that verified it.
    static PackageVerifier::Outcome checkPackage(const QString &path, const QString &fileMd5,
                                              const QString &signature,
                                              const QStringList &publicKeys,
                                              QString *signingKey = nullptr);

    // Copies the files and folders of fromDir into toDir (created as a single level when missing).
    static bool copyDirectoryFiles(const QString &fromDir, const QString &toDir, bool overwrite);

    // Copies sourceDir (the shipped launcher folder) to dirPath, or to a fresh folder
    // (freshCopyFolder) in workingFolder (empty: WorkingFolder's) when dirPath is empty; returns
    // the copy, or empty text when there is no source, dirPath is refused (copyTargetProblem,
    // prepareCopyFolder) or the copy fails.
    static QString getInstallatePath(const QString &sourceDir, const QString &dirPath,
                                     const QString &workingFolder = {});

    // A folder made for this hand-off alone: <workingFolder>/InstallerProcess-<random>, only this
    // user's, never one that existed before; copies older than a day are removed first. Empty
    // when it cannot be made.
    static QString freshCopyFolder(const QString &workingFolder);

    // Why target cannot take a copy of sourceDir: it is that folder or lies inside it (a copy
    // would delete the launcher or never end). A folder holding it can: the copy lands beside it.
    // Empty when it can.
    static QString copyTargetProblem(const QString &sourceDir, const QString &target);

    // Makes a host-given folder for the launcher's copy (mode 0700, a single level) when it is
    // missing and its parent is safe; then why another user could change what the launcher loads
    // from it (Platform::folderChainProblem), or empty when nobody can.
    static QString prepareCopyFolder(const QString &folder);

    // The shipped launcher folder beside the running executable.
    static QString launcherSourceDir();

    // The launcher executable inside a copy of its folder.
    static QString launcherProgram(const QString &launcherDir);

    // The host process the launcher waits for: the id the host sent; else the updater's parent
    // parentPid, but only while that process runs the host's executable exePath (a host may start
    // the updater through a helper or a script); else 0, and the launcher waits by path.
    static qint64 hostProcessId(qint64 sentPid, const QString &exePath, qint64 parentPid);

    // The launcher's six arguments, and the marker "isAdmini" as a seventh when isAdmini is false.
    // The fifth tells the launcher the digest to check again and the host process to wait for
    // (hostPid 0: unknown, the launcher then waits for exePath); a signature and the key that
    // verified it go into it too, so the launcher checks them again, and so do the arguments the
    // package is started with (from the vendor's settings), when false restartHost, and every
    // entry of extra. The third, the style the launcher only logs, goes as an empty map: the
    // host's style (a product name of any length) must not make the command line too long.
    static QStringList
    launcherArguments(const QString &packagePath, const QString &md5, const QString &exePath,
                      qint64 hostPid, const QString &language, int installTimeout, bool isAdmini,
                      const QString &signature = QString(), const QString &publicKey = QString(),
                      const QStringList &installerArguments = {}, bool restartHost = true,
                      const QVariantMap &extra = {});

    // Why the system would not start program with arguments; empty when it would.
    static QString commandLineProblem(const QString &program, const QStringList &arguments);

    // The JSON object in a small file of ours that is no link: nullopt, with the reason, when the
    // file is missing, a link, larger than maxSize or no JSON object.
    static std::optional<QJsonObject> readSmallJson(const QString &path, qint64 maxSize,
                                                    QString *problem);

private:
    // Removes the copies of earlier hand-offs in workingFolder that are older than a day, and any
    // link in their place.
    static void removeEarlierCopies(const QString &workingFolder);
};
