#include "dialogfixture.h"

#include <QMouseEvent>
#include <QProcess>
#include <QtTest>

using namespace DialogFixture;

namespace {

// Counts the mouse releases the application is given, per button: once a release has been
// handled, every pointer event sent before it has been handled too.
class ReleaseCounter : public QObject
{
public:
    QHash<int, int> releases;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType())
            ++releases[static_cast<QMouseEvent *>(event)->button()];
        return QObject::eventFilter(watched, event);
    }
};

QStringList drag(const QPoint &from, const QPoint &to, int button)
{
    const QString name = QString::number(button);
    return { "mousemove", QString::number(from.x()), QString::number(from.y()),
             "mousedown", name,
             "mousemove", QString::number(to.x()), QString::number(to.y()),
             "mouseup", name };
}

} // namespace

// Real pointer drags on a dialog in an X server (run through with-tray.sh): only the left button
// drags, and a drag ends with its release even though the dialog's view keeps that release.
class tst_DialogDrag : public QObject
{
    Q_OBJECT

private:
    static void xdotool(const QStringList &args)
    {
        QProcess process;
        process.start("xdotool", args);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);
    }

private slots:
    void initTestCase()
    {
        registerTypes();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run through with-tray.sh)");
    }

    void onlyTheLeftButtonDrags_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("right button after a left drag") << 3;
        QTest::newRow("middle button after a left drag") << 2;
    }

    void onlyTheLeftButtonDrags()
    {
        QFETCH(int, button);
        auto dialog = makeDialog(QStringLiteral("MessageBox"));
        dialog->move(200, 150);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTRY_COMPARE(dialog->pos(), QPoint(200, 150));
        ReleaseCounter counter;
        qApp->installEventFilter(&counter);

        // The title strip, 100 px in and 15 px down the view inside the shadow band.
        const QPoint grip = dialog->pos() + QPoint(5 + 100, 5 + 15);
        xdotool(drag(grip, grip + QPoint(150, 60), 1));
        QTRY_COMPARE(counter.releases.value(Qt::LeftButton), 1);
        QCOMPARE(dialog->pos(), QPoint(350, 210));

        const QPoint grip2 = grip + QPoint(150, 60);
        xdotool(drag(grip2, grip2 + QPoint(200, 100), button));
        const Qt::MouseButton other = button == 3 ? Qt::RightButton : Qt::MiddleButton;
        QTRY_COMPARE(counter.releases.value(other), 1);
        QCOMPARE(dialog->pos(), QPoint(350, 210));

        // And the left button still drags afterwards.
        xdotool(drag(grip2, grip2 + QPoint(-50, 40), 1));
        QTRY_COMPARE(counter.releases.value(Qt::LeftButton), 2);
        QCOMPARE(dialog->pos(), QPoint(300, 250));
        qApp->removeEventFilter(&counter);
    }
};

QTEST_MAIN(tst_DialogDrag)
#include "tst_dialogdrag.moc"
