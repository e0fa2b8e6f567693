#include "fuzzsupport.h"

#include "controller/mainwindow.h"
#include "hostlink/jsontext.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cstdlib>
#include <limits>
#include <memory>

namespace {

// One controller for the whole run, as in the program. It never links to a host (its link delay
// never passes), a manual check gives up after 1 ms, quitting does nothing, and ending the process
// would be a fault here, so that aborts. scripts/fuzz.sh runs this in a network namespace of its
// own, so a command naming an update server reaches nothing.
std::unique_ptr<MainWindow> controller;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    silenceQtMessages();
    new QApplication(*argc, *argv);
    MainWindow::Options options;
    options.proxyClientDelay = std::numeric_limits<int>::max();
    options.checkTimeout = 1;
    options.upToDateQuitDelay = 1;
    options.declinedQuitDelay = 1;
    options.terminateProcess = [] { std::abort(); };
    options.quitApplication = [] {};
    // Nobody clicks here: a dialog that waits for the user is closed as soon as it shows.
    auto *closer = new QTimer;
    QObject::connect(closer, &QTimer::timeout, [] {
        const QWidgetList widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            if (widget->isVisible() && qobject_cast<QDialog *>(widget))
                widget->close();
        }
    });
    closer->start(5);
    controller = std::make_unique<MainWindow>(QStringLiteral("Updater"),
                                              QStringLiteral("ws://127.0.0.1:9"),
                                              QStringLiteral("en"), options);
    return 0;
}

// A host frame as the link decodes it, handed to the controller.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    controller->onHostCommand(jsonTextToMap(QString::fromUtf8(fuzzBytes(data, size))));
    // Steps the controller deferred to a timer that is already due run before the next frame.
    QCoreApplication::processEvents();
    return 0;
}
