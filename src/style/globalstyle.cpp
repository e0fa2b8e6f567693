#include "style/globalstyle.h"

#include <algorithm>
#include <iterator>

GlobalStyle *GlobalStyle::getInstance()
{
    static GlobalStyle instance;
    return &instance;
}

QColor GlobalStyle::getColor(const QString &name, const QColor &color) const
{
    return m_colors.value(name, color);
}

void GlobalStyle::setColor(const QString &name, const QColor &color)
{
    m_colors.insert(name, color);
}

int GlobalStyle::getFontSize(const QString &name, int val) const
{
    return m_fontSizes.value(name, val);
}

void GlobalStyle::setFontSize(const QString &name, int val)
{
    m_fontSizes.insert(name, val);
}

QString GlobalStyle::getImgPath(const QString &name, const QString &path) const
{
    return m_imgPaths.value(name, path);
}

void GlobalStyle::setImgPath(const QString &name, const QString &path)
{
    m_imgPaths.insert(name, path);
}

QVariant GlobalStyle::getVariant(const QString &name, const QVariant &var) const
{
    return m_variants.value(name, var);
}

void GlobalStyle::setVariant(const QString &name, const QVariant &var)
{
    m_variants.insert(name, var);
}

void GlobalStyle::applyStyle(const QVariantMap &style)
{
    for (auto it = style.cbegin(); it != style.cend(); ++it)
        m_variants.insert(it.key(), it.value());

    // A colour is one colour, or "colour1,colour2,orientation" for a gradient; the views read
    // the three derived keys either way.
    // Derived keys contain the colour word too; deriving from them again would multiply the
    // entries by four on every style command, until memory runs out.
    static const QLatin1String derivedSuffixes[]
        = { QLatin1String("_gradientColor1"), QLatin1String("_gradientColor2"),
            QLatin1String("_orientation") };
    QVariantMap derived;
    for (auto it = m_variants.cbegin(); it != m_variants.cend(); ++it) {
        if (!it.key().contains(QStringLiteral("颜色")))
            continue;
        if (std::any_of(std::begin(derivedSuffixes), std::end(derivedSuffixes),
                        [&it](QLatin1String suffix) { return it.key().endsWith(suffix); }))
            continue;
        const QString text = it.value().toString();
        const QStringList parts = text.split(QLatin1Char(','));
        const bool gradient = parts.size() == 3
            && (parts.at(2) == QLatin1String("vertical")
                || parts.at(2) == QLatin1String("horizontal"));
        derived.insert(it.key() + QLatin1String("_gradientColor1"), gradient ? parts.at(0) : text);
        derived.insert(it.key() + QLatin1String("_gradientColor2"), gradient ? parts.at(1) : text);
        derived.insert(it.key() + QLatin1String("_orientation"),
                       gradient ? parts.at(2) : QStringLiteral("vertical"));
    }
    for (auto it = derived.cbegin(); it != derived.cend(); ++it)
        m_variants.insert(it.key(), it.value());
}
