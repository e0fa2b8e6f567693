#include "processmode.h"

namespace {

const char workerMarker[] = "BulkFetchPlugin";

} // namespace

ProcessMode processMode(int argc, char *argv[])
{
    if (argc == 5 && QString::fromLocal8Bit(argv[1]).contains(QLatin1String(workerMarker)))
        return ProcessMode::Worker;
    if (argc < 6)
        return ProcessMode::Rejected;
    return ProcessMode::Gui;
}

GuiArguments guiArguments(char *argv[])
{
    return { QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
             QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
             QString::fromLocal8Bit(argv[5]) };
}
