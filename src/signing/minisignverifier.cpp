/*
 * Adapts MinisignCheck for Qt callers: each call converts QString and QByteArray to std::string,
 * delegates to the single MinisignCheck member, and converts the keys, reasons and results back.
 * Keys cross in both directions through qtKey and plainKey.
 */
#include "minisignverifier.h"

namespace {

MinisignVerifier::PublicKey qtKey(const MinisignCheck::PublicKey &key)
{
    // An invalid key comes back default-constructed, dropping its bytes and the line it came from.
    if (!key.isValid())
        return {};
    return { QByteArray::fromStdString(key.id), QByteArray::fromStdString(key.key),
             QString::fromStdString(key.text) };
}

void setError(QString *error, const std::string &text)
{
    if (error)
        *error = QString::fromStdString(text);
}

} // namespace

MinisignCheck::PublicKey MinisignVerifier::plainKey(const PublicKey &key)
{
    return { key.id.toStdString(), key.key.toStdString(), key.text.toStdString() };
}

MinisignVerifier::PublicKey MinisignVerifier::parsePublicKey(const QString &line, QString *error)
{
    std::string problem;
    const MinisignCheck::PublicKey key = MinisignCheck::parsePublicKey(line.toStdString(), &problem);
    // Copies the reason only for an invalid key; a valid key leaves *error untouched.
    if (!key.isValid())
        setError(error, problem);
    return qtKey(key);
}

QList<MinisignVerifier::PublicKey> MinisignVerifier::parsePublicKeys(const QStringList &lines,
                                                                     QStringList *errors)
{
    QList<PublicKey> keys;
    for (const QString &line : lines) {
        QString error;
        keys << parsePublicKey(line, &error);
        // Every line adds a key, valid or not, so keys keep the positions of their lines; only the
        // reasons go to errors.
        if (!error.isEmpty() && errors)
            *errors << error;
    }
    return keys;
}

QStringList MinisignVerifier::configuredKeys(const QString &configured)
{
    QStringList keys;
#ifdef UPDATER_BUILTIN_PUBLIC_KEY
    // A key built into the program comes first, and parseWithKeys takes the first key whose id
    // matches.
    keys << QStringLiteral(UPDATER_BUILTIN_PUBLIC_KEY).trimmed();
#endif
    // For example, " a, ,b " splits into " a", " " and "b " and yields "a" and "b": the blank
    // entry passes SkipEmptyParts but fails the trimmed check.
    for (const QString &key : configured.split(u',', Qt::SkipEmptyParts)) {
        if (!key.trimmed().isEmpty())
            keys << key.trimmed();
    }
    return keys;
}

QString MinisignVerifier::keyIdText(const QByteArray &id)
{
    return QString::fromStdString(MinisignCheck::keyIdText(id.toStdString()));
}

bool MinisignVerifier::parse(const QByteArray &signatureText, QString *error)
{
    std::string problem;
    const bool parsed = m_check.parse(signatureText.toStdString(), &problem);
    if (!parsed)
        setError(error, problem);
    return parsed;
}

MinisignVerifier::KeyChoice MinisignVerifier::parseWithKeys(const QByteArray &signatureText,
                                                            const QStringList &keys)
{
    std::vector<std::string> lines;
    for (const QString &key : keys)
        lines.push_back(key.toStdString());
    const MinisignCheck::KeyChoice plain = m_check.parseWithKeys(signatureText.toStdString(), lines);
    KeyChoice choice;
    choice.key = qtKey(plain.key);
    choice.malformed = QString::fromStdString(plain.malformed);
    for (const std::string &reason : plain.unusable)
        choice.unusable << QString::fromStdString(reason);
    return choice;
}

bool MinisignVerifier::verifyTrustedComment(const PublicKey &key) const
{
    return m_check.verifyTrustedComment(plainKey(key));
}

void MinisignVerifier::beginContent()
{
    m_check.beginContent();
}

void MinisignVerifier::addContent(QByteArrayView data)
{
    m_check.addContent(data.data(), data.size());
}

bool MinisignVerifier::finishContent(const PublicKey &key)
{
    return m_check.finishContent(plainKey(key));
}

bool MinisignVerifier::verifyContent(QByteArrayView content, const PublicKey &key) const
{
    return m_check.verifyContent(content.data(), content.size(), plainKey(key));
}
