/*
 * Identifies a named pipe's peer on Windows and checks it. The pipe reports the server's or the
 * client's process id, which must equal the expected one when one is given. The user security
 * identifiers in that process's token and in ours must then be equal. Failing to open the process
 * or either token, or to read a user, counts as another user.
 */
#include "relaypeer.h"

#include <windows.h>

#include <vector>

namespace {

// The user a token belongs to, as its security identifier's bytes; empty when it cannot be read.
std::vector<char> tokenUser(HANDLE token)
{
    DWORD size = 0;
    // This call only asks for the size: with no buffer it fails and fills size, so its result is
    // ignored.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    return buffer;
}

bool runsAsThisUser(DWORD processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    HANDLE theirToken = nullptr;
    HANDLE ourToken = nullptr;
    const bool opened = process && OpenProcessToken(process, TOKEN_QUERY, &theirToken)
        && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &ourToken);
    bool same = false;
    if (opened) {
        const std::vector<char> theirs = tokenUser(theirToken);
        const std::vector<char> ours = tokenUser(ourToken);
        // Each Sid points into its own buffer, so both vectors stay alive until EqualSid returns.
        same = !theirs.empty() && !ours.empty()
            && EqualSid(reinterpret_cast<const TOKEN_USER *>(theirs.data())->User.Sid,
                        reinterpret_cast<const TOKEN_USER *>(ours.data())->User.Sid);
    }
    // Closes only the handles that were opened, whichever step failed.
    for (HANDLE handle : { ourToken, theirToken, process }) {
        if (handle)
            CloseHandle(handle);
    }
    return same;
}

} // namespace

QString RelayPeer::problem(qintptr descriptor, bool peerIsServer, qint64 expectedProcessId)
{
    const HANDLE pipe = reinterpret_cast<HANDLE>(descriptor);
    ULONG processId = 0;
    const BOOL known = peerIsServer ? GetNamedPipeServerProcessId(pipe, &processId)
                                    : GetNamedPipeClientProcessId(pipe, &processId);
    if (!known)
        return QStringLiteral("its process cannot be told: error %1").arg(GetLastError());
    if (expectedProcessId > 0 && qint64(processId) != expectedProcessId)
        return QStringLiteral("it is process %1, not %2").arg(processId).arg(expectedProcessId);
    if (!runsAsThisUser(processId))
        return QStringLiteral("process %1 does not run as this user").arg(processId);
    return {};
}
