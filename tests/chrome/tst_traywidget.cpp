/*
 * Checks TrayWidget on its own: the layout and translated texts of its context menu, which
 * activation reasons bring back the window given as its parent, and that Quit ends the event loop.
 * Each test builds its own plain QWidget and tray. Activation is emitted directly instead of
 * clicked, and the visibility of the parent and the icon is read right after.
 */
#include "chrome/languagecatalogue.h"
#include "chrome/traywidget.h"

#include <QMenu>
#include <QTranslator>
#include <QWidgetAction>
#include <QtTest>

class tst_TrayWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void menuOrder()
    {
        QWidget window;
        TrayWidget tray(&window);
        // The icon is visible as soon as it is built, while the parent window has never been
        // shown.
        QVERIFY(tray.isVisible());

        const QList<QAction *> actions = tray.contextMenu()->actions();
        // Five entries: an untitled submenu whose only action is the same Home action that also
        // sits at the top level, then a separator, Quit and a widget action.
        QCOMPARE(actions.size(), 5);

        QMenu *subMenu = actions.at(0)->menu();
        QVERIFY(subMenu);
        QVERIFY(actions.at(0)->text().isEmpty());
        QCOMPARE(subMenu->actions(), QList<QAction *> { actions.at(1) });
        QCOMPARE(actions.at(1)->text(), QStringLiteral("Home"));
        QVERIFY(actions.at(2)->isSeparator());
        QCOMPARE(actions.at(3)->text(), QStringLiteral("Quit"));

        auto *entry = qobject_cast<QWidgetAction *>(actions.at(4));
        QVERIFY(entry);
        QVERIFY(entry->defaultWidget());
        const QSize entrySize = entry->defaultWidget()->minimumSizeHint();
        // The widget entry must ask for at least 100 by 25 pixels, so it cannot collapse in the
        // menu.
        QVERIFY(entrySize.width() >= 100 && entrySize.height() >= 25);
    }

    void menuTextsAreTranslated()
    {
        QTranslator translator;
        // Installed before the tray is built, and removed at the end so later tests see the
        // untranslated texts.
        QVERIFY(LanguageCatalogue::install(translator, "de"));
        QWidget window;
        TrayWidget tray(&window);
        const QList<QAction *> actions = tray.contextMenu()->actions();
        QCOMPARE(actions.at(1)->text(), QStringLiteral("Startseite"));
        QCOMPARE(actions.at(3)->text(), QStringLiteral("Beenden"));
        QCoreApplication::removeTranslator(&translator);
    }

    void onlyDoubleClickShowsTheWindow_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("shows");
        QTest::newRow("single click") << int(QSystemTrayIcon::Trigger) << false;
        QTest::newRow("context click") << int(QSystemTrayIcon::Context) << false;
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false;
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << true;
    }

    void onlyDoubleClickShowsTheWindow()
    {
        QFETCH(int, reason);
        QFETCH(bool, shows);

        QWidget window;
        TrayWidget tray(&window);
        // Emitting the signal by hand stands in for a click; only DoubleClick shows the parent and
        // hides the icon.
        emit tray.activated(QSystemTrayIcon::ActivationReason(reason));
        QCOMPARE(window.isVisible(), shows);
        QCOMPARE(tray.isVisible(), !shows);
    }

    void homeShowsTheWindow()
    {
        QWidget window;
        TrayWidget tray(&window);
        tray.contextMenu()->actions().at(1)->trigger();
        QVERIFY(window.isVisible());
        QVERIFY(!tray.isVisible());
    }

    void homeWithoutParentOnlyHidesTheIcon()
    {
        // With no parent, showHome has no window to show and still hides the icon.
        TrayWidget tray(nullptr);
        tray.showHome();
        QVERIFY(!tray.isVisible());
    }

    void quitEndsTheEventLoopWhileTheWindowIsHidden()
    {
        QWidget window;
        TrayWidget tray(&window);
        QAction *quit = tray.contextMenu()->actions().at(3);
        // The zero timer fires inside exec(), so Quit runs in the loop it must end; exec returning
        // 0 shows that Quit, not the safety net, ended it, and the window was never shown.
        QTimer::singleShot(0, quit, &QAction::trigger);
        // Only a safety net: a quit that never comes ends the loop with 1.
        QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(tst_TrayWidget)
#include "tst_traywidget.moc"
