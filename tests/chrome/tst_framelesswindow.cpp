/*
 * Drives a FramelessWindow with synthetic mouse events sent straight to the widget, and checks how
 * it reads the pointer: which drag direction and cursor each spot of the frame gives, how drags on
 * edges, corners and the title change its geometry, and how maximising, a live dialog and closing
 * change that. Before each test, init builds a fresh 600 by 400 window at (100, 100) with a 300 by
 * 200 minimum, and cleanup destroys it after. The helpers take global positions and map them into
 * window coordinates, so points can come straight from frame() and titleCentre(), which are global
 * too.
 */
#include "chrome/framelesswindow.h"
#include "chrome/traywidget.h"
#include "qmlui/loadingbox.h"

#include <QLabel>
#include <QtTest>

namespace {

void sendMouse(QWidget &window, QEvent::Type type, const QPoint &globalPos,
               Qt::MouseButton button = Qt::NoButton)
{
    // A release reports no buttons held, since its button has just gone up. A press or move
    // reports the given button as held, so hover, which passes NoButton, sends moves with nothing
    // held.
    const Qt::MouseButtons held
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // The local position is computed from the window's current place on screen, so it stays right
    // after an earlier event has moved or resized the window.
    QMouseEvent event(type, window.mapFromGlobal(globalPos), globalPos, button, held,
                      Qt::NoModifier);
    // sendEvent delivers synchronously, so the window's state can be checked on the next line
    // without spinning the event loop.
    QApplication::sendEvent(&window, &event);
}

void hover(QWidget &window, const QPoint &globalPos)
{
    sendMouse(window, QEvent::MouseMove, globalPos);
}

void drag(QWidget &window, const QPoint &from, const QPoint &to)
{
    // The press then arrives after a plain move at the start point, as with a real pointer.
    hover(window, from);
    sendMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(window, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, to, Qt::LeftButton);
}

QRect globalRect(const QWidget *widget)
{
    // Right and bottom of a QRect built from a point and a size are the last pixels inside, which
    // the hit and grip points below rely on.
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

class tst_FramelessWindow : public QObject
{
    Q_OBJECT

private:
    // Replaced in init before every test function and data row, so no hover or geometry state
    // carries over.
    std::unique_ptr<FramelessWindow> window;

    // The hit tests and grips below are measured from this inner frame's edges, not from the outer
    // window geometry.
    QRect frame() const { return globalRect(window->findChild<QWidget *>("windowFrame")); }
    QPoint titleCentre() const
    {
        return globalRect(window->findChild<QLabel *>("titleText")).center();
    }

private slots:
    // Test mode points QStandardPaths at test folders, so anything the window stores stays out of
    // the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        window = std::make_unique<FramelessWindow>();
        window->setMinimumSize(300, 200);
        window->setGeometry(100, 100, 600, 400);
        window->show();
        // Waiting for exposure settles the window on screen before any test maps points through
        // it.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() { window.reset(); }

    void buildsItsTitleBar()
    {
        QCOMPARE(window->findChild<QLabel *>("titleText")->text(),
                 QStringLiteral("Vantor toolkit"));
        // The text goes to the label while the real window title stays empty, both before and
        // after setWindowTitle.
        QVERIFY(window->windowTitle().isEmpty());
        QVERIFY(window->findChild<QWidget *>("restoreButton")->isHidden());
        QVERIFY(!window->findChild<QWidget *>("maximizeButton")->isHidden());
        // The tray icon stays hidden while the window is shown.
        QVERIFY(!window->trayWidget()->isVisible());

        window->setWindowTitle("Tools");
        QCOMPARE(window->findChild<QLabel *>("titleText")->text(), QStringLiteral("Tools"));
        QVERIFY(window->windowTitle().isEmpty());
    }

    void hitTest_data()
    {
        // cornerOffset picks the corner, 0 for left or top and 1 for right or bottom on each axis;
        // inward is the unit step from that corner into the frame.
        QTest::addColumn<QPoint>("cornerOffset");
        QTest::addColumn<QPoint>("inward");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("cursor");
        // Each corner is tried at the corner itself and at the inner edge of the 5-pixel band.
        QTest::newRow("top-left") << QPoint(0, 0) << QPoint(1, 1) << int(FramelessWindow::TopLeft)
                                  << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom-right")
            << QPoint(1, 1) << QPoint(-1, -1) << int(FramelessWindow::BottomRight)
            << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom-left")
            << QPoint(0, 1) << QPoint(1, -1) << int(FramelessWindow::BottomLeft)
            << int(Qt::SizeBDiagCursor);
        QTest::newRow("top-right") << QPoint(1, 0) << QPoint(-1, 1)
                                   << int(FramelessWindow::TopRight) << int(Qt::SizeBDiagCursor);
    }

    void hitTest()
    {
        QFETCH(QPoint, cornerOffset);
        QFETCH(QPoint, inward);
        QFETCH(int, direction);
        QFETCH(int, cursor);

        const QRect f = frame();
        // For bottom-right, corner is (f.right(), f.bottom()), the last pixel inside, and inward
        // (-1, -1) steps up and left into the frame.
        const QPoint corner(cornerOffset.x() ? f.right() : f.left(),
                            cornerOffset.y() ? f.bottom() : f.top());
        // Both the corner pixel and the pixel five steps in must count as the corner, e.g.
        // top-left at (f.left() + 5, f.top() + 5).
        for (const QPoint &point : { corner, corner + inward * 5 }) {
            // Hovering the title first sets the direction to Move, so a value left from the
            // previous point cannot pass the check.
            hover(*window, titleCentre());
            hover(*window, point);
            QCOMPARE(int(window->dragDirection()), direction);
            QCOMPARE(int(window->cursor().shape()), cursor);
        }

        // Six steps in lies past the band, so the direction falls to None with the arrow cursor,
        // right after a hover that gave a corner.
        hover(*window, corner + inward * 6);
        QCOMPARE(window->dragDirection(), FramelessWindow::None);
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
    }

    void edgesAndTitle_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("cursor");
        QTest::newRow("left edge")
            << "left" << int(FramelessWindow::Left) << int(Qt::SizeHorCursor);
        QTest::newRow("right edge")
            << "right" << int(FramelessWindow::Right) << int(Qt::SizeHorCursor);
        QTest::newRow("top edge") << "top" << int(FramelessWindow::Top) << int(Qt::SizeVerCursor);
        QTest::newRow("bottom edge")
            << "bottom" << int(FramelessWindow::Bottom) << int(Qt::SizeVerCursor);
        // Over the title text the direction is Move, yet the cursor stays the plain arrow.
        QTest::newRow("title text")
            << "title" << int(FramelessWindow::Move) << int(Qt::ArrowCursor);
        QTest::newRow("outside") << "outside" << int(FramelessWindow::None) << int(Qt::ArrowCursor);
    }

    void edgesAndTitle()
    {
        QFETCH(QString, where);
        QFETCH(int, direction);
        QFETCH(int, cursor);

        const QRect f = frame();
        // Edge points sit two pixels inside the frame at the middle of each side, inside the band
        // and away from the corners; outside is 40 pixels past the bottom-right corner on both
        // axes.
        const QHash<QString, QPoint> points = {
            { "left", { f.left() + 2, f.center().y() } },
            { "right", { f.right() - 2, f.center().y() } },
            { "top", { f.center().x(), f.top() + 2 } },
            { "bottom", { f.center().x(), f.bottom() - 2 } },
            { "title", titleCentre() },
            { "outside", f.bottomRight() + QPoint(40, 40) },
        };
        // Hovering the top-left corner first sets a corner direction, so each row has to change it
        // to pass.
        hover(*window, f.topLeft());
        hover(*window, points.value(where));
        QCOMPARE(int(window->dragDirection()), direction);
        QCOMPARE(int(window->cursor().shape()), cursor);
    }

    void resizing_data()
    {
        QTest::addColumn<QString>("edge");
        QTest::addColumn<QPoint>("shift");
        QTest::addColumn<QRect>("expected"); // relative change: left, top, right, bottom

        QTest::newRow("top edge up")
            << "top" << QPoint(0, -30) << QRect(QPoint(0, -30), QPoint(0, 0));
        // The top shift is 400 - 1 - 200 = 199 while the bottom stays, leaving a 201-pixel height
        // rather than the 200 minimum.
        QTest::newRow("top edge down stops at the minimum height")
            << "top" << QPoint(0, 1000) << QRect(QPoint(0, 400 - 1 - 200), QPoint(0, 0));
        // Likewise, the left shift is 600 - 1 - 300 = 299, leaving a width of 301.
        QTest::newRow("left edge right stops at the minimum width")
            << "left" << QPoint(1000, 0) << QRect(QPoint(600 - 1 - 300, 0), QPoint(0, 0));
        // The bottom and right edges count the size from the pointer, so they land one pixel short.
        QTest::newRow("bottom edge down")
            << "bottom" << QPoint(0, 25) << QRect(QPoint(0, 0), QPoint(0, 24));
        // The pointer moves 40 to the left, but the right edge moves 41; the bottom row moves 24
        // for a 25-pixel drag.
        QTest::newRow("right edge left")
            << "right" << QPoint(-40, 0) << QRect(QPoint(0, 0), QPoint(-41, 0));
        // The corner moves left and top by the full shift, as the top edge alone does, while right
        // and bottom stay put.
        QTest::newRow("top-left corner out")
            << "top-left" << QPoint(-20, -10) << QRect(QPoint(-20, -10), QPoint(0, 0));
    }

    void resizing()
    {
        QFETCH(QString, edge);
        QFETCH(QPoint, shift);
        QFETCH(QRect, expected);

        // The normal look, whose 15-pixel margin the resize arithmetic assumes, follows a state
        // change.
        window->showMaximized();
        QTRY_VERIFY(window->isMaximized());
        window->showNormal();
        // The geometry is set again after showNormal and awaited, so before matches the 600 by 400
        // the rows count from.
        window->setGeometry(100, 100, 600, 400);
        QTRY_COMPARE(window->geometry(), QRect(100, 100, 600, 400));
        // Waits until the frame sits 15 pixels in from the window's corner.
        QTRY_COMPARE(frame().topLeft() - window->mapToGlobal(QPoint(0, 0)), QPoint(15, 15));

        const QRect f = frame();
        // Grips are the outermost frame pixels at the middle of each side, or the frame's top-left
        // for the corner.
        const QHash<QString, QPoint> grips = {
            { "top", { f.center().x(), f.top() } },
            { "left", { f.left(), f.center().y() } },
            { "bottom", { f.center().x(), f.bottom() } },
            { "right", { f.right(), f.center().y() } },
            { "top-left", f.topLeft() },
        };
        const QRect before = window->geometry();
        drag(*window, grips.value(edge), grips.value(edge) + shift);
        const QRect after = window->geometry();
        // Each side is compared on its own, so a move shows up as a shift on all four sides and a
        // top-edge resize as a change to top alone.
        QCOMPARE(after.left() - before.left(), expected.left());
        QCOMPARE(after.top() - before.top(), expected.top());
        QCOMPARE(after.right() - before.right(), expected.right());
        QCOMPARE(after.bottom() - before.bottom(), expected.bottom());
    }

    void titleDragMovesTheWindow()
    {
        const QPoint before = window->pos();
        drag(*window, titleCentre(), titleCentre() + QPoint(40, 30));
        // QTRY_COMPARE keeps polling, so a move that the window system applies later still passes.
        QTRY_COMPARE(window->pos(), before + QPoint(40, 30));
    }

    void maximisedWindowIgnoresDrags()
    {
        window->showMaximized();
        QTRY_VERIFY(window->isMaximized());
        const QRect before = window->geometry();
        // Kept so the checks can show that the drags left the direction alone, not just the
        // geometry.
        const FramelessWindow::DragDirection direction = window->dragDirection();

        // One drag from the corner and one from the title; neither may resize or move the
        // maximised window.
        drag(*window, frame().topLeft(), frame().topLeft() + QPoint(50, 50));
        drag(*window, titleCentre(), titleCentre() + QPoint(50, 50));
        QCOMPARE(window->geometry(), before);
        QCOMPARE(window->dragDirection(), direction);
    }

    void noEdgeReactionWhileADialogExists()
    {
        hover(*window, titleCentre());
        {
            // Only constructing a LoadingBox, never shown, is enough: the corner hover keeps the
            // Move from the title hover with the arrow cursor, and a title drag leaves the
            // geometry alone.
            LoadingBox hiddenDialog(nullptr);
            hover(*window, frame().topLeft());
            QCOMPARE(window->dragDirection(), FramelessWindow::Move);
            QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);

            const QRect before = window->geometry();
            drag(*window, titleCentre(), titleCentre() + QPoint(40, 30));
            QCOMPARE(window->geometry(), before);
        }
        // Once the box is destroyed at the end of its scope, the corner gives TopLeft again.
        hover(*window, frame().topLeft());
        QCOMPARE(window->dragDirection(), FramelessWindow::TopLeft);
    }

    void doubleClickOnTitleTogglesMaximised()
    {
        const QPoint title = titleCentre();
        // A double click on the title maximises the window and swaps which of restore and maximise
        // is hidden.
        sendMouse(*window, QEvent::MouseButtonDblClick, title, Qt::LeftButton);
        QTRY_VERIFY(window->isMaximized());
        QVERIFY(!window->findChild<QWidget *>("restoreButton")->isHidden());
        QVERIFY(window->findChild<QWidget *>("maximizeButton")->isHidden());

        // The title centre is read again, since maximising changes where the label sits.
        sendMouse(*window, QEvent::MouseButtonDblClick, titleCentre(), Qt::LeftButton);
        QTRY_VERIFY(!window->isMaximized());
        QVERIFY(window->findChild<QWidget *>("restoreButton")->isHidden());
    }

    void closingHidesToTheTray()
    {
        // QPointer goes null if the window is deleted, so this shows that close() was refused and
        // the object survives.
        QPointer<FramelessWindow> alive(window.get());
        QVERIFY(!window->close());
        QVERIFY(alive);
        QVERIFY(!window->isVisible());
        QVERIFY(window->trayWidget()->isVisible());

        // showHome undoes the close: the window shows again and the icon hides.
        window->trayWidget()->showHome();
        QVERIFY(window->isVisible());
        QVERIFY(!window->trayWidget()->isVisible());
    }
};

QTEST_MAIN(tst_FramelessWindow)
#include "tst_framelesswindow.moc"
