/*
 * Builds the updater's MainWindow against a HostPeer, with every delay cut short for tests and
 * with quitting and process termination replaced by recorders. A quit stores the labels of the
 * trace scopes open at that moment, and a termination bumps a counter, so tests can assert how
 * often each happened and along which path.
 */
#include "controllerharness.h"

#include "diagnostics/crashtracescope.h"

#include <QTest>

namespace {
QStringList traceLabels()
{
    QStringList labels;
    // Copies each string behind the list's pointers, so a recorded quit keeps its labels after
    // those scopes close.
    for (const QString *label : crashTraceList())
        labels << *label;
    return labels;
}
} // namespace

Controller::Controller(const QString &launcherSource, int checkTimeout,
                       const QString &vendorSettings)
{
    MainWindow::Options options;
    options.proxyClientDelay = 1;
    options.checkTimeout = checkTimeout;
    options.dialogDelay = 1;
    options.downloadDelay = 5;
    options.discardDelay = 50;
    options.upToDateQuitDelay = 20;
    options.declinedQuitDelay = 50;
    // Long enough for the launcher probe to start under load, short for one that stays silent.
    options.readyTimeout = 8000;
    options.launcherSourceDir = launcherSource;
    options.vendorSettingsPath = vendorSettings;
    options.quitApplication = [this] { quits << traceLabels(); };
    options.terminateProcess = [this] { ++terminations; };
    window = std::make_unique<MainWindow>(QStringLiteral("Updater"), host.url().toString(),
                                          QStringLiteral("en"), options);
}

bool Controller::connected()
{
    // Waits up to ten seconds for the first message at the host end; false means none arrived.
    return QTest::qWaitFor([this] { return !host.messages.isEmpty(); }, 10000);
}

void Controller::pressUpdateThen(const QString &button, const DialogDriver::Check &check)
{
    // Both steps are only queued; the driver clicks them later, in this order, from its timer.
    driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
    driver.press(QStringLiteral("MessageTipBox"), button, check);
}
