#include "installersettings.h"

#include <QDebug>
#include <QProcess>
#include <QSettings>

namespace {
// QSettings reads an unquoted value with commas as a list; the commas belong to the text.
QString settingText(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',')
                                                    : value.toString();
}
} // namespace

InstallerSettings InstallerSettings::load(const QString &iniPath)
{
    const QSettings settings(iniPath, QSettings::IniFormat);
    InstallerSettings result;
    result.arguments
        = splitArguments(settingText(settings, QStringLiteral("Update/InstallerArguments")));
    result.silentArguments
        = splitArguments(settingText(settings, QStringLiteral("Update/SilentInstallerArguments")));
    // Only a plain "true" restarts: a typing slip must not start the host behind a user who quit.
    result.restartAfterInstallOnQuit
        = settingText(settings, QStringLiteral("Update/RestartAfterInstallOnQuit"))
              .trimmed()
              .compare(QLatin1String("true"), Qt::CaseInsensitive)
        == 0;
    return result;
}

QStringList InstallerSettings::splitArguments(const QString &text)
{
    return QProcess::splitCommand(text);
}
