#pragma once

struct _EXCEPTION_POINTERS;

// Writes the crash report (the labels on crashTraceList(), oldest first, between an "errStart"
// and an "errEnd" record) into the process's log: through the logger on Windows, and on Unix,
// where it runs in a signal handler, with write(2) on the logger's open file. Returns 0 so the
// system's own handling of the crash goes on; it keeps no state and may run more than once.
long CreateCrashHandler(struct _EXCEPTION_POINTERS *exceptionInfo);

// Makes CreateCrashHandler the process's crash filter.
void installCrashHandler();
