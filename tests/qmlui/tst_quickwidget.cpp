/*
 * Checks that QmlWidgetCreator builds a QuickWidget as a frameless, transparent child of the given
 * parent, and that the QML context objects are set before the scene loads. initTestCase must run
 * first: it writes a probe scene into a temporary folder, and every test loads that scene through
 * m_probeUrl. The probe's first bindings record what the context held during loading. The freeze
 * tests disable the shown widget and compare grabbed pixels. Disabling shows the last rendered
 * frame and holds back resizes until the widget is enabled again.
 */
#include "style/globalstyle.h"
#include "qmlui/qmleventmanager.h"
#include "qmlui/qmlwidgetcreator.h"
#include "qmlui/quickwidget.h"

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Records in its first bindings what the context held while the view loaded.
const char probeQml[] = R"(import QtQuick
Rectangle {
    property bool sawStandardObjects: quickWidget !== null && eventManager !== null
                                      && globalStyle !== null
    property bool rootWasNull: quickRoot === null
    property var managerAtLoad: eventManager
    anchors.fill: quickRoot
    width: 100
    height: 50
    color: "red"
}
)";

} // namespace

class tst_QuickWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void createdFramelessAndTransparent();
    void contextPropertiesSetBeforeLoading();
    void callerObjects();
    void freezeShowsLastFrameUntilThawed();
    void thawAppliesLastResize();

private:
    QuickWidget *shownProbe(QWidget *parent);

    // Owns the folder that holds Probe.qml, and the folder is deleted with it, so it must live as
    // long as the test object.
    QTemporaryDir m_dir;
    QString m_probeUrl;
};

void tst_QuickWidget::initTestCase()
{
    // Test mode points QStandardPaths at test locations, so nothing the widget writes there
    // reaches the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    QFile file(m_dir.filePath(QStringLiteral("Probe.qml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(probeQml);
    file.close();
    // Stored as a file URL string because createQmlWidget takes the source as text.
    m_probeUrl = QUrl::fromLocalFile(file.fileName()).toString();
}

// Both widgets get 100x50 and the parent is shown, so the child renders a real frame that grab()
// can read; the freeze tests use this 100x50 as the scene size before any resize.
QuickWidget *tst_QuickWidget::shownProbe(QWidget *parent)
{
    QuickWidget *widget = QmlWidgetCreator::createQmlWidget(m_probeUrl, parent);
    widget->resize(100, 50);
    parent->resize(100, 50);
    parent->show();
    return widget;
}

void tst_QuickWidget::createdFramelessAndTransparent()
{
    QWidget parent;
    QuickWidget *widget = QmlWidgetCreator::createQmlWidget(m_probeUrl, &parent);

    QCOMPARE(widget->parentWidget(), &parent);
    QVERIFY(widget->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!widget->isWindow());
    QVERIFY(widget->testAttribute(Qt::WA_AlwaysStackOnTop));
    QCOMPARE(widget->resizeMode(), QQuickWidget::SizeRootObjectToView);
    // A transparent clear colour lets the parent show through wherever the QML draws nothing.
    QCOMPARE(widget->quickWindow()->color(), QColor(Qt::transparent));
    QCOMPARE(widget->status(), QQuickWidget::Ready);
    QVERIFY(widget->engine()->imageProvider(QStringLiteral("tessel")));
}

void tst_QuickWidget::contextPropertiesSetBeforeLoading()
{
    QWidget parent;
    QuickWidget *widget = QmlWidgetCreator::createQmlWidget(m_probeUrl, &parent);
    QQuickItem *root = widget->rootObject();
    QVERIFY(root);

    QVERIFY(root->property("sawStandardObjects").toBool());
    // The probe's root is anchored to quickRoot, so this expects quickRoot to be set only after
    // loading, while the other objects already exist.
    QVERIFY(root->property("rootWasNull").toBool());
    // The manager the test looks up for this widget must be the one the scene saw while loading,
    // and the widget must be its parent.
    QmlEventManager *manager = QmlEventManager::getInstance(widget);
    QCOMPARE(manager->parent(), widget);
    QCOMPARE(root->property("managerAtLoad").value<QObject *>(), manager);

    QQmlContext *context = widget->rootContext();
    QCOMPARE(context->contextProperty(QStringLiteral("quickWidget")).value<QObject *>(), widget);
    QCOMPARE(context->contextProperty(QStringLiteral("globalStyle")).value<QObject *>(),
             GlobalStyle::getInstance());
}

void tst_QuickWidget::callerObjects()
{
    QObject extra;
    QObject replacement;
    // One entry is null and one reuses a standard name, covering both edge cases in a single load.
    const QHash<QString, QObject *> objects {
        { QStringLiteral("extra"), &extra },
        { QStringLiteral("nothing"), nullptr },
        { QStringLiteral("eventManager"), &replacement },
    };
    QWidget parent;
    QuickWidget *widget = QmlWidgetCreator::createQmlWidget(m_probeUrl, objects, &parent);
    QQmlContext *context = widget->rootContext();

    QCOMPARE(context->contextProperty(QStringLiteral("extra")).value<QObject *>(), &extra);
    // A null entry is skipped entirely, so the name is not defined in the context at all.
    QVERIFY(!context->contextProperty(QStringLiteral("nothing")).isValid());
    // Caller entries come after the standard ones, so a standard name is overridden.
    QCOMPARE(context->contextProperty(QStringLiteral("eventManager")).value<QObject *>(),
             &replacement);
    // The probe recorded the replacement during loading, which shows the caller's objects are set
    // before the scene is created, not afterwards.
    QCOMPARE(widget->rootObject()->property("managerAtLoad").value<QObject *>(), &replacement);
}

void tst_QuickWidget::freezeShowsLastFrameUntilThawed()
{
    QWidget parent;
    QuickWidget *widget = shownProbe(&parent);
    // Rendering is asynchronous, so the test polls until the first red frame appears.
    QTRY_COMPARE(widget->grab().toImage().pixelColor(50, 25), QColor(Qt::red));

    // Disabling freezes the widget: grab() returns the frame captured at that moment, not the live
    // scene.
    widget->setEnabled(false);
    QVERIFY(!widget->isEnabled());
    widget->rootObject()->setProperty("color", QColor(Qt::blue));
    // Already frozen: no second grab, the red frame stays.
    widget->setEnabled(false);
    QCOMPARE(widget->grab().toImage().pixelColor(50, 25), QColor(Qt::red));

    // Enabling thaws the widget and the live scene shows again; the blue set while frozen appears
    // once it renders.
    widget->setEnabled(true);
    QTRY_COMPARE(widget->grab().toImage().pixelColor(50, 25), QColor(Qt::blue));
    // A second enable on a thawed widget changes nothing visible.
    widget->setEnabled(true);
    QVERIFY(widget->isEnabled());
}

void tst_QuickWidget::thawAppliesLastResize()
{
    QWidget parent;
    QuickWidget *widget = shownProbe(&parent);
    QTRY_COMPARE(widget->grab().toImage().pixelColor(50, 25), QColor(Qt::red));

    widget->setEnabled(false);
    widget->resize(150, 80);
    // Two resizes while frozen; only the last one should count when the widget thaws.
    widget->resize(200, 60);
    // Frozen: the scene keeps its size and the still frame is stretched over the widget.
    QCOMPARE(widget->rootObject()->size(), QSizeF(100, 50));
    const QImage frozen = widget->grab().toImage();
    QCOMPARE(frozen.size(), QSize(200, 60));
    // Point (190,55) lies outside the original 100x50 scene, yet it is red, so the frozen image is
    // scaled to the widget's new size.
    QCOMPARE(frozen.pixelColor(190, 55), QColor(Qt::red));

    widget->setEnabled(true);
    // On thaw the root takes the last size, 200x60, not the earlier 150x80.
    QCOMPARE(widget->rootObject()->size(), QSizeF(200, 60));
}

QTEST_MAIN(tst_QuickWidget)
#include "tst_quickwidget.moc"
