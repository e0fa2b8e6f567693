/*
 * Resolves the working folder through the platform layer from the temporary folder, with the
 * user's generic cache folder as the fallback, both in local file-name encoding.
 */
#include "workingfolder.h"

#include "platform/platform.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString WorkingFolder::path()
{
    std::string note;
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const std::string folder
        = Platform::workingFolder(QFile::encodeName(QDir::tempPath()).toStdString(),
                                  QFile::encodeName(fallback).toStdString(), &note);
    // A note is only logged as a warning; it does not change the folder that is returned.
    if (!note.empty())
        qWarning().noquote() << "Working folder:" << QString::fromStdString(note);
    return QFile::decodeName(QByteArray::fromStdString(folder));
}
