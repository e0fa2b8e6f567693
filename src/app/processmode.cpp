/*
 * Sorts a start into worker, GUI or refused mode by argument count and the marker in the first
 * argument.
 */
#include "processmode.h"

namespace {

const char workerMarker[] = "BulkFetchPlugin";

} // namespace

ProcessMode processMode(int argc, char *argv[])
{
    // argc 5 is the program plus four arguments; four arguments without the marker fall through
    // and are refused.
    if (argc == 5 && QString::fromLocal8Bit(argv[1]).contains(QLatin1String(workerMarker)))
        return ProcessMode::Worker;
    if (argc < 6)
        return ProcessMode::Rejected;
    return ProcessMode::Gui;
}

QByteArray usageText()
{
    return QByteArrayLiteral(
        "Updater " UPDATER_VERSION ": the update companion of a host application.\n"
        "Usage: Updater <module name> <host WebSocket URL> <language code> <organisation> "
        "<application>\n"
        "  e.g. Updater Updater ws://127.0.0.1:50123 en Kelvane MyApp\n"
        "The host application starts it so and drives it over that WebSocket; see the README's "
        "vendor guide.\n");
}

GuiArguments guiArguments(char *argv[])
{
    // Reads indices 1 to 5, so it needs argc of at least 6, as a Gui result from processMode
    // ensures.
    return { QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
             QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
             QString::fromLocal8Bit(argv[5]) };
}
