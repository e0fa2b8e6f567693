#pragma once

#include <QString>

enum class ProcessMode {
    Worker, // started by the download plug-in as its download worker
    Gui, // started by the host application
    Rejected // neither: the entry point ends at once with -1
};

// Worker mode needs exactly five entries with the marker in index 1; six or more entries are GUI
// mode whatever index 1 holds.
ProcessMode processMode(int argc, char *argv[]);

// What a refused command line prints on standard error: how to start the updater, and its
// version.
QByteArray usageText();

// GUI mode's command line; entries after index 5 are ignored.
struct GuiArguments
{
    QString moduleName; // index 1: the name announced to the host's proxy
    QString hostUrl; // index 2: the host's WebSocket endpoint
    QString language; // index 3: the translation catalogue's code
    QString organisation; // index 4
    QString application; // index 5
};

// Read before the application object exists, which may take its own options out of argv.
GuiArguments guiArguments(char *argv[]);
