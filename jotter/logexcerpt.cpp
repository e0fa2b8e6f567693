/*
 * Shortens bytes or text to a limit for logging and says how much was cut; input at or under the
 * limit comes back whole.
 */
#include "logexcerpt.h"

QString logExcerpt(const QByteArray &bytes, qsizetype limit)
{
    if (bytes.size() <= limit)
        return QString::fromUtf8(bytes);
    return QString::fromUtf8(bytes.left(limit))
        + QStringLiteral(" [… %1 more bytes not logged]").arg(bytes.size() - limit);
}

QString logExcerpt(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    return text.left(limit)
        + QStringLiteral(" [… %1 more characters not logged]").arg(text.size() - limit);
}
