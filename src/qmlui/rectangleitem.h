/*
 * Declares a Qt Quick item that paints itself with QPainter and exposes its look to QML as eight
 * properties: a source text, a fill colour, a border width and colour, a corner radius, two
 * gradient colours and a gradient type. Each property pairs an inline getter on its m_ field with
 * a setter defined elsewhere and a change signal, so QML bindings can read it, write it and follow
 * its changes. paint then draws the item from those fields.
 */
#pragma once

#include <QQuickPaintedItem>

// A button-sized rounded rectangle with an outline and a plain or two-colour gradient fill.
// Colours are colour names as text, so style values pass through unchanged.
class RectangleItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderWidthChanged)
    Q_PROPERTY(QString borderColor READ borderColor WRITE setBorderColor NOTIFY borderColorChanged)
    Q_PROPERTY(int radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QString color1 READ color1 WRITE setColor1 NOTIFY color1Changed)
    Q_PROPERTY(QString color2 READ color2 WRITE setColor2 NOTIFY color2Changed)
    Q_PROPERTY(
        QString gradientType READ gradientType WRITE setGradientType NOTIFY gradientTypeChanged)

public:
    explicit RectangleItem(QQuickItem *parent = nullptr);

    // Makes the type available as "RectangleItem" in the module "RectangleItem" 1.0.
    static void registerType();

    QString source() const { return m_source; }
    void setSource(const QString &source);
    QString color() const { return m_color; }
    void setColor(const QString &color);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(const int &borderWidth);
    QString borderColor() const { return m_borderColor; }
    void setBorderColor(const QString &borderColor);
    int radius() const { return m_radius; }
    void setRadius(const int &radius);
    QString color1() const { return m_color1; }
    void setColor1(const QString &color1);
    QString color2() const { return m_color2; }
    void setColor2(const QString &color2);
    QString gradientType() const { return m_gradientType; }
    void setGradientType(const QString &gradientType);

    // Overrides QQuickPaintedItem's drawing hook, which Qt Quick calls with a painter on the
    // item's own image whenever the item is to be redrawn.
    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void colorChanged();
    void borderWidthChanged();
    void borderColorChanged();
    void radiusChanged();
    void color1Changed();
    void color2Changed();
    void gradientTypeChanged();

private:
    QString m_source;
    // Every colour field starts as the colour name "transparent", the border width at 1 and the
    // radius at 0, so an item whose properties QML never sets still has values that paint can
    // read.
    QString m_color = QStringLiteral("transparent");
    int m_borderWidth = 1;
    QString m_borderColor = QStringLiteral("transparent");
    int m_radius = 0;
    QString m_color1 = QStringLiteral("transparent");
    QString m_color2 = QStringLiteral("transparent");
    QString m_gradientType = QStringLiteral("vertical");
};
