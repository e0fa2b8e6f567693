#include "chrome/framelesswindow.h"
#include "chrome/traywidget.h"

#include <QMenu>
#include <QProcess>
#include <QtTest>

// Real clicks on a real tray icon: run through with-tray.sh, which provides an X server and a tray.
class tst_TrayClicks : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FramelessWindow> window;

    static void click(const QPoint &at, int button, int count)
    {
        const QStringList args = { "mousemove",
                                   QString::number(at.x()),
                                   QString::number(at.y()),
                                   "click",
                                   "--repeat",
                                   QString::number(count),
                                   "--delay",
                                   "40",
                                   QString::number(button) };
        QCOMPARE(QProcess::execute("xdotool", args), 0);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server with a system tray (run through with-tray.sh)");
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    }

    void init()
    {
        // One window for all rows: a new tray icon each row would be re-embedded by the tray, and
        // a click could land while the tray is still moving icons about.
        if (!window) {
            window = std::make_unique<FramelessWindow>();
            window->resize(400, 300);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        }
        window->close();
        QVERIFY(!window->isVisible());
        // The tray sits at the screen's top-right corner; the icon reports its place once embedded.
        QTRY_VERIFY(window->trayWidget()->geometry().x() > 0);
    }

    void cleanup()
    {
        if (QMenu *menu = window->trayWidget()->contextMenu())
            menu->hide();
    }

    void cleanupTestCase() { window.reset(); }

    void onlyDoubleClickShowsTheWindow_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("shows");
        QTest::newRow("single click") << 1 << 1 << int(QSystemTrayIcon::Trigger) << false;
        QTest::newRow("context click") << 3 << 1 << int(QSystemTrayIcon::Context) << false;
        QTest::newRow("double click") << 1 << 2 << int(QSystemTrayIcon::DoubleClick) << true;
    }

    void onlyDoubleClickShowsTheWindow()
    {
        QFETCH(int, button);
        QFETCH(int, count);
        QFETCH(int, reason);
        QFETCH(bool, shows);

        TrayWidget *tray = window->trayWidget();
        QSignalSpy activated(tray, &QSystemTrayIcon::activated);
        click(tray->geometry().center(), button, count);
        QTRY_VERIFY(activated.contains(
            QVariantList { QVariant::fromValue(QSystemTrayIcon::ActivationReason(reason)) }));
        QCOMPARE(window->isVisible(), shows);
        QCOMPARE(tray->isVisible(), !shows);
        if (reason == QSystemTrayIcon::Context)
            QTRY_VERIFY(tray->contextMenu()->isVisible());
    }
};

QTEST_MAIN(tst_TrayClicks)
#include "tst_trayclicks.moc"
