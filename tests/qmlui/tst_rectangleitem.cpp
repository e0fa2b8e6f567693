/*
 * Tests RectangleItem by calling paint() directly on a transparent offscreen image, without a
 * scene or window, and reading back pixels. The tests cover the defaults, how the gradient text
 * picks a fill, the size the shape is drawn at, the border outline at width zero, fully rounded
 * ends, and change signals from the setters. Pixel checks stay away from the outline or allow a
 * tolerance, because edges and gradients blend.
 */
#include "qmlui/rectangleitem.h"

#include <QPainter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace {

// The size is set before painting because paint() reads the item's size. The image starts fully
// transparent, so any pixel left untouched reads alpha 0.
QImage paintedImage(RectangleItem &item, const QSize &size = { 120, 30 })
{
    item.setSize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

} // namespace

class tst_RectangleItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void defaultsDrawNothing();
    void fill_data();
    void fill();
    void shapeStaysButtonSized();
    void zeroBorderStillOutlines();
    void fullyRoundedEnds();
    void settersSignalEvenUnchanged();
};

// A fresh item reports a vertical gradient and a one-pixel border, yet painting it leaves every
// pixel at alpha 0.
void tst_RectangleItem::defaultsDrawNothing()
{
    RectangleItem item;
    QCOMPARE(item.gradientType(), QStringLiteral("vertical"));
    QCOMPARE(item.borderWidth(), 1);
    const QImage image = paintedImage(item);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }
}

// Samples the fill away from the outline: top-left and bottom-right inner points.
void tst_RectangleItem::fill_data()
{
    QTest::addColumn<QString>("gradientType");
    QTest::addColumn<QColor>("topLeft");
    QTest::addColumn<QColor>("topRight");
    QTest::addColumn<QColor>("bottomRight");

    const QColor plain(0x12, 0x34, 0x56);
    QTest::newRow("vertical: color1 on top, color2 below")
        << "vertical" << QColor(Qt::red) << QColor(Qt::red) << QColor(Qt::blue);
    QTest::newRow("horizontal: color1 left, color2 right")
        << "horizontal" << QColor(Qt::red) << QColor(Qt::blue) << QColor(Qt::blue);
    // Only the exact lowercase names select a gradient; other text, including a different case or
    // empty text, fills with the plain color.
    QTest::newRow("capital V falls back to plain color") << "Vertical" << plain << plain << plain;
    QTest::newRow("empty text is plain color") << "" << plain << plain << plain;
}

void tst_RectangleItem::fill()
{
    QFETCH(QString, gradientType);
    QFETCH(QColor, topLeft);
    QFETCH(QColor, topRight);
    QFETCH(QColor, bottomRight);

    RectangleItem item;
    item.setColor(QStringLiteral("#123456"));
    item.setColor1(QStringLiteral("#FF0000"));
    item.setColor2(QStringLiteral("#0000FF"));
    item.setGradientType(gradientType);
    const QImage image = paintedImage(item);

    // Gradients blend toward the other colour, so each channel may differ by up to 39; alpha must
    // be 255 because the fill is opaque.
    const auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40
            && qAbs(a.blue() - b.blue()) < 40 && a.alpha() == 255;
    };
    QVERIFY(near(image.pixelColor(2, 2), topLeft));
    QVERIFY(near(image.pixelColor(117, 2), topRight));
    QVERIFY(near(image.pixelColor(117, 27), bottomRight));
}

void tst_RectangleItem::shapeStaysButtonSized()
{
    RectangleItem item;
    item.setColor(QStringLiteral("#80FF0000"));
    item.setGradientType(QString());
    // "#80FF0000" is ARGB notation, so alpha is 0x80 = 128. The item is sized 200x60, but only
    // (60,15) gets filled, not (150,15) or (60,45), so the shape does not grow to the item's size.
    const QImage image = paintedImage(item, { 200, 60 });

    QCOMPARE(image.pixelColor(60, 15).alpha(), 128);
    QCOMPARE(image.pixelColor(150, 15).alpha(), 0);
    QCOMPARE(image.pixelColor(60, 45).alpha(), 0);
}

void tst_RectangleItem::zeroBorderStillOutlines()
{
    RectangleItem item;
    // A width of 0 still draws a one-pixel cosmetic outline in the border colour.
    item.setBorderWidth(0);
    item.setBorderColor(QStringLiteral("#00FF00"));
    const QImage image = paintedImage(item);

    // A cosmetic pen: one pixel of outline, the inside stays empty.
    QCOMPARE(image.pixelColor(60, 0).green(), 255);
    QCOMPARE(image.pixelColor(60, 2).alpha(), 0);
}

void tst_RectangleItem::fullyRoundedEnds()
{
    RectangleItem item;
    item.setColor(QStringLiteral("#FFFFFF"));
    item.setGradientType(QStringLiteral("none"));
    // A radius of 15 on a height of 30 is half the height, so each end is a semicircle. (1,1) and
    // (118,28) lie outside the arcs, while (2,15) at mid-height lies inside the left end.
    item.setRadius(15);
    const QImage image = paintedImage(item);

    QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
    QCOMPARE(image.pixelColor(118, 28).alpha(), 0);
    QCOMPARE(image.pixelColor(60, 15).alpha(), 255);
    QCOMPARE(image.pixelColor(2, 15).alpha(), 255);
}

// Each setter emits its signal even when the new value equals the old one.
void tst_RectangleItem::settersSignalEvenUnchanged()
{
    RectangleItem item;
    QSignalSpy radius(&item, &RectangleItem::radiusChanged);
    QSignalSpy color(&item, &RectangleItem::colorChanged);
    QSignalSpy source(&item, &RectangleItem::sourceChanged);

    item.setRadius(item.radius());
    item.setColor(item.color());
    // The source text is stored as given, with no loading or check.
    item.setSource(QStringLiteral("qrc:/img/play.png"));

    QCOMPARE(radius.size(), 1);
    QCOMPARE(color.size(), 1);
    QCOMPARE(source.size(), 1);
    QCOMPARE(item.source(), QStringLiteral("qrc:/img/play.png"));
}

QTEST_MAIN(tst_RectangleItem)
#include "tst_rectangleitem.moc"
