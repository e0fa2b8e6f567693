// crashinjector: makes a running Updater.exe fault from outside, as a crash in any of its threads
// would: a thread started in it at address 0. Its unhandled-exception filter then writes the crash
// report. Plain Win32 and linked statically.
//   crashinjector.exe      (the one running Updater.exe)
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>

namespace {

DWORD findUpdater()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    DWORD id = 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !id;
         more = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, L"Updater.exe") == 0)
            id = entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    return id;
}

} // namespace

int main()
{
    const DWORD id = findUpdater();
    if (!id) {
        std::fprintf(stderr, "crashinjector: no Updater.exe is running\n");
        return 1;
    }
    const HANDLE process
        = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION
                          | PROCESS_VM_WRITE | PROCESS_VM_READ | SYNCHRONIZE,
                      FALSE, id);
    if (!process) {
        std::fprintf(stderr, "crashinjector: cannot open Updater.exe (pid %lu)\n", id);
        return 1;
    }
    const HANDLE thread = CreateRemoteThread(process, nullptr, 0, nullptr, nullptr, 0, nullptr);
    if (!thread) {
        std::fprintf(stderr, "crashinjector: cannot start a thread in Updater.exe (pid %lu)\n", id);
        return 1;
    }
    CloseHandle(thread);
    const bool ended = WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    std::printf("crashinjector: Updater.exe (pid %lu) %s with code 0x%08lx\n", id,
                ended ? "ended" : "still runs", code);
    return ended ? 0 : 1;
}
