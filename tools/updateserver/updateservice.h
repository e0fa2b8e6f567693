#pragma once

#include <QFileSystemWatcher>
#include <QNetworkAccessManager>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

// The update service of server/ (nginx with its njs module), run in the foreground from a
// configuration that server/nginx-config writes into a temporary folder. It serves either a
// releases folder that server/publish filled, or one release described by a small JSON config,
// which it publishes into a releases folder of its own first. When the manifest changes it is
// checked, and nginx reloads it only when it is usable; otherwise the last good one stays.
class UpdateService : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString serviceDir; // server/: updateservice.js, nginx-config, publish
        QString configPath; // one release as JSON, or
        QString releasesDir; // a published releases folder
        quint16 updatePort = 0; // 0: a free port
        quint16 packagePort = 0; // 0: a free port; the same as updatePort: one port for both
        QString salt; // empty: the config's, else the service's default
        QString company;
        QString accessLog; // nginx's field log, one JSON line per request; empty: none
    };

    explicit UpdateService(QObject *parent = nullptr);
    ~UpdateService() override;

    // Prepares the releases, starts nginx and waits until it answers. False, with the reason in
    // *error, when it cannot.
    bool start(const Options &options, QString *error);
    quint16 updatePort() const { return m_updatePort; }
    quint16 packagePort() const { return m_packagePort; }
    void stop();

signals:
    // nginx ended by itself; the reason is in the text.
    void failed(const QString &reason);

private:
    static QString workDirTemplate();
    bool publishConfig(const QString &configPath, QString *error);
    bool startOnce(QString *error);
    bool writeNginxConfig(QString *error);
    // Runs a Python script of server/; false with its error output in *error when it fails.
    bool runScript(const QString &script, const QStringList &arguments, QString *error,
                   QByteArray *output = nullptr) const;
    int probe(const QUrl &url);
    QString errorLogTail();
    void manifestMayHaveChanged();
    void reload();

    Options m_options;
    QTemporaryDir m_workDir { workDirTemplate() };
    QString m_releases;
    QString m_python;
    QString m_packageProbe; // the path of the config's package, to see nginx can read it
    qint64 m_rateLimit = 0;
    quint16 m_updatePort = 0;
    quint16 m_packagePort = 0;
    QProcess m_nginx;
    QNetworkAccessManager m_network;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QTimer m_poll;
    QByteArray m_servedManifest;
    QByteArray m_errorTail;
    bool m_stopping = false;
};
