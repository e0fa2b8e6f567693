#pragma once

#include <QString>
#include <QtGlobal>

// Who is at the other end of a connected relay endpoint, as the system tells it (never as the
// peer says): a local socket's credentials on Linux, a named pipe's client or server process on
// Windows.
class RelayPeer
{
public:
    // Why the peer on descriptor (a connected socket, or a pipe's handle) is not a process of this
    // user with the id expectedProcessId (0: any process of this user); empty when it is.
    // peerIsServer: we connected to it, rather than it to us.
    static QString problem(qintptr descriptor, bool peerIsServer, qint64 expectedProcessId);
};
