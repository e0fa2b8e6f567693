#include "qmlui/qmleventmanager.h"

#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

// Built before any event manager exists, so it is destroyed after the process-wide tables.
std::unique_ptr<QObject> lateWidget;

} // namespace

// Host widgets destroyed during static destruction still unregister their event manager; the fault
// this guards against (a table already freed) shows as a failure of the sanitizer run
// (scripts/sanitize.sh), as it happens after the last test function.
class tst_ExitOrder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void widgetOutlivingStaticsUnregistersItsManager()
    {
        lateWidget = std::make_unique<QObject>();
        QmlEventManager *manager = QmlEventManager::getInstance(lateWidget.get());
        QCOMPARE(eventManagerTbl().value(lateWidget.get()), manager);
    }
};

QTEST_GUILESS_MAIN(tst_ExitOrder)
#include "tst_exitorder.moc"
