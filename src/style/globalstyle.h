#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QVariantMap>

// Process-wide dictionary of appearance values; the host fills it, the QML views read it.
class GlobalStyle : public QObject
{
    Q_OBJECT

public:
    static GlobalStyle *getInstance();

    Q_INVOKABLE QColor getColor(const QString &name, const QColor &color = QColor()) const;
    Q_INVOKABLE void setColor(const QString &name, const QColor &color);
    Q_INVOKABLE int getFontSize(const QString &name, int val = 0) const;
    Q_INVOKABLE void setFontSize(const QString &name, int val);
    Q_INVOKABLE QString getImgPath(const QString &name, const QString &path = QString()) const;
    Q_INVOKABLE void setImgPath(const QString &name, const QString &path);
    Q_INVOKABLE QVariant getVariant(const QString &name, const QVariant &var) const;
    Q_INVOKABLE void setVariant(const QString &name, const QVariant &var);

    // Stores every entry of a host style and derives the three gradient keys of each colour key,
    // and the address of the product icon.
    void applyStyle(const QVariantMap &style);

    // The product's name and icon file beside it in the dialogs' title strips (style keys); the
    // views read the icon from productIconUrlKey, empty when there is none to show.
    static const QString productNameKey;
    static const QString productIconKey;
    static const QString productIconUrlKey;
    QVariantMap variants() const { return m_variants; }

    bool graphicsApiOpenGL() const { return m_graphicsApiOpenGL; }
    void setGraphicsApiOpenGL(bool enabled) { m_graphicsApiOpenGL = enabled; }

private:
    GlobalStyle() = default;

    static QString productIconUrl(const QString &icon);

    QHash<QString, QColor> m_colors;
    QHash<QString, int> m_fontSizes;
    QHash<QString, QString> m_imgPaths;
    QVariantMap m_variants;
    bool m_graphicsApiOpenGL = false;
};
