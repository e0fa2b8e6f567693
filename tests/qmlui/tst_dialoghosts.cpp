/*
 * Checks the widget side of each dialog host: window flags and attributes, the fixed window size
 * with a 5 px band around the QML view, the drop shadow chosen from the style and the graphics
 * API, how Escape and close requests end a dialog, the events passed between host and view through
 * QmlEventManager, the dialog registry, and dragging the window with the mouse. Dialogs come from
 * the fixture and are destroyed at the end of each test, which managerKnowsEveryDialog relies on
 * when it expects an empty registry. The shadow test sets the shared style back right after
 * building its dialog, before checking it.
 */
#include "style/globalstyle.h"
#include "dialogfixture.h"
#include "qmlui/dialogmanager.h"
#include "qmlui/qmleventmanager.h"

#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace DialogFixture;

class tst_DialogHosts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerTypes(); }

    void frameless();
    void boxSizeAddsShadowBand_data();
    void boxSizeAddsShadowBand();
    void escapeDoesNotCloseModalBox();
    void closeRequestIsNotIntercepted();
    void shadow_data();
    void shadow();
    void unknownWidgetEventsAreIgnored();
    void setUpdateInfo_data();
    void setUpdateInfo();
    void messageSettersUseTheViewsNames();
    void managerKnowsEveryDialog();
    void titleStripDragsBodyDoesNot_data();
    void titleStripDragsBodyDoesNot();
    void onlyLeftPressOnNormalBoxDrags();
};

void tst_DialogHosts::frameless()
{
    auto dialog = makeDialog(QStringLiteral("MessageBox"));
    // Compared for equality, so any extra flag set by the host fails the test.
    QCOMPARE(dialog->windowFlags(),
             Qt::Tool | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint
                 | Qt::WindowStaysOnTopHint);
    QVERIFY(dialog->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(dialog->testAttribute(Qt::WA_NoSystemBackground));
    QCOMPARE(quickWidget(dialog.get())->parentWidget(), dialog.get());
    // The message view is loaded from the resource file named after it.
    QCOMPARE(quickWidget(dialog.get())->source(), QUrl(QStringLiteral("qrc:/qml/MessageBox.qml")));
}

void tst_DialogHosts::boxSizeAddsShadowBand_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("content");

    // Each side gets 5 px: 520 + 5 + 5 = 530 wide, 200 + 5 + 5 = 210 high.
    QTest::newRow("520 x 200") << "MessageBox" << QSize(530, 210) << QSize(520, 200);
    QTest::newRow("660 x 420") << "UpdateInfoBox" << QSize(670, 430) << QSize(660, 420);
}

void tst_DialogHosts::boxSizeAddsShadowBand()
{
    QFETCH(QString, view);
    QFETCH(QSize, window);
    QFETCH(QSize, content);

    auto dialog = makeDialog(view);
    dialog->show();
    QCOMPARE(dialog->size(), window);
    QCOMPARE(dialog->minimumSize(), window);
    QCOMPARE(dialog->maximumSize(), window);
    // The view starts 5 px in from the window's corner and keeps the box size, and its root item
    // is sized to match.
    QCOMPARE(quickWidget(dialog.get())->geometry(), QRect(QPoint(5, 5), content));
    QCOMPARE(quickWidget(dialog.get())->rootObject()->size(), QSizeF(content));
}

void tst_DialogHosts::escapeDoesNotCloseModalBox()
{
    auto dialog = makeDialog(QStringLiteral("MessageBox"));
    bool stillOpen = false;
    // A zero-delay timer fires inside exec's event loop, once the modal dialog is running.
    QTimer::singleShot(0, this, [&] {
        // Escape reaches the view first, which leaves it to the dialog.
        QTest::keyClick(quickWidget(dialog.get()), Qt::Key_Escape);
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        stillOpen = dialog->isVisible();
        // done ends exec with 42; stillOpen, taken just before, is what shows that Escape left the
        // dialog open.
        dialog->done(42);
    });
    QCOMPARE(dialog->exec(), 42);
    QVERIFY(stillOpen);
}

void tst_DialogHosts::closeRequestIsNotIntercepted()
{
    auto dialog = makeDialog(QStringLiteral("MessageBox"));
    dialog->show();
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    // close returns true only when the close event is accepted, and the dialog must then emit
    // finished once.
    QVERIFY(dialog->close());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(finished.size(), 1);
}

void tst_DialogHosts::shadow_data()
{
    QTest::addColumn<bool>("openGL");
    QTest::addColumn<QVariant>("styleColour");
    QTest::addColumn<QColor>("colour");

    // With no style entry the default colour is used; the style row gives its colour as an
    // #AARRGGBB string.
    QTest::newRow("default colour") << false << QVariant() << QColor(8, 0, 25, 76);
    QTest::newRow("colour from the style")
        << false << QVariant(QStringLiteral("#80FF0000")) << QColor(255, 0, 0, 128);
    QTest::newRow("OpenGL: no shadow") << true << QVariant() << QColor();
}

void tst_DialogHosts::shadow()
{
    QFETCH(bool, openGL);
    QFETCH(QVariant, styleColour);
    QFETCH(QColor, colour);

    GlobalStyle *style = GlobalStyle::getInstance();
    const QString key = QStringLiteral("对话框边框投影颜色");
    const QVariant before = style->getVariant(key, QVariant());
    if (styleColour.isValid())
        style->setVariant(key, styleColour);
    // Whether the view gets a shadow is decided while the dialog is built, so the flag is set only
    // around makeDialog and cleared right after for later tests.
    style->setGraphicsApiOpenGL(openGL);
    auto dialog = makeDialog(QStringLiteral("ProgressBox"));
    style->setGraphicsApiOpenGL(false);
    // Writes the style back only when this row set a colour or a value existed before.
    if (before.isValid() || styleColour.isValid())
        style->setVariant(key, before.isValid() ? before : QStringLiteral("#4C080019"));

    auto *effect
        = qobject_cast<QGraphicsDropShadowEffect *>(quickWidget(dialog.get())->graphicsEffect());
    if (openGL) {
        QVERIFY(!effect);
        QCOMPARE(dialog->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
        return;
    }
    QVERIFY(effect);
    // Blur 3.4 with no offset spreads the shadow evenly on all sides.
    QCOMPARE(effect->blurRadius(), 3.4);
    QCOMPARE(effect->offset(), QPointF(0, 0));
    QCOMPARE(effect->color(), colour);
}

void tst_DialogHosts::unknownWidgetEventsAreIgnored()
{
    auto dialog = makeDialog(QStringLiteral("MessageBox"));
    QSignalSpy spy(dialog.get(), &MessageTipBase::buttonEvent);
    QmlEventManager *manager = QmlEventManager::getInstance(quickWidget(dialog.get()));

    // Neither the lowercase "buttonright" nor an unknown name emits buttonEvent.
    manager->sendToWidget(QStringLiteral("buttonright"), QStringLiteral("onClicked"));
    manager->sendToWidget(QStringLiteral("buttonOther"), QStringLiteral("onClicked"));
    QCOMPARE(spy.size(), 0);
    // "buttonMiddle" emits even with an empty event name, carrying ButtonMiddle as its argument.
    manager->sendToWidget(QStringLiteral("buttonMiddle"), QString());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<MessageTipBase::ButtonType>(), MessageTipBase::ButtonMiddle);
}

// Each expected entry is "event=value", in the order sent.
void tst_DialogHosts::setUpdateInfo_data()
{
    QTest::addColumn<QVariantHash>("info");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("full reply") << QVariantHash {
        { "Version", "3.2.1.40" },
        { "Release Date", "Thu, 12 Sep 2019 10:56:06 GMT" },
        { "What's News", "Faster start-up." },
    } << QStringList { "UpdateInfoBox_setVersion=3.2.1.40", "UpdateInfoBox_setReleasedDate=2019-09-12", "UpdateInfoBox_setUpdateInfo=Faster start-up." };
    // The notes are sent even when absent, as an empty string, while version and date go out only
    // when their key is present.
    QTest::newRow("empty hash sends only the notes")
        << QVariantHash {} << QStringList { "UpdateInfoBox_setUpdateInfo=" };
    // A date in another form still sends a date event, but empty.
    QTest::newRow("date in another format is empty")
        << QVariantHash { { "Release Date", "2019-09-12" } }
        << QStringList { "UpdateInfoBox_setReleasedDate=", "UpdateInfoBox_setUpdateInfo=" };
    QTest::newRow("keys are case-sensitive")
        << QVariantHash { { "version", "1.0" }, { "what's news", "x" } }
        << QStringList { "UpdateInfoBox_setUpdateInfo=" };
}

void tst_DialogHosts::setUpdateInfo()
{
    QFETCH(QVariantHash, info);
    QFETCH(QStringList, events);

    UpdateInfoBox box;
    QSignalSpy spy(QmlEventManager::getInstance(quickWidget(&box)), &QmlEventManager::emitQmlEvent);
    box.setUpdateInfo(info);

    QStringList sent;
    // Each record is joined as name=value; the full row gives three entries: version, the date as
    // year-month-day, and notes.
    for (const QList<QVariant> &event : spy)
        sent << event.at(0).toString() + QLatin1Char('=')
                + event.at(1).value<QVariant>().toString();
    QCOMPARE(sent, events);

    // Whatever is not sent keeps the view's default.
    QQuickItem *root = quickWidget(&box)->rootObject();
    // With no version sent, the root's strVersionText must still hold the view's own default.
    if (!info.contains(QStringLiteral("Version")))
        QCOMPARE(root->property("strVersionText").toString(), QStringLiteral("9.0.1"));
}

void tst_DialogHosts::messageSettersUseTheViewsNames()
{
    MessageTipBox box;
    box.setButtonLeftText(QStringLiteral("Later"));
    box.setButtonRightText(QStringLiteral("Continue"));
    box.setContextText(QStringLiteral("Download Complete!"));
    box.setContext2Text(QStringLiteral("Restart now?"));

    QQuickItem *root = quickWidget(&box)->rootObject();
    // Left maps to "buttonleftText" with a lowercase l and the second line to "contextText1", the
    // property names the view's root answers to.
    QCOMPARE(root->property("buttonleftText").toString(), QStringLiteral("Later"));
    QCOMPARE(root->property("buttonRightText").toString(), QStringLiteral("Continue"));
    QCOMPARE(root->property("contextText").toString(), QStringLiteral("Download Complete!"));
    QCOMPARE(root->property("contextText1").toString(), QStringLiteral("Restart now?"));
}

void tst_DialogHosts::managerKnowsEveryDialog()
{
    DialogManager *manager = DialogManager::getInstance();
    QVERIFY(manager->isEmpty());
    auto *box = new LoadingBox;
    QVERIFY(manager->contains(box));
    box->hide();
    // Hiding does not unregister a dialog; only deleting it does.
    QVERIFY(!manager->isEmpty());
    delete box;
    QVERIFY(manager->isEmpty());
}

void tst_DialogHosts::titleStripDragsBodyDoesNot_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<bool>("drags");

    // Press points are in view coordinates: y = 15 lies in the title strip, y = 100 in the body.
    QTest::newRow("title strip") << QPoint(100, 15) << true;
    QTest::newRow("body") << QPoint(100, 100) << false;
}

void tst_DialogHosts::titleStripDragsBodyDoesNot()
{
    QFETCH(QPoint, press);
    QFETCH(bool, drags);

    auto dialog = makeDialog(QStringLiteral("MessageBox"));
    dialog->move(200, 150);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const QPoint start = dialog->pos();

    QuickWidget *view = quickWidget(dialog.get());
    QTest::mousePress(view, Qt::LeftButton, {}, press);
    QTest::mouseMove(view, press + QPoint(30, 20));
    QTest::mouseRelease(view, Qt::LeftButton, {}, press + QPoint(30, 20));

    // A drag moves the window by the pointer's travel, (30, 20) here.
    QCOMPARE(dialog->pos(), drags ? start + QPoint(30, 20) : start);
}

void tst_DialogHosts::onlyLeftPressOnNormalBoxDrags()
{
    auto dialog = makeDialog(QStringLiteral("MessageBox"));
    dialog->move(200, 150);
    dialog->show();
    const QPoint start = dialog->pos();
    // Sends straight to the dialog, bypassing the view; a release carries NoButton as its buttons
    // state, as a real release does. Returns whether the dialog accepted the event.
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, const QPoint &global) {
        QMouseEvent event(type, dialog->mapFromGlobal(QPointF(global)), QPointF(global), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, {});
        QApplication::sendEvent(dialog.get(), &event);
        return event.isAccepted();
    };

    // The right press and move are accepted, so they go no further, yet the window stays put.
    QVERIFY(send(QEvent::MouseButtonPress, Qt::RightButton, start + QPoint(20, 10)));
    QVERIFY(send(QEvent::MouseMove, Qt::RightButton, start + QPoint(60, 50)));
    QCOMPARE(dialog->pos(), start);
    send(QEvent::MouseButtonRelease, Qt::RightButton, start + QPoint(60, 50));

    send(QEvent::MouseButtonPress, Qt::LeftButton, start + QPoint(20, 10));
    // A left press at (20, 10) from the corner and a move to (25, 30) shift the window by (5, 20).
    send(QEvent::MouseMove, Qt::LeftButton, start + QPoint(25, 30));
    QCOMPARE(dialog->pos(), start + QPoint(5, 20));
    send(QEvent::MouseButtonRelease, Qt::LeftButton, start + QPoint(25, 30));
    // After the release, a move with no button held does not drag.
    send(QEvent::MouseMove, Qt::NoButton, start + QPoint(90, 90));
    QCOMPARE(dialog->pos(), start + QPoint(5, 20));

    // A maximized box stays where it is.
    dialog->setWindowState(Qt::WindowMaximized);
    const QPoint maximized = dialog->pos();
    send(QEvent::MouseButtonPress, Qt::LeftButton, maximized + QPoint(20, 10));
    send(QEvent::MouseMove, Qt::LeftButton, maximized + QPoint(70, 60));
    QCOMPARE(dialog->pos(), maximized);
}

QTEST_MAIN(tst_DialogHosts)
#include "tst_dialoghosts.moc"
