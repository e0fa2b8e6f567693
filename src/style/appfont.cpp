/*
 * Builds the default font and registers Noto families as substitutes for when the named family is
 * missing.
 */
#include "style/appfont.h"

#include <QStringList>

QFont applicationFont()
{
    const QString family = QStringLiteral("Microsoft YaHei");
    QFont::insertSubstitutions(family,
                               { QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK SC") });
    return QFont(family, 12, QFont::Normal, false);
}
