#pragma once

#include <QHttpServer>
#include <QJsonObject>
#include <QObject>
#include <QUrl>

// The dynamic half of the local update server: answers the signed "/update" query with the
// release described by a small JSON config, and 403 when the signature is wrong.
class UpdateServer : public QObject
{
    Q_OBJECT

public:
    explicit UpdateServer(QObject *parent = nullptr);

    // False, with the reason in *error, when the config cannot be used.
    bool loadConfig(const QString &configPath, QString *error);
    QString packagePath() const { return m_packagePath; }
    // Where the package is served; the config's "downloadUrl", when set, wins.
    void setPackageUrl(const QUrl &url) { m_packageUrl = url; }
    // The config's "rateLimit": bytes per second the package is served at, 0 for no limit.
    qint64 rateLimit() const;

    quint16 listen(const QHostAddress &address, quint16 port);

    // The "verify" value the updater sends for the query text of a request (the fields from
    // "a=" up to, without, "&verify=").
    static QString signatureFor(const QString &signedQuery, const QString &salt,
                                const QString &company);

private:
    QHttpServerResponse answer(const QHttpServerRequest &request) const;
    QJsonObject releaseReply() const;

    QHttpServer m_server;
    QJsonObject m_config;
    QString m_packagePath;
    qint64 m_packageSize = 0;
    QString m_packageMd5;
    // The text of <package>.minisig, handed out as "Signature"; empty when there is none.
    QString m_signature;
    QUrl m_packageUrl;
};
