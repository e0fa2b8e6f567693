/*
 * Tests QmlEventManager, which relays named events between widget code and QML. getInstance hands
 * out one manager per owner object, parents it to that object and records it in eventManagerTbl.
 * sendToQml and sendToWidget emit emitQmlEvent and emitWidgetEvent with the name and value.
 * addValue collects values under a name, sendToWidgetEnd sends them as one list, and
 * sendToWidgetStart clears what was collected. Owners are plain QObjects, so no GUI is needed.
 */
#include "qmlui/qmleventmanager.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

class tst_QmlEventManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void sendsInBothDirections();
    void batch_data();
    void batch();
    void valueAddedDuringEmissionIsLost();
    void managersArePerWidget();
    void destroyingWidgetDropsItsEntry();
};

void tst_QmlEventManager::sendsInBothDirections()
{
    QObject widget;
    QmlEventManager *manager = QmlEventManager::getInstance(&widget);
    QSignalSpy toWidget(manager, &QmlEventManager::emitWidgetEvent);
    QSignalSpy toQml(manager, &QmlEventManager::emitQmlEvent);

    manager->sendToWidget(QStringLiteral("buttonRight"), QStringLiteral("onClicked"));
    manager->sendToQml(QStringLiteral("ProgressBox_setProgressValue"), 0.25);

    QCOMPARE(toWidget.size(), 1);
    // The signal's second parameter is a QVariant, so the spy stores it wrapped once more; the
    // expected list wraps it the same way.
    QCOMPARE(toWidget.at(0),
             QVariantList({ QStringLiteral("buttonRight"),
                            QVariant(QVariant(QStringLiteral("onClicked"))) }));
    QCOMPARE(toQml.size(), 1);
    QCOMPARE(toQml.at(0).at(0).toString(), QStringLiteral("ProgressBox_setProgressValue"));
    // value<QVariant>() removes that extra layer before the number is read.
    QCOMPARE(toQml.at(0).at(1).value<QVariant>().toDouble(), 0.25);
}

// Each step is "start", "add:<value>", "end"; every end must send the values added since the
// last start or end under that name.
void tst_QmlEventManager::batch_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<QVariantList>>("sent");

    QTest::newRow("start, three values, end")
        << QStringList { "start", "add:a", "add:b", "add:c", "end" }
        << QList<QVariantList> { { "a", "b", "c" } };
    QTest::newRow("end of a name never started sends an empty list")
        << QStringList { "end" } << QList<QVariantList> { {} };
    QTest::newRow("second end in a row sends an empty list")
        << QStringList { "add:a", "end", "end" } << QList<QVariantList> { { "a" }, {} };
    QTest::newRow("start drops what was collected before")
        << QStringList { "add:old", "start", "add:new", "end" }
        << QList<QVariantList> { { "new" } };
    QTest::newRow("add without start starts from empty")
        << QStringList { "add:x", "add:y", "end" } << QList<QVariantList> { { "x", "y" } };
}

void tst_QmlEventManager::batch()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<QVariantList>, sent);

    QObject widget;
    QmlEventManager *manager = QmlEventManager::getInstance(&widget);
    QSignalSpy spy(manager, &QmlEventManager::emitWidgetEvent);
    const QString name = QStringLiteral("files");
    // After each step a value is added under another name, so a batch has a chance to pick up
    // foreign values.
    for (const QString &step : steps) {
        if (step == QLatin1String("start"))
            manager->sendToWidgetStart(name);
        else if (step == QLatin1String("end"))
            manager->sendToWidgetEnd(name);
        else
            manager->addValue(name, step.mid(4));
        // A batch under another name never mixes in.
        manager->addValue(QStringLiteral("other"), QStringLiteral("noise"));
    }

    // The "other" name is never ended, so every emitted signal belongs to "files": one per end, in
    // order.
    QCOMPARE(spy.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(spy.at(i).at(0).toString(), name);
        QCOMPARE(spy.at(i).at(1).value<QVariant>().toList(), sent.at(i));
    }
}

void tst_QmlEventManager::valueAddedDuringEmissionIsLost()
{
    QObject widget;
    QmlEventManager *manager = QmlEventManager::getInstance(&widget);
    QList<QVariantList> received;
    // During the first emission the handler adds a value under the same name.
    connect(manager, &QmlEventManager::emitWidgetEvent, this,
            [&](const QString &name, const QVariant &value) {
                received.append(value.toList());
                if (received.size() == 1)
                    manager->addValue(name, QStringLiteral("late"));
            });

    manager->addValue(QStringLiteral("list"), 1);
    manager->sendToWidgetEnd(QStringLiteral("list"));
    manager->sendToWidgetEnd(QStringLiteral("list"));

    // The value added during emission does not reach the second end, which sends an empty list;
    // the value is dropped instead of carried into the next batch.
    QCOMPARE(received, (QList<QVariantList> { { 1 }, {} }));
}

void tst_QmlEventManager::managersArePerWidget()
{
    QObject first;
    QObject second;
    QmlEventManager *a = QmlEventManager::getInstance(&first);
    QmlEventManager *b = QmlEventManager::getInstance(&second);

    // Repeated calls for the same owner return the same manager.
    QCOMPARE(QmlEventManager::getInstance(&first), a);
    QVERIFY(a != b);
    QCOMPARE(a->parent(), &first);
    QCOMPARE(eventManagerTbl().value(&second), b);

    // spyB counts only b's emitQmlEvent. A zero count shows that a's sendToQml did not reach b.
    // b's end emits emitWidgetEvent, which this spy does not count.
    QSignalSpy spyB(b, &QmlEventManager::emitQmlEvent);
    a->sendToQml(QStringLiteral("MessageBox_setContextText"), QStringLiteral("for a only"));
    a->addValue(QStringLiteral("shared"), 1);
    b->sendToWidgetEnd(QStringLiteral("shared"));
    QCOMPARE(spyB.size(), 0);
}

void tst_QmlEventManager::destroyingWidgetDropsItsEntry()
{
    auto *widget = new QObject;
    QPointer<QmlEventManager> manager = QmlEventManager::getInstance(widget);
    QVERIFY(eventManagerTbl().contains(widget));

    // The address is kept as a plain value so it can be looked up after the object is gone.
    QObject *const address = widget;
    delete widget;

    // Deleting the owner deletes its child manager, so the QPointer goes null, and its table entry
    // is removed.
    QVERIFY(manager.isNull());
    QVERIFY(!eventManagerTbl().contains(address));
}

QTEST_GUILESS_MAIN(tst_QmlEventManager)
#include "tst_qmleventmanager.moc"
