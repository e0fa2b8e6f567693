#include "workingfolder.h"

#include "platform/platform.h"

#include <QDebug>
#include <QDir>
#include <QFile>

QString WorkingFolder::path()
{
    std::string note;
    const std::string folder
        = Platform::workingFolder(QFile::encodeName(QDir::tempPath()).toStdString(), &note);
    if (!note.empty())
        qWarning().noquote() << "Working folder:" << QString::fromStdString(note);
    return QFile::decodeName(QByteArray::fromStdString(folder));
}
