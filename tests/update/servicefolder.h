#pragma once

#include "testfiles.h"

#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// nginx's workers run as nobody when the tests run as root: what they serve is readable by anyone.
inline constexpr QFile::Permissions worldReadable
    = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
inline constexpr QFile::Permissions worldReadableFolder
    = worldReadable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

inline bool writeReadable(const QString &path, const QByteArray &data)
{
    return writeFile(path, data) && QFile::setPermissions(path, worldReadable);
}

// A temporary folder, readable by anyone, that the update service's tests publish releases into
// with server/publish.
class ServiceFolder
{
public:
    // False when the folder could not be made or opened to nginx's workers.
    bool isValid() const
    {
        return m_dir.isValid() && QFile::setPermissions(m_dir.path(), worldReadableFolder);
    }

    QString path() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString releases() const { return path(QStringLiteral("releases")); }

    // Runs server/publish on releases (the folder's own by default); its exit code, with its
    // standard error in *said and output in *told. Unasked-for errors go to the test log.
    int publish(const QStringList &arguments, QString *said = nullptr, QString *told = nullptr,
                const QString &releasesFolder = {}) const
    {
        QProcess process;
        process.start(QStringLiteral("python3"),
                      QStringList { QStringLiteral(UPDATER_SERVICE_DIR "/publish"),
                                    releasesFolder.isEmpty() ? releases() : releasesFolder }
                          + arguments);
        if (!process.waitForFinished(60000))
            return -1;
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        if (said)
            *said = errors;
        else if (process.exitCode() != 0)
            qWarning().noquote() << "publish:" << errors;
        if (told)
            *told = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitCode();
    }

private:
    QTemporaryDir m_dir;
};
