#include "reportfile.h"

#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#endif

namespace {

bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING);
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData())
        == 0;
#endif
}

} // namespace

QString ReportFile::problem(const QString &path, const QString &packagePath)
{
    const QFileInfo file(path);
    if (!file.isAbsolute() || file.fileName().isEmpty())
        return QStringLiteral("\"%1\" is not an absolute file path").arg(path);
    const QString folder = QDir::cleanPath(file.absolutePath());
    if (folder != QDir::cleanPath(QFileInfo(packagePath).absolutePath()))
        return QStringLiteral("\"%1\" is not in the package's folder").arg(path);
    return QString::fromStdString(Platform::folderChainProblem(folder.toStdString()));
}

bool ReportFile::write(const QString &path, const QByteArray &content, QString *error)
{
    // Made anew (never opening what another placed there), readable by this user only.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    const bool written = file.write(content) == content.size() && file.flush();
    file.close();
    if (!written) {
        *error = file.errorString();
        return false;
    }
    if (!replaceFile(file.fileName(), path)) {
        *error = QStringLiteral("it cannot take the place of \"%1\"").arg(path);
        return false;
    }
    file.setAutoRemove(false);
    return true;
}
