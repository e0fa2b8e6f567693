#pragma once

#include <QString>
#include <QStringList>

// What the vendor's shipped Updater.ini tells the installer package, and whether the host starts
// again after an install on quit. Read only from that file: an unsigned server answer must never
// choose what an elevated installer is told.
class InstallerSettings
{
public:
    // [Update] InstallerArguments, SilentInstallerArguments and RestartAfterInstallOnQuit ("true"
    // restarts) of the INI file at iniPath; a missing file or key gives no arguments and no
    // restart.
    static InstallerSettings load(const QString &iniPath);

    // One setting's text as arguments: split at spaces, double quotes keep spaces inside one
    // argument, and three double quotes in a row stand for one literal double quote.
    static QStringList splitArguments(const QString &text);

    // For the package offered in the dialogs ("Update", then "Continue" or direct installation).
    QStringList arguments;
    // For install on quit, when nobody is there to answer the installer's questions.
    QStringList silentArguments;
    bool restartAfterInstallOnQuit = false;
};
