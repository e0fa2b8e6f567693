#pragma once

#include <QByteArray>
#include <QString>

// The files through which the launcher answers the updater (the ready answer and the outcome
// record): only in the package's own folder, which only this user may change, and written whole
// under a temporary name first, so a reader never sees half of one.
namespace ReportFile {

// Why path may not be written; empty when it may. It must lie in the folder of packagePath, and
// neither that folder nor any above it may be a link or be changed by another user.
QString problem(const QString &path, const QString &packagePath);

// Writes content to a new file beside path, then puts it in path's place (replacing a file or
// link there, never following one). False, with error, when it could not.
bool write(const QString &path, const QByteArray &content, QString *error);

} // namespace ReportFile
