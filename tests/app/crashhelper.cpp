#include "diagnostics/crashhandler.h"
#include "diagnostics/crashtracescope.h"

#include <logmanager.h>

#include <QCoreApplication>
#include <QDebug>

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

// Starts the log in the folder argv[1], installs the crash handler, opens nested trace scopes
// and dies in the way argv[2] names; tst_crashreport reads the log it leaves.

namespace {

int recurse(int depth)
{
    volatile char frame[4096];
    frame[0] = char(depth);
    return recurse(depth + 1) + frame[0];
}

// The null store must reach the signal handler; the undefined-behaviour check of the sanitizer run
// would stop the helper before it does.
#if defined(__GNUC__)
__attribute__((no_sanitize("undefined")))
#endif
void crash(const char *kind)
{
    if (!std::strcmp(kind, "segv")) {
        volatile int *volatile nowhere = nullptr;
        *nowhere = 1;
    } else if (!std::strcmp(kind, "stack")) {
        recurse(0);
    } else if (!std::strcmp(kind, "abort")) {
        std::abort();
    } else if (!std::strcmp(kind, "bus")) {
        raise(SIGBUS);
    } else if (!std::strcmp(kind, "fpe")) {
        raise(SIGFPE);
    } else if (!std::strcmp(kind, "ill")) {
        raise(SIGILL);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const rlimit noCoreFile = { 0, 0 };
    setrlimit(RLIMIT_CORE, &noCoreFile);

    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    LogManager logManager;
    logManager.InitLog(QString::fromLocal8Bit(argv[1]), QStringLiteral("crash"), true);
    installCrashHandler();

    CrashTraceScope outer(
        QStringLiteral("MainWindow::int main(int argc, char *argv[])-Version:V2.0.0.0"));
    {
        CrashTraceScope ended(QStringLiteral("ended before the crash"));
    }
    CrashTraceScope middle(QStringLiteral("MainWindow::onUpdateInfo"));
    CrashTraceScope inner(QStringLiteral("UpdateManager::checkUpdate()"));
    qDebug() << "about to crash";
    crash(argv[2]);
    return 3;
}
