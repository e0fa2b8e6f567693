#include "style/globalstyle.h"

#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <algorithm>
#include <iterator>

const QString GlobalStyle::productNameKey = QStringLiteral("产品名称");
const QString GlobalStyle::productIconKey = QStringLiteral("产品图标文件路径");
const QString GlobalStyle::productIconUrlKey = QStringLiteral("产品图标文件路径_url");

GlobalStyle *GlobalStyle::getInstance()
{
    // Never destroyed: dialogs that live until the process ends bind their colours to it, and
    // destroyed at exit it would turn null under every one of those bindings.
    static auto *instance = new GlobalStyle;
    return instance;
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
    if (style.contains(productIconKey))
        m_variants.insert(productIconUrlKey,
                          productIconUrl(style.value(productIconKey).toString()));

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

// Only a local image that can be read: the views never fetch an icon from the network, and an
// image they cannot load would only leave a warning and a gap.
QString GlobalStyle::productIconUrl(const QString &icon)
{
    if (icon.isEmpty())
        return QString();
    const QUrl url = QFileInfo(icon).isAbsolute() ? QUrl::fromLocalFile(icon) : QUrl(icon);
    QString file;
    if (url.isLocalFile())
        file = url.toLocalFile();
    else if (url.scheme() == QLatin1String("qrc"))
        file = QLatin1Char(':') + url.path();
    QImageReader reader(file);
    if (file.isEmpty() || !reader.canRead()) {
        qWarning().noquote() << QStringLiteral("The product icon \"%1\" is no local image that can "
                                               "be read (%2); the dialogs show none.")
                                    .arg(icon,
                                         file.isEmpty() ? QStringLiteral("not a file path")
                                                        : reader.errorString());
        return QString();
    }
    return url.toString();
}
