/*
 * Answers the updater's "/update" query with a JSON release description read from a config file.
 * loadConfig must run first: it checks the config, resolves the package against the config's
 * folder, and caches the package's size, MD5 and the text of any .minisig beside it. For each
 * request, answer rebuilds the MD5 signature from the query text, salt and company and compares it
 * with "verify". A matching request gets NeedUpdate 0, or the full releaseReply, depending on how
 * the client's "v" compares with the configured version.
 */
#include "updateserver.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QVersionNumber>

namespace {

const QString defaultSalt = QStringLiteral("!#*%7?$&");
const QString defaultCompany = QStringLiteral("Kelvane");
// A .minisig file is a few hundred bytes; a larger file is no signature.
constexpr qint64 MaxSignatureBytes = 8192;

// Streams the file through the hash instead of reading it whole; an unreadable file or a failed
// read gives an empty string.
QString fileMd5(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

UpdateServer::UpdateServer(QObject *parent)
    : QObject(parent)
{
    m_server.route(QStringLiteral("/update"),
                   [this](const QHttpServerRequest &request) { return answer(request); });
}

bool UpdateServer::loadConfig(const QString &configPath, QString *error)
{
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the config \"%1\": %2")
                     .arg(configPath, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("the config \"%1\" is not a JSON object: %2")
                     .arg(configPath, parseError.errorString());
        return false;
    }
    m_config = document.object();
    if (m_config.value(QLatin1String("version")).toString().isEmpty()) {
        *error = QStringLiteral("the config has no \"version\"");
        return false;
    }
    const QString package = m_config.value(QLatin1String("package")).toString();
    // A relative "package" is resolved against the config's own folder, not the working directory;
    // an absolute one is taken as it stands.
    const QFileInfo packageInfo(QFileInfo(configPath).absoluteDir(), package);
    if (package.isEmpty() || !packageInfo.isFile()) {
        *error = QStringLiteral("the package \"%1\" is not a file").arg(package);
        return false;
    }
    m_packagePath = packageInfo.absoluteFilePath();
    m_packageSize = packageInfo.size();
    // A configured "md5" is used as given; only when it is missing is the package hashed, once,
    // here at load time.
    m_packageMd5 = m_config.value(QLatin1String("md5")).toString();
    if (m_packageMd5.isEmpty())
        m_packageMd5 = fileMd5(m_packagePath);
    // The publisher's signature, made offline with minisign, lies beside the package.
    QFile signature(m_packagePath + QStringLiteral(".minisig"));
    // Cleared first, so a reload whose package has no .minisig does not keep the previous
    // package's signature.
    m_signature.clear();
    if (signature.open(QIODevice::ReadOnly))
        m_signature = QString::fromUtf8(signature.read(MaxSignatureBytes));
    return true;
}

qint64 UpdateServer::rateLimit() const
{
    // Negative or non-integer values come out as 0, meaning no limit; e.g. -500 gives 0.
    return qMax<qint64>(0, m_config.value(QLatin1String("rateLimit")).toInteger());
}

quint16 UpdateServer::listen(const QHostAddress &address, quint16 port)
{
    // QHttpServer::listen returns the bound port, or 0 when binding failed; passing port 0 asks
    // for any free one.
    return m_server.listen(address, port);
}

QString UpdateServer::signatureFor(const QString &signedQuery, const QString &salt,
                                   const QString &company)
{
    // The same two successive fills as the updater, so "%" and digits in values agree too.
    const QString signedText = (QStringLiteral("%1&key=") + salt).arg(signedQuery).arg(company);
    return QString::fromLatin1(
        QCryptographicHash::hash(signedText.toLatin1(), QCryptographicHash::Md5).toHex());
}

QHttpServerResponse UpdateServer::answer(const QHttpServerRequest &request) const
{
    // The query starts with "&"; "history" and "package_type" are never signed.
    static const QRegularExpression form(
        QStringLiteral("^&(.*)&verify=([0-9a-f]{32})(?:&package_type=.*)?$"),
        QRegularExpression::DotMatchesEverythingOption);
    // The signature is checked against the decoded query text, not its percent-encoded form.
    const QString query = request.url().query(QUrl::FullyDecoded);
    const QRegularExpressionMatch match = form.match(query);
    QString signedQuery = match.captured(1);
    // e.g. "&a=1&v=2&history=1&verify=..." signs just "a=1&v=2".
    if (signedQuery.endsWith(QLatin1String("&history=1")))
        signedQuery.chop(int(qstrlen("&history=1")));
    const QString salt = m_config.value(QLatin1String("salt")).toString(defaultSalt);
    const QString company = m_config.value(QLatin1String("company")).toString(defaultCompany);
    // A non-matching query yields an empty capture, but hasMatch is tested first, so it is
    // rejected either way.
    if (!match.hasMatch() || match.captured(2) != signatureFor(signedQuery, salt, company)) {
        qInfo().noquote() << "403 for /update with a wrong or missing signature:" << query;
        return QHttpServerResponse(QByteArrayLiteral("text/plain"),
                                   QByteArrayLiteral("wrong signature\n"),
                                   QHttpServerResponder::StatusCode::Forbidden);
    }
    const QString clientVersion
        = QUrlQuery(request.url()).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    const QVersionNumber offered
        = QVersionNumber::fromString(m_config.value(QLatin1String("version")).toString());
    // A missing or unparsable "v" is a null version, which sorts before any real one, so it is
    // offered the update; the comparison is numeric, e.g. "1.9" < "1.10".
    const bool newer = QVersionNumber::fromString(clientVersion) < offered;
    qInfo().noquote() << "200 for /update from version" << clientVersion
                      << (newer ? "(update offered)" : "(up to date)");
    if (!newer)
        return QHttpServerResponse(QJsonObject { { QStringLiteral("NeedUpdate"), 0 } });
    return QHttpServerResponse(releaseReply());
}

QJsonObject UpdateServer::releaseReply() const
{
    // The config's "downloadUrl" wins; otherwise the URL from setPackageUrl, or an empty string
    // when neither was set.
    const QString downloadUrl = m_config.value(QLatin1String("downloadUrl"))
                                    .toString(m_packageUrl.toString(QUrl::FullyEncoded));
    QJsonObject reply {
        { QStringLiteral("NeedUpdate"), 1 },
        { QStringLiteral("Version"), m_config.value(QLatin1String("version")) },
        { QStringLiteral("DownloadURL"), downloadUrl },
        { QStringLiteral("FileSize"), m_packageSize },
        { QStringLiteral("LanchApplication"), QFileInfo(m_packagePath).fileName() },
        { QStringLiteral("MD5"), m_packageMd5 },
        { QStringLiteral("Release Date"), m_config.value(QLatin1String("releaseDate")) },
        { QStringLiteral("What's News"), m_config.value(QLatin1String("notes")) },
    };
    // "Signature" is left out, not sent empty, when no .minisig was found or it was empty.
    if (!m_signature.isEmpty())
        reply.insert(QStringLiteral("Signature"), m_signature);
    return reply;
}
