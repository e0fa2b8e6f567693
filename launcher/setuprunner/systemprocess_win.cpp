#include "systemprocess.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

#include <string>

namespace {
QString imagePathOf(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return QString();
    wchar_t buffer[MAX_PATH * 4];
    DWORD size = sizeof(buffer) / sizeof(buffer[0]);
    QString path;
    if (QueryFullProcessImageNameW(process, 0, buffer, &size))
        path = QString::fromWCharArray(buffer, int(size));
    CloseHandle(process);
    return path;
}
} // namespace

bool SystemProcess::isExecutableRunning(const QString &path)
{
    const QString wanted = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    const DWORD ownPid = GetCurrentProcessId();
    bool found = false;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID != ownPid)
            found = imagePathOf(entry.th32ProcessID).compare(wanted, Qt::CaseInsensitive) == 0;
    }
    CloseHandle(snapshot);
    return found;
}

bool SystemProcess::runElevatedAndWait(const QString &program, int *exitCode, QString *error)
{
    const std::wstring file = QDir::toNativeSeparators(program).toStdWString();
    const std::wstring folder
        = QDir::toNativeSeparators(QFileInfo(program).absolutePath()).toStdWString();
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info) || !info.hProcess) {
        *error = QStringLiteral("ShellExecuteEx failed with error %1").arg(GetLastError());
        return false;
    }
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    *exitCode = int(code);
    return true;
}

SystemProcess::WatchedStart SystemProcess::startWatched(const QString &program, int watchMs)
{
    WatchedStart result;
    const std::wstring file = QDir::toNativeSeparators(program).toStdWString();
    const std::wstring folder
        = QDir::toNativeSeparators(QFileInfo(program).absolutePath()).toStdWString();
    std::wstring commandLine = L"\"" + file + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP, nullptr, folder.c_str(), &startup, &process))
        return result;
    CloseHandle(process.hThread);
    result.started = true;
    if (WaitForSingleObject(process.hProcess, DWORD(watchMs)) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        result.ended = true;
        result.exitCode = int(code);
        // An unhandled exception ends a process with its status code (0xC0000005 and the like).
        result.crashed = (code & 0xF0000000u) == 0xC0000000u;
    }
    CloseHandle(process.hProcess);
    return result;
}
