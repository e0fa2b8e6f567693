/*
 * Builds each dialog through the fixture, shows it, and reads it back through QAccessible: the
 * window's name, the role and name of each item of the view in child order, and the state, value,
 * text and action interfaces of particular items. One static helper collects every item of the
 * view and checks the way back up to the dialog; the other picks the first child with a given
 * role. Data rows fix the expected reading for each dialog kind. Two tests change process-wide
 * state, an installed translator and the style's product name and icon, and undo it at the end.
 */
#include "dialogfixture.h"
#include "qmlui/quickwidgetaccessible.h"
#include "style/globalstyle.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QImage>
#include <QQmlProperty>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace DialogFixture;

// What assistive technology reads of each dialog through Qt's accessibility interfaces, inside the
// process. The same read from outside through AT-SPI is tests/accessibility.
class tst_DialogAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs before any dialog is built, since each dialog's view loads QML that uses these
        // types; test mode keeps standard paths away from the user's own folders.
        registerTypes();
    }

    void dialogsReadAsTheyShow_data();
    void dialogsReadAsTheyShow();
    void progressIsAProgressBarWithAValue();
    void spinnerIsBusy();
    void namesFollowTheCatalogue();
    void productNameTitlesEveryDialog_data();
    void productNameTitlesEveryDialog();

private:
    // The accessible items of the dialog's view, as role and name.
    static QList<std::pair<QAccessible::Role, QString>> items(MessageTipBase *dialog)
    {
        // The view, not the dialog, is the parent of the accessible items, so the walk starts from
        // the QuickWidget the fixture finds among the dialog's children.
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(quickWidget(dialog));
        QList<std::pair<QAccessible::Role, QString>> found;
        for (int i = 0; i < view->childCount(); ++i) {
            QAccessibleInterface *item = view->child(i);
            // Each item is recorded before its parent check, so a broken link shows in the
            // comparison as an extra "no way up" entry right after that item.
            found.append({ item->role(), item->text(QAccessible::Name) });
            // Going up from an item leads back to the dialog, through the view.
            if (item->parent() != view || view->parent()->object() != dialog)
                found.append({ QAccessible::NoRole, QStringLiteral("no way up") });
        }
        return found;
    }

    static QAccessibleInterface *child(MessageTipBase *dialog, QAccessible::Role role)
    {
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(quickWidget(dialog));
        for (int i = 0; i < view->childCount(); ++i) {
            // Returns the first child with the role, so for Button that is the one listed first in
            // each row of dialogsReadAsTheyShow: Close, Retry or Cancel.
            if (view->child(i)->role() == role)
                return view->child(i);
        }
        // Null when no child has the role; dialogsReadAsTheyShow uses this to skip the notes
        // checks for dialogs without an editable text.
        return nullptr;
    }
};

using Items = QList<std::pair<QAccessible::Role, QString>>;

void tst_DialogAccessibility::dialogsReadAsTheyShow_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Items>("expected");

    // The version and date lines come from the hash given to setUpdateInfo in the test body, the
    // date reformatted, and the nameless EditableText is the notes field, read through its text
    // interface instead.
    QTest::newRow("update information")
        << "UpdateInfoBox" << "A new version is available."
        << Items { { QAccessible::StaticText, "Software updata" },
                   { QAccessible::StaticText, "A new version is available." },
                   { QAccessible::StaticText, "Version : 2.0.1, Released Date : 2026-12-01" },
                   { QAccessible::EditableText, QString() },
                   { QAccessible::Button, "Close" },
                   { QAccessible::Button, "Update" } };
    QTest::newRow("retry") << "MessageBox" << "Download failed!"
                           << Items { { QAccessible::StaticText, "Download failed!" },
                                      { QAccessible::StaticText, "Check the network." },
                                      { QAccessible::Button, "Retry" },
                                      { QAccessible::Button, "Quit" } };
    // The label carries the percent in its text after the caption, while the bar itself is named
    // by the caption alone.
    QTest::newRow("progress") << "ProgressBox" << "Downloading..."
                              << Items { { QAccessible::StaticText, "Downloading...       0%" },
                                         { QAccessible::ProgressBar, "Downloading..." },
                                         { QAccessible::StaticText, "Time left : " },
                                         { QAccessible::Button, "Cancel" } };
    QTest::newRow("checking") << "LoadingBox" << "Checking for updatable version"
                              << Items { { QAccessible::Animation,
                                           "Checking for updatable version" },
                                         { QAccessible::StaticText,
                                           "Checking for updatable version" },
                                         { QAccessible::Button, "Cancel" } };
}

void tst_DialogAccessibility::dialogsReadAsTheyShow()
{
    QFETCH(QString, view);
    QFETCH(QString, name);
    QFETCH(Items, expected);

    // Only the message box gets its texts from the test; the other views show their own defaults,
    // which the rows list.
    auto dialog = makeDialog(view);
    if (auto *box = qobject_cast<MessageTipBox *>(dialog.get())) {
        box->setContextText(QStringLiteral("Download failed!"));
        box->setContext2Text(QStringLiteral("Check the network."));
        box->setButtonLeftText(QStringLiteral("Retry"));
        box->setButtonRightText(QStringLiteral("Quit"));
    }
    if (auto *info = qobject_cast<UpdateInfoBox *>(dialog.get())) {
        // The notes hold a newline so that the multi-line text read back is compared whole.
        info->setUpdateInfo(
            { { QStringLiteral("Version"), QStringLiteral("2.0.1") },
              { QStringLiteral("Release Date"), QStringLiteral("Tue, 01 Dec 2026 10:00:00 GMT") },
              { QStringLiteral("What's News"), QStringLiteral("One.\nTwo.") } });
    }
    dialog->show();

    // The headline becomes the window title, and the window's accessible name must follow it.
    QCOMPARE(dialog->windowTitle(), name);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(dialog.get());
    QCOMPARE(window->text(QAccessible::Name), name);
    QCOMPARE(items(dialog.get()), expected);

    QAccessibleInterface *notes = child(dialog.get(), QAccessible::EditableText);
    if (notes) {
        QVERIFY(notes->state().readOnly);
        QVERIFY(notes->state().multiLine);
        QAccessibleTextInterface *text = notes->textInterface();
        // Reading from 0 to characterCount returns the whole notes with the newline kept.
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("One.\nTwo."));
    }

    // Pressing through the action interface is a click.
    QSignalSpy pressed(dialog.get(), &MessageTipBase::buttonEvent);
    // Since child returns the first Button, the button pressed is the earliest in each row's list;
    // without an action interface assistive tools could not press it.
    QAccessibleInterface *last = child(dialog.get(), QAccessible::Button);
    QVERIFY(last->actionInterface());
    last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(pressed.count(), 1);
}

// Its changes are announced only while assistive technology listens, which the offscreen platform
// never does: tests/accessibility hears them.
void tst_DialogAccessibility::progressIsAProgressBarWithAValue()
{
    auto dialog = makeDialog(QStringLiteral("ProgressBox"));
    auto *box = static_cast<ProgressBox *>(dialog.get());
    dialog->show();
    QAccessibleInterface *bar = child(dialog.get(), QAccessible::ProgressBar);
    QVERIFY(bar);
    QAccessibleValueInterface *value = bar->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->minimumValue().toInt(), 0);
    // The bar reports percent from 0 to 100, while setProgressValue takes a fraction.
    QCOMPARE(value->maximumValue().toInt(), 100);

    // Two close updates: 0.428 is 42.8 percent and must read as 42, not 43, so the value is cut
    // rather than rounded; setting the time left afterwards must not disturb it.
    box->setProgressValue(0.426);
    box->setProgressValue(0.428);
    box->setTimeRemaining(QStringLiteral("3 minutes"));
    QCOMPARE(value->currentValue().toInt(), 42);
    QCOMPARE(bar->text(QAccessible::Value), QStringLiteral("42%"));
}

void tst_DialogAccessibility::spinnerIsBusy()
{
    auto dialog = makeDialog(QStringLiteral("LoadingBox"));
    dialog->show();
    QAccessibleInterface *spinner = child(dialog.get(), QAccessible::Animation);
    QVERIFY(spinner);
    // busy tells assistive technology that work is going on even though the spinner has no value.
    QVERIFY(spinner->state().busy);
}

void tst_DialogAccessibility::namesFollowTheCatalogue()
{
    QTranslator chinese;
    // The catalogue comes from the compiled-in resources; if it cannot load, the test fails before
    // any translator is installed.
    QVERIFY(chinese.load(QStringLiteral("://resources/languages/cn.qm")));
    QCoreApplication::installTranslator(&chinese);
    auto dialog = makeDialog(QStringLiteral("UpdateInfoBox"));
    dialog->show();
    const QString headline = QCoreApplication::translate("UpdateInfoBox",
                                                         "A new version is available.");
    // Guards against a catalogue without this entry, where translate returns the source text and
    // the comparisons below would prove nothing.
    QVERIFY(headline != QLatin1String("A new version is available."));
    QCOMPARE(QAccessible::queryAccessibleInterface(dialog.get())->text(QAccessible::Name),
             headline);
    // The first Button of the update box is Close, so its name is checked against the catalogue's
    // Close.
    QCOMPARE(child(dialog.get(), QAccessible::Button)->text(QAccessible::Name),
             QCoreApplication::translate("UpdateInfoBox", "Close"));
    // The translator is a local, so it is removed before it goes out of scope; later tests then
    // read the English names again.
    QCoreApplication::removeTranslator(&chinese);
}

void tst_DialogAccessibility::productNameTitlesEveryDialog_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("headline");

    QTest::newRow("update information") << "UpdateInfoBox"
                                        << "A new version is available.";
    QTest::newRow("message") << "MessageBox"
                             << "Download failed!";
    QTest::newRow("progress") << "ProgressBox"
                              << "Downloading...";
    QTest::newRow("checking") << "LoadingBox"
                              << "Checking for updatable version";
}

// With the product's name and icon in the host's style, the window title and the name a screen
// reader says carry the name after the headline, the title strip shows both, and the name is read
// as text; without them, the headline alone (dialogsReadAsTheyShow).
void tst_DialogAccessibility::productNameTitlesEveryDialog()
{
    QFETCH(QString, view);
    QFETCH(QString, headline);
    // The directory must outlive every check, since the view loads the icon from that path.
    QTemporaryDir dir;
    QImage icon(48, 48, QImage::Format_ARGB32);
    icon.fill(Qt::darkCyan);
    const QString iconPath = dir.filePath(QStringLiteral("acme.png"));
    QVERIFY(icon.save(iconPath));
    GlobalStyle *style = GlobalStyle::getInstance();
    // Applied to the shared style singleton, so every dialog built afterwards shows the name and
    // icon.
    style->applyStyle({ { GlobalStyle::productNameKey, QStringLiteral("Acme Notes") },
                        { GlobalStyle::productIconKey, iconPath } });
    // The guard runs on every exit, including the early return of a failed QVERIFY, so the empty
    // values switch name and icon off for the next row and test.
    const auto restore = qScopeGuard([style] {
        style->applyStyle({ { GlobalStyle::productNameKey, QString() },
                            { GlobalStyle::productIconKey, QString() } });
    });

    auto dialog = makeDialog(view);
    if (auto *box = qobject_cast<MessageTipBox *>(dialog.get()))
        box->setContextText(headline);
    dialog->show();

    // An en dash with a space on each side separates the headline from the product name.
    const QString title = headline + QStringLiteral(" – Acme Notes");
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(QAccessible::queryAccessibleInterface(dialog.get())->text(QAccessible::Name), title);
    const Items read = items(dialog.get());
    QVERIFY(!read.isEmpty());
    // The product name is read first, before the headline.
    QCOMPARE(read.first(), std::make_pair(QAccessible::StaticText, QStringLiteral("Acme Notes")));

    QQuickItem *name = viewItem(dialog.get(), QStringLiteral("productName"));
    QQuickItem *image = viewItem(dialog.get(), QStringLiteral("productIcon"));
    QVERIFY(name && image);
    QVERIFY(name->isVisible() && image->isVisible());
    QCOMPARE(QQmlProperty::read(image, QStringLiteral("status")).toInt(), 1); // Image.Ready
    // Both sit in the title strip, the icon left of the name.
    const QPointF namePos = viewPosition(dialog.get(), QStringLiteral("productName"));
    const QPointF iconPos = viewPosition(dialog.get(), QStringLiteral("productIcon"));
    // The icon's right edge must not pass the name's left edge.
    QVERIFY(iconPos.x() + image->width() <= namePos.x());
    // The name must lie wholly within the top 30 px of the view, the height the test takes for the
    // title strip.
    QVERIFY(namePos.y() >= 0 && namePos.y() + name->height() <= 30);
}

QTEST_MAIN(tst_DialogAccessibility)
#include "tst_dialogaccessibility.moc"
