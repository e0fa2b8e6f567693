#pragma once

#include <QString>

// Where the installer launcher runs from: a copy of its folder outside the installation (so the
// package can replace the installation while it runs), on a file system that lets it run.
class LauncherCopy
{
public:
    // Copies the launcher folder sourceDir to copyInstallPath, or, when that is empty, into the
    // working folder; where the working folder's file system cannot run programs (a temporary
    // folder mounted noexec), into the user's cache folder, under the same checks. Returns the
    // launcher program in the copy, or empty text with the reason in problem.
    static QString make(const QString &sourceDir, const QString &copyInstallPath,
                        QString *problem);

    // Why program cannot be started from where it lies; empty when it can. Cheap enough to ask
    // again right before the start.
    static QString programProblem(const QString &program);

private:
    // The folder the copy is made in when the host named none: empty text for the working
    // folder, else the user's own folder in the cache folder; problem is set when there is neither.
    static QString defaultFolder(QString *problem);
};
