/*
 * Checks a connected local socket's peer through the kernel's SO_PEERCRED credentials: its user
 * must be this process's effective user, and its process id must match when one is expected.
 */
#include "relaypeer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

QString RelayPeer::problem(qintptr descriptor, bool, qint64 expectedProcessId)
{
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return QStringLiteral("its credentials cannot be read: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (credentials.uid != geteuid())
        return QStringLiteral("it runs as user %1").arg(credentials.uid);
    // Zero or a negative expected id accepts any process of this user.
    if (expectedProcessId > 0 && credentials.pid != expectedProcessId)
        return QStringLiteral("it is process %1, not %2")
            .arg(credentials.pid)
            .arg(expectedProcessId);
    return {};
}
