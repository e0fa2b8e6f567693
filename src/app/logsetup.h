#pragma once

#include <QDateTime>
#include <QString>

class LogManager;

// <generic cache folder>/<executable base name>/log, created if missing.
QString getLogDirPath();

// Deletes the oldest entries of folder until at most keep - 1 remain besides "." and "..";
// entries that are folders count but are not removed.
void removeOldLogs(int keep, const QString &folder);

// "Update_Log_yyyyMMddhhmmss" for a run started at start (local time).
QString logFileName(const QDateTime &start);

// Starts the GUI run's log in <log folder>/Update and prunes the old ones.
void startLog(LogManager &logManager);
