/*
 * Loads the dialog views in real quick widgets and checks layout, labels, clicks, repaints, hover
 * overlays, progress text, release notes, the spinner and the background fill. Most tests build a
 * dialog with the fixture's makeDialog and drive it in one of two ways: the dialog's C++ setters,
 * or named events sent to QML through the QmlEventManager of its quick widget. Item positions in
 * view coordinates come from viewPosition, and rendering is checked by grabbing the framebuffer
 * and reading pixels. init turns any warning that mentions qrc:/qml/ into a failure, so QML
 * binding or type errors cannot pass silently. A few tests change the process-wide GlobalStyle, so
 * the ones that do reset it and the test that only adds style keys runs last.
 */
#include "style/globalstyle.h"
#include "dialogfixture.h"
#include "qmlui/qmleventmanager.h"
#include "qmlui/qmlwidgetcreator.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace DialogFixture;

class tst_QmlViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerTypes(); }
    // Set in init so the pattern is in force for every test function, since failOnWarning patterns
    // are cleared at the end of each one.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qml/"))); }

    void loadsWithoutErrors_data();
    void loadsWithoutErrors();
    void buttonPlacement_data();
    void buttonPlacement();
    void defaultButtons_data();
    void defaultButtons();
    void buttonFollowsItsLabel_data();
    void buttonFollowsItsLabel();
    void clickSendsButtonEvent_data();
    void clickSendsButtonEvent();
    void hiddenButtonIgnoresClicks();
    void buttonRepaintsWhenItsColourChanges();
    void hoverAndPressOverlays();
    void progressLine_data();
    void progressLine();
    void progressTextEventStopsFollowingProgress();
    void messageLines();
    void notesArePlainText();
    void longNotesScroll_data();
    void longNotesScroll();
    void releasedDateFromDateText();
    void spinnerTurnsOnlyWhenSwitchedOn_data();
    void spinnerTurnsOnlyWhenSwitchedOn();
    // Last: it fills the process-wide style dictionary.
    void backgroundFill_data();
    void backgroundFill();

private:
    // Sends eventName with value to the QML side through the manager tied to the dialog's quick
    // widget. Names carry the view as a prefix, as in MessageBox_setButtonRightText.
    void send(MessageTipBase *dialog, const QString &eventName, const QVariant &value)
    {
        QmlEventManager::getInstance(quickWidget(dialog))->sendToQml(eventName, value);
    }
};

void tst_QmlViews::loadsWithoutErrors_data()
{
    QTest::addColumn<QString>("file");
    // Besides the four dialogs, the list includes the smaller component files, so each QML file is
    // loaded and checked on its own.
    for (const char *file : { "MessageBox", "ProgressBox", "UpdateInfoBox", "LoadingBox",
                              "Titlebar", "TextButton", "RectangleItem", "MyScrollBar" })
        QTest::newRow(file) << QString::fromLatin1(file);
}

void tst_QmlViews::loadsWithoutErrors()
{
    QFETCH(QString, file);
    QWidget host;
    QuickWidget *widget
        = QmlWidgetCreator::createQmlWidget(QStringLiteral("qrc:/qml/%1.qml").arg(file), &host);
    QCOMPARE(widget->status(), QQuickWidget::Ready);
    QVERIFY(widget->errors().isEmpty());
    QVERIFY(widget->rootObject());
}

// Button corners in view coordinates: 120 × 30 buttons, 30 above the view's bottom edge.
void tst_QmlViews::buttonPlacement_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QPointF>("position");

    // In the three small views the middle and right buttons sit at x 230 and 370, 140 apart: the
    // 120 width plus a 20 gap. Only the left button moves, to 30 in MessageBox and 50 elsewhere.
    // UpdateInfoBox is larger, so its buttons sit at y 360, with the middle at 350 and the right
    // at 490.
    QTest::newRow("MessageBox right") << "MessageBox"
                                      << "buttonRight" << QPointF(370, 140);
    QTest::newRow("MessageBox middle") << "MessageBox"
                                       << "buttonMiddle" << QPointF(230, 140);
    QTest::newRow("MessageBox left") << "MessageBox"
                                     << "buttonLeft" << QPointF(30, 140);
    QTest::newRow("ProgressBox right") << "ProgressBox"
                                       << "buttonRight" << QPointF(370, 140);
    QTest::newRow("ProgressBox middle") << "ProgressBox"
                                        << "buttonMiddle" << QPointF(230, 140);
    QTest::newRow("ProgressBox left") << "ProgressBox"
                                      << "buttonLeft" << QPointF(50, 140);
    QTest::newRow("LoadingBox right") << "LoadingBox"
                                      << "buttonRight" << QPointF(370, 140);
    QTest::newRow("LoadingBox middle") << "LoadingBox"
                                       << "buttonMiddle" << QPointF(230, 140);
    QTest::newRow("LoadingBox left") << "LoadingBox"
                                     << "buttonLeft" << QPointF(50, 140);
    QTest::newRow("UpdateInfoBox right") << "UpdateInfoBox"
                                         << "buttonRight" << QPointF(490, 360);
    QTest::newRow("UpdateInfoBox middle") << "UpdateInfoBox"
                                          << "buttonMiddle" << QPointF(350, 360);
    QTest::newRow("UpdateInfoBox left") << "UpdateInfoBox"
                                        << "buttonLeft" << QPointF(50, 360);
}

void tst_QmlViews::buttonPlacement()
{
    QFETCH(QString, view);
    QFETCH(QString, button);
    QFETCH(QPointF, position);

    auto dialog = makeDialog(view);
    dialog->show();
    // viewPosition gives the button's top-left in view coordinates, and the size check keeps the
    // centre offsets used elsewhere valid.
    QCOMPARE(viewPosition(dialog.get(), button), position);
    QCOMPARE(viewItem(dialog.get(), button)->size(), QSizeF(120, 30));
}

void tst_QmlViews::defaultButtons_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("labels"); // right, middle, left

    // An empty label means a hidden button. MessageBox starts with none; the two busy views show
    // only Cancel on the right; UpdateInfoBox shows Update on the right and Close on the left.
    QTest::newRow("MessageBox") << "MessageBox" << QStringList { "", "", "" };
    QTest::newRow("ProgressBox") << "ProgressBox" << QStringList { "Cancel", "", "" };
    QTest::newRow("LoadingBox") << "LoadingBox" << QStringList { "Cancel", "", "" };
    QTest::newRow("UpdateInfoBox") << "UpdateInfoBox" << QStringList { "Update", "", "Close" };
}

void tst_QmlViews::defaultButtons()
{
    QFETCH(QString, view);
    QFETCH(QStringList, labels);

    auto dialog = makeDialog(view);
    const QStringList buttons { "buttonRight", "buttonMiddle", "buttonLeft" };
    for (int i = 0; i < buttons.size(); ++i) {
        QQuickItem *button = viewItem(dialog.get(), buttons.at(i));
        QCOMPARE(button->property("buttonText").toString(), labels.at(i));
        QCOMPARE(button->isVisible(), !labels.at(i).isEmpty());
    }
    // The right button carries the highlight in every view, even in MessageBox, where it starts
    // hidden.
    QVERIFY(
        viewItem(dialog.get(), QStringLiteral("buttonRight"))->property("isHighlight").toBool());
}

void tst_QmlViews::buttonFollowsItsLabel_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("eventName");
    QTest::addColumn<QString>("button");

    // Only the right-button event capitalises its position; the middle and left names are written
    // in lowercase, and the rows use those exact strings.
    QTest::newRow("MessageBox right") << "MessageBox"
                                      << "MessageBox_setButtonRightText"
                                      << "buttonRight";
    QTest::newRow("MessageBox middle") << "MessageBox"
                                       << "MessageBox_setButtonmiddleText"
                                       << "buttonMiddle";
    QTest::newRow("MessageBox left") << "MessageBox"
                                     << "MessageBox_setButtonleftText"
                                     << "buttonLeft";
    QTest::newRow("ProgressBox right") << "ProgressBox"
                                       << "ProgressBox_setButtonRightText"
                                       << "buttonRight";
    QTest::newRow("ProgressBox middle") << "ProgressBox"
                                        << "ProgressBox_setButtonmiddleText"
                                        << "buttonMiddle";
    QTest::newRow("ProgressBox left") << "ProgressBox"
                                      << "ProgressBox_setButtonleftText"
                                      << "buttonLeft";
}

void tst_QmlViews::buttonFollowsItsLabel()
{
    QFETCH(QString, view);
    QFETCH(QString, eventName);
    QFETCH(QString, button);

    auto dialog = makeDialog(view);
    QQuickItem *item = viewItem(dialog.get(), button);
    // Visibility follows the label: text shows the button, an empty string hides it, and new text
    // shows it again.
    send(dialog.get(), eventName, QStringLiteral("Retry"));
    QVERIFY(item->isVisible());
    QCOMPARE(item->property("buttonText").toString(), QStringLiteral("Retry"));
    send(dialog.get(), eventName, QString());
    QVERIFY(!item->isVisible());
    send(dialog.get(), eventName, QStringLiteral("Again"));
    QVERIFY(item->isVisible());
}

void tst_QmlViews::clickSendsButtonEvent_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("button");
    QTest::addColumn<MessageTipBase::ButtonType>("type");

    QTest::newRow("MessageBox right") << "MessageBox"
                                      << "buttonRight" << MessageTipBase::ButtonRight;
    QTest::newRow("MessageBox middle") << "MessageBox"
                                       << "buttonMiddle" << MessageTipBase::ButtonMiddle;
    QTest::newRow("MessageBox left") << "MessageBox"
                                     << "buttonLeft" << MessageTipBase::ButtonLeft;
    QTest::newRow("ProgressBox right") << "ProgressBox"
                                       << "buttonRight" << MessageTipBase::ButtonRight;
    QTest::newRow("LoadingBox right") << "LoadingBox"
                                      << "buttonRight" << MessageTipBase::ButtonRight;
    QTest::newRow("UpdateInfoBox right") << "UpdateInfoBox"
                                         << "buttonRight" << MessageTipBase::ButtonRight;
    QTest::newRow("UpdateInfoBox left") << "UpdateInfoBox"
                                        << "buttonLeft" << MessageTipBase::ButtonLeft;
}

void tst_QmlViews::clickSendsButtonEvent()
{
    QFETCH(QString, view);
    QFETCH(QString, button);
    QFETCH(MessageTipBase::ButtonType, type);

    auto dialog = makeDialog(view);
    // These labels make all three MessageBox buttons visible. The buttons tested in the other
    // views already carry labels by default.
    send(dialog.get(), QStringLiteral("MessageBox_setButtonRightText"), QStringLiteral("OK"));
    send(dialog.get(), QStringLiteral("MessageBox_setButtonmiddleText"), QStringLiteral("Skip"));
    send(dialog.get(), QStringLiteral("MessageBox_setButtonleftText"), QStringLiteral("Later"));
    dialog->show();
    // Clicks before the window is exposed may not be delivered, so wait first.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QSignalSpy spy(dialog.get(), &MessageTipBase::buttonEvent);

    // A button's centre is its corner plus half of 120x30, that is 60 and 15. For example, the
    // MessageBox right button at (370, 140) is clicked at (430, 155).
    const QPoint centre = (viewPosition(dialog.get(), button) + QPointF(60, 15)).toPoint();
    QTest::mouseClick(quickWidget(dialog.get()), Qt::LeftButton, {}, centre);

    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<MessageTipBase::ButtonType>(), type);
}

void tst_QmlViews::hiddenButtonIgnoresClicks()
{
    auto dialog = makeDialog(QStringLiteral("MessageBox"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QSignalSpy spy(dialog.get(), &MessageTipBase::buttonEvent);

    // MessageBox starts with every label empty, so a click at each button's centre must emit
    // nothing.
    for (const char *button : { "buttonRight", "buttonMiddle", "buttonLeft" }) {
        const QPointF corner = viewPosition(dialog.get(), QLatin1String(button));
        QTest::mouseClick(quickWidget(dialog.get()), Qt::LeftButton, {},
                          (corner + QPointF(60, 15)).toPoint());
    }
    QCOMPARE(spy.size(), 0);
}

void tst_QmlViews::buttonRepaintsWhenItsColourChanges()
{
    auto dialog = makeDialog(QStringLiteral("ProgressBox"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The sample point is 4 pixels in from the right button's left edge, at half its height.
    const QPoint inside
        = (viewPosition(dialog.get(), QStringLiteral("buttonRight")) + QPointF(4, 15)).toPoint();
    QuickWidget *widget = quickWidget(dialog.get());
    // Polled because the first frame may not be rendered yet; the expected colour is the button's
    // starting fill.
    QTRY_COMPARE(widget->grabFramebuffer().pixelColor(inside), QColor(0x83, 0x72, 0xFF));

    // Nothing but the property changes; the item must ask for a repaint itself.
    viewItem(dialog.get(), QStringLiteral("buttonRight"))->setProperty("color", "#00FF00");
    QTRY_COMPARE(widget->grabFramebuffer().pixelColor(inside), QColor(0x00, 0xFF, 0x00));
}

void tst_QmlViews::hoverAndPressOverlays()
{
    GlobalStyle *style = GlobalStyle::getInstance();
    // Each style key is given a value that can be seen: 6 shows up as the hovered button's radius,
    // the second key is set to transparent, and #FAFAFA shows up as the label colour.
    style->setVariant(QStringLiteral("按钮悬浮-边框圆角"), 6);
    style->setVariant(QStringLiteral("按钮悬浮-文字颜色"), QStringLiteral("transparent"));
    style->setVariant(QStringLiteral("按钮高亮-文字颜色"), QStringLiteral("#FAFAFA"));
    // Handlers read the style when they run, so it stays in place until the end.
    const auto restore = qScopeGuard([style] {
        style->setVariant(QStringLiteral("按钮悬浮-边框圆角"), 0);
        style->setVariant(QStringLiteral("按钮悬浮-文字颜色"), QStringLiteral("#E3E3E3"));
        style->setVariant(QStringLiteral("按钮高亮-文字颜色"), QStringLiteral("#E3E3E3"));
    });
    auto dialog = makeDialog(QStringLiteral("ProgressBox"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    QQuickItem *button = viewItem(dialog.get(), QStringLiteral("buttonRight"));
    QQuickItem *hover = button->findChild<QQuickItem *>(QStringLiteral("hoverOverlay"));
    QQuickItem *pressed = button->findChild<QQuickItem *>(QStringLiteral("pressedOverlay"));
    QQuickItem *label = button->findChild<QQuickItem *>(QStringLiteral("label"));
    QuickWidget *view = quickWidget(dialog.get());
    const QPoint centre
        = (viewPosition(dialog.get(), QStringLiteral("buttonRight")) + QPointF(60, 15)).toPoint();
    // Builds a move with no buttons held, in local and global coordinates, and delivers it
    // synchronously, so hover state is settled before the next check.
    const auto moveTo = [&](const QPoint &pos) {
        QMouseEvent move(QEvent::MouseMove, pos, view->mapToGlobal(QPointF(pos)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    };

    QVERIFY(!hover->isVisible());
    moveTo(centre);
    QVERIFY(hover->isVisible());
    // While hovered, the radius takes the style value 6; leaving brings it back to 0.
    QCOMPARE(button->property("radius").toInt(), 6);
    // "transparent" as the hover text colour keeps the button's own text colour.
    QCOMPARE(label->property("color").value<QColor>(), QColor(0xFA, 0xFA, 0xFA));

    QTest::mousePress(view, Qt::LeftButton, {}, centre);
    // The pressed overlay shows only between press and release.
    QVERIFY(pressed->isVisible());
    QTest::mouseRelease(view, Qt::LeftButton, {}, centre);
    QVERIFY(!pressed->isVisible());

    // (10, 100) lies left of and above every ProgressBox button, so hover ends there.
    moveTo(QPoint(10, 100));
    QVERIFY(!hover->isVisible());
    QCOMPARE(button->property("radius").toInt(), 0);
    // The label keeps the highlight colour after hover ends as well.
    QCOMPARE(label->property("color").value<QColor>(), QColor(0xFA, 0xFA, 0xFA));
}

void tst_QmlViews::progressLine_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("line");

    // The percentage is the fraction times 100, truncated rather than rounded: 0.999 gives 99.9,
    // shown as 99. Values above one are shown as given, so 1.2 appears as 120. The line keeps its
    // leading and trailing spaces.
    QTest::newRow("0.999 truncates to 99") << 0.999 << " Downloading...       99% ";
    QTest::newRow("half") << 0.5 << " Downloading...       50% ";
    QTest::newRow("zero") << 0.0 << " Downloading...       0% ";
    QTest::newRow("full") << 1.0 << " Downloading...       100% ";
    QTest::newRow("above one is not clamped") << 1.2 << " Downloading...       120% ";
}

void tst_QmlViews::progressLine()
{
    QFETCH(double, fraction);
    QFETCH(QString, line);

    auto dialog = makeDialog(QStringLiteral("ProgressBox"));
    dialog->show();
    auto *box = static_cast<ProgressBox *>(dialog.get());
    box->setProgressValue(fraction);
    box->setTimeRemaining(QStringLiteral("3 minutes"));

    QCOMPARE(viewItem(box, QStringLiteral("contextText"))->property("text").toString(), line);
    // The time label prefixes the given text with its caption, exactly as spaced here.
    QCOMPARE(viewItem(box, QStringLiteral("timeLeftText"))->property("text").toString(),
             QStringLiteral(" Time left  : 3 minutes"));
    QQuickItem *track = viewItem(box, QStringLiteral("progressTrack"));
    QCOMPARE(track->width(), 460.0);
    QCOMPARE(track->height(), 5.0);
    // The fill is the fraction of the 460-pixel track: 0.5 gives 230, and 1.2 gives 552, wider
    // than the track.
    QCOMPARE(viewItem(box, QStringLiteral("progressFill"))->width(), fraction * track->width());
}

void tst_QmlViews::progressTextEventStopsFollowingProgress()
{
    auto dialog = makeDialog(QStringLiteral("ProgressBox"));
    auto *box = static_cast<ProgressBox *>(dialog.get());
    // Once context text arrives by event, later progress values no longer rewrite it. Without the
    // event, 0.7 would produce a Downloading line.
    send(box, QStringLiteral("ProgressBox_setContextText"), QStringLiteral("Verifying"));
    box->setProgressValue(0.7);
    QCOMPARE(viewItem(box, QStringLiteral("contextText"))->property("text").toString(),
             QStringLiteral("Verifying"));
}

void tst_QmlViews::messageLines()
{
    auto dialog = makeDialog(QStringLiteral("MessageBox"));
    dialog->show();
    auto *box = static_cast<MessageTipBox *>(dialog.get());
    box->setContextText(QStringLiteral("Download failed!"));
    box->setContext2Text(QStringLiteral("Please try again."));

    QQuickItem *main = viewItem(box, QStringLiteral("contextText"));
    QQuickItem *second = viewItem(box, QStringLiteral("context2Text"));
    // Each setter's text is shown with one trailing space appended.
    QCOMPARE(main->property("text").toString(), QStringLiteral("Download failed! "));
    QCOMPARE(second->property("text").toString(), QStringLiteral("Please try again. "));
    QCOMPARE(viewPosition(box, QStringLiteral("contextText")), QPointF(30, 51));
    // The second line sits 38 pixels below the first, at the same x.
    QCOMPARE(viewPosition(box, QStringLiteral("context2Text")), QPointF(30, 89));
}

void tst_QmlViews::notesArePlainText()
{
    auto dialog = makeDialog(QStringLiteral("UpdateInfoBox"));
    // The tags, the entity and the link are all meant to stay as literal characters.
    const QString notes = QStringLiteral("<b>bold</b> &amp; <a href=\"x\">link</a>");
    static_cast<UpdateInfoBox *>(dialog.get())
        ->setUpdateInfo({ { QStringLiteral("What's News"), notes } });

    QQuickItem *text = viewItem(dialog.get(), QStringLiteral("notesText"));
    QCOMPARE(text->property("text").toString(), notes);
    // Rich text would swallow the markup and shorten the document.
    QCOMPARE(text->property("length").toInt(), notes.size());
}

void tst_QmlViews::longNotesScroll_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("scrollBar");

    QTest::newRow("short notes: no scroll bar") << 3 << false;
    QTest::newRow("long notes: scroll bar") << 40 << true;
}

void tst_QmlViews::longNotesScroll()
{
    QFETCH(int, lines);
    QFETCH(bool, scrollBar);

    auto dialog = makeDialog(QStringLiteral("UpdateInfoBox"));
    dialog->show();
    QStringList notes;
    for (int i = 1; i <= lines; ++i)
        notes << QStringLiteral("%1. Another improvement.").arg(i);
    static_cast<UpdateInfoBox *>(dialog.get())
        ->setUpdateInfo({ { QStringLiteral("What's News"), notes.join(QLatin1Char('\n')) } });

    QQuickItem *box = viewItem(dialog.get(), QStringLiteral("notesBox"));
    // The notes box has a fixed 560x200 size at (50, 130), whatever the note length.
    QCOMPARE(box->size(), QSizeF(560, 200));
    QCOMPARE(viewPosition(dialog.get(), QStringLiteral("notesBox")), QPointF(50, 130));
    QQuickItem *flick = viewItem(dialog.get(), QStringLiteral("notesFlick"));
    // The scroll bar appears only when the content is taller than 200: 3 lines stay below that,
    // while 40 lines exceed it.
    QCOMPARE(flick->property("contentHeight").toReal() > 200, scrollBar);
    // Polled because the scroll bar's visibility updates after the text is laid out.
    QTRY_COMPARE(viewItem(dialog.get(), QStringLiteral("notesScrollBar"))->isVisible(), scrollBar);
}

void tst_QmlViews::releasedDateFromDateText()
{
    auto dialog = makeDialog(QStringLiteral("UpdateInfoBox"));
    QQuickItem *root = quickWidget(dialog.get())->rootObject();
    // The root starts with this built-in date text until an event replaces it.
    QCOMPARE(root->property("strReleasedDate").toString(), QStringLiteral("2020-8-17"));
    send(dialog.get(), QStringLiteral("UpdateInfoBox_setReleasedDateQT5"),
         QStringLiteral("2021-03-04T10:00:00"));
    // A date-time string sent by event is cut to its date part: the T and the time after it are
    // dropped.
    QCOMPARE(root->property("strReleasedDate").toString(), QStringLiteral("2021-03-04"));
}

void tst_QmlViews::spinnerTurnsOnlyWhenSwitchedOn_data()
{
    QTest::addColumn<bool>("switchedOn");
    QTest::newRow("switched off: still") << false;
    QTest::newRow("switched on: turns") << true;
}

void tst_QmlViews::spinnerTurnsOnlyWhenSwitchedOn()
{
    QFETCH(bool, switchedOn);

    // Set before building the view so that the view starts in this state.
    GlobalStyle::getInstance()->setVariant(QStringLiteral("是否开启旋转动画"), switchedOn);
    auto dialog = makeDialog(QStringLiteral("LoadingBox"));
    QQuickItem *spinner = viewItem(dialog.get(), QStringLiteral("spinner"));
    QObject *timer = spinner->findChild<QObject *>(QStringLiteral("spinnerTimer"));
    QVERIFY(timer);

    // The timer runs only when the switch is on and ticks every 100 ms. When it is off, the angle
    // stays at 0.
    QCOMPARE(timer->property("running").toBool(), switchedOn);
    QCOMPARE(timer->property("interval").toInt(), 100);
    if (switchedOn)
        QTRY_VERIFY(spinner->property("angle").toInt() > 0);
    else
        QCOMPARE(spinner->property("angle").toInt(), 0);
    QCOMPARE(viewPosition(dialog.get(), QStringLiteral("spinner")), QPointF(30, 61));
    // Turns the switch back on for later tests, whichever row ran.
    GlobalStyle::getInstance()->setVariant(QStringLiteral("是否开启旋转动画"), true);
}

// Rows build on each other: the dictionary only grows.
void tst_QmlViews::backgroundFill_data()
{
    QTest::addColumn<QVariantMap>("style");
    QTest::addColumn<QColor>("fill");

    // Without a host style, the fill is the opaque base colour. A single host colour is used as
    // given. A gradient with two equal stops and a direction fills with that colour everywhere, so
    // one pixel can check it.
    QTest::newRow("no host style: opaque base colour") << QVariantMap() << QColor(0x2E, 0x2F, 0x30);
    QTest::newRow("host colour") << QVariantMap { { "对话框背景颜色", "#203040" } }
                                 << QColor(0x20, 0x30, 0x40);
    QTest::newRow("host gradient")
        << QVariantMap { { "对话框背景颜色", "#FF0000,#FF0000,vertical" } } << QColor(Qt::red);
}

void tst_QmlViews::backgroundFill()
{
    QFETCH(QVariantMap, style);
    QFETCH(QColor, fill);

    // applyStyle adds keys to the shared dictionary; the empty first row adds nothing.
    GlobalStyle::getInstance()->applyStyle(style);
    auto dialog = makeDialog(QStringLiteral("MessageBox"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // (10, 120) lies inside the dialog, left of and above the MessageBox buttons, where only the
    // background is drawn.
    QTRY_COMPARE(quickWidget(dialog.get())->grabFramebuffer().pixelColor(10, 120), fill);
}

QTEST_MAIN(tst_QmlViews)
#include "tst_qmlviews.moc"
