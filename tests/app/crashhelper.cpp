#include "diagnostics/crashhandler.h"
#include "diagnostics/crashtracescope.h"

#include <logmanager.h>

#include <QCoreApplication>
#include <QDebug>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

// Starts the log in the folder argv[1], installs the crash handler, opens nested trace scopes
// and dies in the way argv[2] names; tst_crashreport reads the log it leaves.

// Two ways to die where a crash report that allocates or locks would hang: inside the allocator
// with its lock held, and inside the log's write with the log lock held. The helper puts its
// own allocator and write(2) in front of the C library's, as a malloc hook would; sanitizers
// bring allocators of their own, so there the helper only says it cannot.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CRASHHELPER_NO_HOOKS
#endif

namespace {
std::atomic<bool> crashInAllocator { false };
std::atomic<bool> crashInWrite { false };

#if defined(__GNUC__)
__attribute__((no_sanitize("undefined")))
#endif
void nullStore()
{
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
}
} // namespace

#ifndef CRASHHELPER_NO_HOOKS
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void __libc_free(void *pointer);

// Like the C library's arena lock: not recursive, so taking it again on the same thread hangs.
static pthread_mutex_t allocatorLock = PTHREAD_MUTEX_INITIALIZER;

void *malloc(size_t size)
{
    pthread_mutex_lock(&allocatorLock);
    if (crashInAllocator.exchange(false))
        nullStore();
    void *block = __libc_malloc(size);
    pthread_mutex_unlock(&allocatorLock);
    return block;
}

void *calloc(size_t count, size_t size)
{
    pthread_mutex_lock(&allocatorLock);
    void *block = __libc_calloc(count, size);
    pthread_mutex_unlock(&allocatorLock);
    return block;
}

void *realloc(void *pointer, size_t size)
{
    pthread_mutex_lock(&allocatorLock);
    void *block = __libc_realloc(pointer, size);
    pthread_mutex_unlock(&allocatorLock);
    return block;
}

void free(void *pointer)
{
    pthread_mutex_lock(&allocatorLock);
    __libc_free(pointer);
    pthread_mutex_unlock(&allocatorLock);
}

ssize_t write(int fd, const void *buffer, size_t size)
{
    if (crashInWrite.exchange(false))
        nullStore();
    return syscall(SYS_write, fd, buffer, size);
}
}
#endif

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
    } else if (!std::strcmp(kind, "malloc")) {
        crashInAllocator = true;
        void *(*volatile allocate)(size_t) = &std::malloc;
        std::free(allocate(64));
    } else if (!std::strcmp(kind, "loglock")) {
        // The next log line dies inside its write, with the log lock held.
        crashInWrite = true;
        qDebug() << "dying inside the log";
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
#ifdef CRASHHELPER_NO_HOOKS
    if (!std::strcmp(argv[2], "malloc") || !std::strcmp(argv[2], "loglock"))
        return 77;
#endif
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
