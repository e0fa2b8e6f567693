#include "fuzzsupport.h"

#include "controller/mainwindow.h"
#include "hostlink/jsontext.h"

#include <QApplication>

#include <cstdlib>
#include <limits>
#include <memory>

namespace {

// One controller for the whole run, as in the program. It never links to a host (its link delay
// never passes), a manual check's box closes after 1 ms, and ending the process would be a fault
// here, so that aborts. scripts/fuzz.sh runs this in a network namespace of its own, so a command
// naming an update server reaches nothing.
std::unique_ptr<MainWindow> controller;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    silenceQtMessages();
    new QApplication(*argc, *argv);
    MainWindow::Options options;
    options.proxyClientDelay = std::numeric_limits<int>::max();
    options.checkTimeout = 1;
    options.terminateProcess = [] { std::abort(); };
    controller = std::make_unique<MainWindow>(QStringLiteral("Updater"),
                                              QStringLiteral("ws://127.0.0.1:9"),
                                              QStringLiteral("en"), options);
    return 0;
}

// A host frame as the link decodes it, handed to the controller.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    controller->onHostCommand(jsonTextToMap(QString::fromUtf8(fuzzBytes(data, size))));
    return 0;
}
