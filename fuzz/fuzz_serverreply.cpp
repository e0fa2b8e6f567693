#include "fuzzsupport.h"

#include "update/versionupdate.h"
#include "update/workingfolder.h"

#include <QDir>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    silenceQtMessages();
    return 0;
}

// Whatever the server answers, the package path is empty or a plain file name directly inside the
// working folder: a reply must never steer the download or the installer start elsewhere.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VersionUpdate update;
    update.parseServerReply(fuzzBytes(data, size));
    const QString path = update.getUpdateFilePath();
    if (path.isEmpty())
        return 0;
    const QString folder = WorkingFolder::path() + QLatin1Char('/');
    const QString name = path.mid(folder.size());
    if (!path.startsWith(folder) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name == QLatin1String("..")
        || !name.endsWith(QLatin1String(".exe")) || QDir::cleanPath(path) != path)
        std::abort();
    return 0;
}
