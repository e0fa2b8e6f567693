#pragma once

#include <QByteArray>
#include <QString>

// Log lines carry at most the first few KiB of a server answer or a release note: an answer of
// hundreds of MiB must not become a log of hundreds of MiB.
constexpr qsizetype LogExcerptLimit = 4 * 1024;

// The first limit bytes of bytes (decoded as UTF-8), followed by how many bytes were left out.
QString logExcerpt(const QByteArray &bytes, qsizetype limit = LogExcerptLimit);

// The first limit characters of text, followed by how many characters were left out.
QString logExcerpt(const QString &text, qsizetype limit = LogExcerptLimit);
