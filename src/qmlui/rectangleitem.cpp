/*
 * A painted QML item, registered as RectangleItem 1.0, that draws a rounded rectangle with a
 * border. Its fill is either a two-colour vertical or horizontal gradient or the plain color.
 * Colours are strings handed to QColor, and every setter except setSource requests a repaint. The
 * shape is always 120 by 30 at the top-left, whatever the item's size.
 */
#include "qmlui/rectangleitem.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QQmlEngine>

RectangleItem::RectangleItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

void RectangleItem::registerType()
{
    qmlRegisterType<RectangleItem>("RectangleItem", 1, 0, "RectangleItem");
}

// Setters signal even an unchanged value, and repaint so hover and colour changes show at once.
void RectangleItem::setSource(const QString &source)
{
    // source is stored and signalled but paint never reads it, so no update() follows here.
    m_source = source;
    emit sourceChanged();
}

void RectangleItem::setColor(const QString &color)
{
    m_color = color;
    emit colorChanged();
    update();
}

void RectangleItem::setBorderWidth(const int &borderWidth)
{
    m_borderWidth = borderWidth;
    emit borderWidthChanged();
    update();
}

void RectangleItem::setBorderColor(const QString &borderColor)
{
    m_borderColor = borderColor;
    emit borderColorChanged();
    update();
}

void RectangleItem::setRadius(const int &radius)
{
    m_radius = radius;
    emit radiusChanged();
    update();
}

void RectangleItem::setColor1(const QString &color1)
{
    m_color1 = color1;
    emit color1Changed();
    update();
}

void RectangleItem::setColor2(const QString &color2)
{
    m_color2 = color2;
    emit color2Changed();
    update();
}

void RectangleItem::setGradientType(const QString &gradientType)
{
    m_gradientType = gradientType;
    emit gradientTypeChanged();
    update();
}

void RectangleItem::paint(QPainter *painter)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The start and end points matter only when a gradient type is set. For the plain colour both
    // stops are the same colour, so the fill is uniform.
    QLinearGradient gradient(0, 0, 120, 30);
    if (m_gradientType == QLatin1String("vertical")) {
        // A vertical gradient ends at the item's height and a horizontal one at its width, so the
        // gradient spans the item and not just the 120 by 30 shape.
        gradient.setFinalStop(0, height());
        gradient.setColorAt(0.0, QColor(m_color1));
        gradient.setColorAt(1.0, QColor(m_color2));
    } else if (m_gradientType == QLatin1String("horizontal")) {
        gradient.setFinalStop(width(), 0);
        gradient.setColorAt(0.0, QColor(m_color1));
        gradient.setColorAt(1.0, QColor(m_color2));
    } else {
        gradient.setColorAt(0.0, QColor(m_color));
        gradient.setColorAt(1.0, QColor(m_color));
    }

    painter->setPen(QPen(QBrush(QColor(m_borderColor)), m_borderWidth, Qt::SolidLine, Qt::RoundCap,
                         Qt::RoundJoin));
    painter->setBrush(gradient);

    // Always the button-sized shape at the top-left; a non-zero pen is inset half a pixel.
    const QRectF shape = m_borderWidth == 0 ? QRectF(0, 0, 120, 30) : QRectF(0.5, 0.5, 119, 29);
    // The radius is in pixels (Qt::AbsoluteSize), so a radius of 15 on the 30-pixel-high shape
    // gives fully rounded ends.
    painter->drawRoundedRect(shape, m_radius, m_radius, Qt::AbsoluteSize);

    painter->restore();
}
