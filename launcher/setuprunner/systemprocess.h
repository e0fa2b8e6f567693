#pragma once

#include <QString>

// The two things the launcher needs from the operating system beyond QProcess.
namespace SystemProcess {

// Whether some process other than this one runs the executable file at path.
bool isExecutableRunning(const QString &path);

// Starts program with administrator rights, waits for it and stores its exit code. Returns false
// (with error set) when it could not be started, for example when the user declines elevation.
bool runElevatedAndWait(const QString &program, int *exitCode, QString *error);

} // namespace SystemProcess
