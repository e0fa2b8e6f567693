/*
 * Drives the update, progress and message dialogs with key clicks sent to their quick widget and
 * checks where keyboard focus lands, which keys press a button and how the notes scroll. Each test
 * builds a dialog through the fixture's makeDialog, or through shownDialog, which also labels a
 * MessageTipBox's outer buttons and turns focus-taking on. focusedButton reads focus back by
 * probing each button's keyTarget child and the notes text. Presses are counted with a QSignalSpy
 * on buttonEvent, and scrolling is read from the notes Flickable's contentY. Focus arrives only
 * once the window is active, so the first check after show polls with QTRY_COMPARE; later checks
 * follow synchronous key clicks and compare directly.
 */
#include "dialogfixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace DialogFixture;

// The dialogs by keyboard, inside the process: which button holds the focus, where Tab goes, which
// keys press, and how the release notes scroll. The real program under X with real key events is
// tst_updateendtoend.
class tst_DialogKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerTypes(); }

    void focusStartsOnThePositiveAction_data();
    void focusStartsOnThePositiveAction();
    void tabMovesBetweenTheButtons();
    void keysPressTheFocusedButton_data();
    void keysPressTheFocusedButton();
    void escapeAndOtherKeysPressNothing();
    void notesScrollByKeys();

private:
    // Returns the child named keyTarget of the named button; that child, not the button item
    // itself, is what holds keyboard focus. Callers pass only the three button names.
    static QQuickItem *keyTarget(MessageTipBase *dialog, const QString &button)
    {
        return viewItem(dialog, button)->findChild<QQuickItem *>(QStringLiteral("keyTarget"));
    }

    // Checks left, middle and right in turn and returns the first button whose keyTarget has
    // active focus. Failing that, it returns "notes" when a notesText item exists and has active
    // focus, or an empty string. The notesText lookup is null-checked so the helper also works on
    // views without that item.
    static QString focusedButton(MessageTipBase *dialog)
    {
        for (const char *name : { "buttonLeft", "buttonMiddle", "buttonRight" }) {
            if (keyTarget(dialog, QLatin1String(name))->hasActiveFocus())
                return QLatin1String(name);
        }
        return viewItem(dialog, QStringLiteral("notesText"))
                   && viewItem(dialog, QStringLiteral("notesText"))->hasActiveFocus()
            ? QStringLiteral("notes")
            : QString();
    }

    // Gives a MessageTipBox left and right labels, so those two buttons are visible and the middle
    // one stays unlabelled. It then enables focus-taking and shows the dialog. The caller owns the
    // dialog through the returned pointer.
    static std::unique_ptr<MessageTipBase> shownDialog(const QString &view)
    {
        auto dialog = makeDialog(view);
        if (auto *box = qobject_cast<MessageTipBox *>(dialog.get())) {
            box->setButtonLeftText(QStringLiteral("Retry"));
            box->setButtonRightText(QStringLiteral("Quit"));
        }
        dialog->setTakesFocus(true);
        dialog->show();
        return dialog;
    }

    // Sends one press and release to the dialog's quick widget, so the key takes the same
    // widget-to-QML route as real input.
    static void key(MessageTipBase *dialog, Qt::Key key,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(quickWidget(dialog), key, modifiers);
    }
};

// defaultButton is -1 when the view's own default should stand; otherwise it holds a
// MessageTipBase::ButtonType as a plain int. The retry row makes the left button the default and
// expects focus there; the other two rows expect the right button.
void tst_DialogKeys::focusStartsOnThePositiveAction_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<QString>("focused");

    QTest::newRow("update information: Update") << "UpdateInfoBox" << -1 << "buttonRight";
    QTest::newRow("progress: Cancel") << "ProgressBox" << -1 << "buttonRight";
    QTest::newRow("retry box: Try Again") << "MessageBox" << int(MessageTipBase::ButtonLeft)
                                          << "buttonLeft";
}

void tst_DialogKeys::focusStartsOnThePositiveAction()
{
    QFETCH(QString, view);
    QFETCH(int, defaultButton);
    QFETCH(QString, focused);

    auto dialog = makeDialog(view);
    if (auto *box = qobject_cast<MessageTipBox *>(dialog.get())) {
        box->setButtonLeftText(QStringLiteral("Retry"));
        box->setButtonRightText(QStringLiteral("Quit"));
    }
    // Only a non-negative value overrides the default, so the -1 rows test what the view picks by
    // itself.
    if (defaultButton >= 0)
        dialog->setDefaultButton(MessageTipBase::ButtonType(defaultButton));
    dialog->setTakesFocus(true);
    dialog->show();
    // Focus goes only to an active window, so wait for activation before reading focus.
    QTRY_VERIFY(dialog->isActiveWindow());
    QTRY_COMPARE(focusedButton(dialog.get()), focused);
    // A visible focusMark shows that focus is drawn, not only held.
    QVERIFY(viewItem(dialog.get(), focused)->findChild<QQuickItem *>(QStringLiteral("focusMark"))
                ->isVisible());

    // Shown again, as the reused boxes are, it starts there again.
    key(dialog.get(), Qt::Key_Tab);
    // The Tab above moved focus away, so focus returning to the same button after this hide and
    // show proves the default is applied again on each show instead of keeping the last focused
    // item.
    dialog->hide();
    dialog->show();
    QTRY_COMPARE(focusedButton(dialog.get()), focused);
}

void tst_DialogKeys::tabMovesBetweenTheButtons()
{
    auto dialog = shownDialog(QStringLiteral("UpdateInfoBox"));
    QTRY_COMPARE(focusedButton(dialog.get()), QStringLiteral("buttonRight"));
    // Left to right: the notes, "Close", "Update", and round again.
    key(dialog.get(), Qt::Key_Tab);
    QCOMPARE(focusedButton(dialog.get()), QStringLiteral("notes"));
    key(dialog.get(), Qt::Key_Tab);
    QCOMPARE(focusedButton(dialog.get()), QStringLiteral("buttonLeft"));
    // Leaving the right button must also hide its focus mark, so the mark follows focus.
    QVERIFY(!viewItem(dialog.get(), QStringLiteral("buttonRight"))
                 ->findChild<QQuickItem *>(QStringLiteral("focusMark"))
                 ->isVisible());
    // The order is a cycle: right, notes, left. Two steps back from the left button pass the notes
    // and reach the right one.
    key(dialog.get(), Qt::Key_Backtab);
    key(dialog.get(), Qt::Key_Backtab);
    QCOMPARE(focusedButton(dialog.get()), QStringLiteral("buttonRight"));
    // Shift+Tab must act like Backtab; one step back from the right button wraps round to the
    // left.
    key(dialog.get(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focusedButton(dialog.get()), QStringLiteral("buttonLeft"));

    // A hidden button is never reached.
    auto box = shownDialog(QStringLiteral("MessageBox"));
    QTRY_COMPARE(focusedButton(box.get()), QStringLiteral("buttonRight"));
    // With the middle label empty, Tab alternates between the two labelled buttons and finds no
    // other stop in the cycle.
    key(box.get(), Qt::Key_Tab);
    QCOMPARE(focusedButton(box.get()), QStringLiteral("buttonLeft"));
    key(box.get(), Qt::Key_Tab);
    QCOMPARE(focusedButton(box.get()), QStringLiteral("buttonRight"));
}

// Each row is one key that should press the focused button. It is stored as an int and cast back
// to Qt::Key.
void tst_DialogKeys::keysPressTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void tst_DialogKeys::keysPressTheFocusedButton()
{
    QFETCH(int, key);
    auto dialog = shownDialog(QStringLiteral("UpdateInfoBox"));
    // The spy is attached before any key, so it counts every buttonEvent in this test.
    QSignalSpy pressed(dialog.get(), &MessageTipBase::buttonEvent);
    QTRY_COMPARE(focusedButton(dialog.get()), QStringLiteral("buttonRight"));
    // Qualified because the fetched int named key hides the member function key.
    tst_DialogKeys::key(dialog.get(), Qt::Key(key));
    QCOMPARE(pressed.count(), 1);
    // The first signal argument is the ButtonType. The right button has focus at the start, so it
    // is the one pressed.
    QCOMPARE(pressed.at(0).at(0).value<MessageTipBase::ButtonType>(), MessageTipBase::ButtonRight);

    // Backtab from the right button wraps to the left one, so the second press must report
    // ButtonLeft.
    tst_DialogKeys::key(dialog.get(), Qt::Key_Backtab);
    tst_DialogKeys::key(dialog.get(), Qt::Key(key));
    QCOMPARE(pressed.count(), 2);
    QCOMPARE(pressed.at(1).at(0).value<MessageTipBase::ButtonType>(), MessageTipBase::ButtonLeft);

    // Holding the key down presses once.
    QTest::keyPress(quickWidget(dialog.get()), Qt::Key(key), Qt::NoModifier);
    // The last argument marks this press as an auto-repeat, like the extra presses a held key
    // produces. The whole press, repeat and release sequence may raise the count by only one, from
    // two to three.
    QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(quickWidget(dialog.get()), &repeat);
    QTest::keyRelease(quickWidget(dialog.get()), Qt::Key(key), Qt::NoModifier);
    QCOMPARE(pressed.count(), 3);
}

void tst_DialogKeys::escapeAndOtherKeysPressNothing()
{
    auto dialog = shownDialog(QStringLiteral("MessageBox"));
    QSignalSpy pressed(dialog.get(), &MessageTipBase::buttonEvent);
    QTRY_COMPARE(focusedButton(dialog.get()), QStringLiteral("buttonRight"));
    // Escape, a letter, Down and F4 must neither hide the dialog nor emit buttonEvent.
    for (Qt::Key key : { Qt::Key_Escape, Qt::Key_A, Qt::Key_Down, Qt::Key_F4 })
        tst_DialogKeys::key(dialog.get(), key);
    QVERIFY(dialog->isVisible());
    QCOMPARE(pressed.count(), 0);
}

void tst_DialogKeys::notesScrollByKeys()
{
    auto dialog = makeDialog(QStringLiteral("UpdateInfoBox"));
    QStringList lines;
    // Sixty lines make the content much taller than the Flickable, which leaves room for the
    // PageDown step to be measured.
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("Line %1 of the release notes").arg(i);
    // The cast relies on makeDialog returning an UpdateInfoBox for this view name. The notes are
    // one entry whose text is the joined lines.
    static_cast<UpdateInfoBox *>(dialog.get())
        ->setUpdateInfo({ { QStringLiteral("What's News"), lines.join(u'\n') } });
    dialog->setTakesFocus(true);
    dialog->show();
    QTRY_COMPARE(focusedButton(dialog.get()), QStringLiteral("buttonRight"));
    QQuickItem *flick = viewItem(dialog.get(), QStringLiteral("notesFlick"));
    auto position = [flick] { return flick->property("contentY").toReal(); };
    // bottom is the largest reachable contentY: content height minus visible height. For example,
    // 1000 - 200 gives 800.
    const qreal bottom = flick->property("contentHeight").toReal() - flick->height();
    QVERIFY(bottom > 100);

    // Not focused, the notes stay put.
    key(dialog.get(), Qt::Key_Down);
    QCOMPARE(position(), 0.0);

    key(dialog.get(), Qt::Key_Tab);
    QCOMPARE(focusedButton(dialog.get()), QStringLiteral("notes"));
    key(dialog.get(), Qt::Key_Down);
    // One Down step's offset is the yardstick: PageDown must move more than 100 pixels beyond it.
    const qreal line = position();
    QVERIFY(line > 0);
    key(dialog.get(), Qt::Key_PageDown);
    QVERIFY(position() > line + 100);
    // End lands exactly on bottom, and a further Down must not overshoot. Home and Up clamp at
    // zero in the same way.
    key(dialog.get(), Qt::Key_End);
    QCOMPARE(position(), bottom);
    key(dialog.get(), Qt::Key_Down);
    QCOMPARE(position(), bottom);
    key(dialog.get(), Qt::Key_PageUp);
    QVERIFY(position() < bottom);
    key(dialog.get(), Qt::Key_Home);
    QCOMPARE(position(), 0.0);
    key(dialog.get(), Qt::Key_Up);
    QCOMPARE(position(), 0.0);
}

QTEST_MAIN(tst_DialogKeys)
#include "tst_dialogkeys.moc"
