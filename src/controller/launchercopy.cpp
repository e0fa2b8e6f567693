/*
 * Copies the installer launcher's folder to a place it can run from and returns the launcher
 * program inside the copy, or empty text with a reason. make picks the target folder (the host's
 * path, the working folder, or the cache fallback from defaultFolder), copies through
 * InstallHandoff, then checks the result with programProblem. Each step reports failure through
 * the same problem text, which callers read instead of the return value.
 */
#include "controller/launchercopy.h"

#include "controller/installhandoff.h"
#include "platform/platform.h"
#include "update/workingfolder.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Paths go to Platform in the local 8-bit file name encoding, and its reason comes back as text;
// empty means programs can run in that folder.
QString executionProblem(const QString &folder)
{
    return QString::fromStdString(Platform::executionProblem(QFile::encodeName(folder).toStdString()));
}
} // namespace

QString LauncherCopy::make(const QString &sourceDir, const QString &copyInstallPath,
                           QString *problem)
{
    QString workingFolder;
    if (copyInstallPath.isEmpty()) {
        workingFolder = defaultFolder(problem);
        // problem is expected to be empty on entry, so any text here comes from defaultFolder
        // failing.
        if (!problem->isEmpty())
            return {};
    }
    const QString folder
        = InstallHandoff::getInstallatePath(sourceDir, copyInstallPath, workingFolder);
    if (folder.isEmpty()) {
        *problem = QStringLiteral("the installer launcher folder \"%1\" could not be copied")
                       .arg(sourceDir);
        return {};
    }
    const QString program = InstallHandoff::launcherProgram(folder);
    *problem = programProblem(program);
    return problem->isEmpty() ? program : QString();
}

QString LauncherCopy::programProblem(const QString &program)
{
    const QFileInfo info(program);
    // A symlink is reported as missing even when its target exists.
    if (info.isSymLink() || !info.isFile())
        return QStringLiteral("the installer launcher \"%1\" is missing").arg(program);
    if (!info.isExecutable())
        return QStringLiteral("the installer launcher \"%1\" may not be executed").arg(program);
    // The folder's file system is checked as well, since an executable file on a noexec mount
    // still cannot start.
    const QString why = executionProblem(info.absolutePath());
    if (!why.isEmpty())
        return QStringLiteral("the installer launcher \"%1\" cannot run there: %2")
            .arg(program, why);
    return {};
}

QString LauncherCopy::defaultFolder(QString *problem)
{
    const QString working = WorkingFolder::path();
    if (working.isEmpty()) {
        *problem = QStringLiteral("there is no working folder for the installer launcher");
        return {};
    }
    const QString why = executionProblem(working);
    if (why.isEmpty())
        return {};
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    std::string note;
    const QString folder = QFile::decodeName(QByteArray::fromStdString(Platform::workingFolder(
        QFile::encodeName(cache).toStdString(), QFile::encodeName(cache).toStdString(), &note)));
    // When Platform gives no folder, its note is the reason; otherwise the new folder gets the
    // same check as the working folder.
    const QString cacheWhy = folder.isEmpty() ? QString::fromStdString(note) : executionProblem(folder);
    if (!cacheWhy.isEmpty()) {
        *problem = QStringLiteral("the installer launcher can run neither from the working folder "
                                  "\"%1\" (%2) nor from the cache folder \"%3\" (%4)")
                       .arg(working, why, cache, cacheWhy);
        return {};
    }
    qInfo().noquote() << QStringLiteral("The installer launcher cannot run from the working folder "
                                        "\"%1\" (%2); it is copied to the cache folder \"%3\"")
                             .arg(working, why, folder);
    return folder;
}
