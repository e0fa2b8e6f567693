#pragma once

#include "dialogdriver.h"
#include "hostpeer.h"

#include "controller/mainwindow.h"

#include <QList>
#include <QStringList>

#include <memory>

// One updater controller against the test's host end, with its quits and terminations recorded
// instead of carried out.
struct Controller
{
    HostPeer host;
    DialogDriver driver;
    std::unique_ptr<MainWindow> window;
    // The trace labels open at each quit, which tell the path that led there.
    QList<QStringList> quits;
    int terminations = 0;

    // vendorSettings: the Updater.ini the controller reads instead of the one beside the test.
    explicit Controller(const QString &launcherSource, int checkTimeout = 500,
                        const QString &vendorSettings = {});

    // Whether the controller has linked to the host end.
    bool connected();
    // Presses "Update" on the update information, then button on the message box after it.
    void pressUpdateThen(const QString &button, const DialogDriver::Check &check = {});
};
