#pragma once

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QWebSocketServer>

class QWebSocket;

// A stand-in for the host application: listens on 127.0.0.1, starts the updater pointed at itself,
// prints every frame it receives and plays a script of commands.
class TestHost : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        QString updaterPath;
        QStringList updaterArguments; // name, language, organisation, application
        quint16 port = 0;
        bool startUpdater = true;
        int timeout = 0; // whole run, in ms; 0: none
        QJsonArray steps;
    };

    explicit TestHost(Settings settings, QObject *parent = nullptr);

    // Listens and starts the updater; false when the port cannot be opened.
    bool start();

signals:
    // The run is over; code is what the program exits with.
    void finished(int code);

private:
    void onNewConnection();
    void onFrame(const QString &frame);
    void onLinkClosed();
    void onUpdaterFinished(int exitCode, QProcess::ExitStatus status);
    void onUpdaterError(QProcess::ProcessError error);

    void runNextStep();
    void performStep(const QJsonObject &step);
    bool takeFrameContaining(const QString &text);
    void finish(int code);

    Settings m_settings;
    QWebSocketServer m_server;
    QWebSocket *m_link = nullptr;
    QProcess m_updater;
    QStringList m_frames;
    qsizetype m_frameCursor = 0;
    qsizetype m_nextStep = 0;
    bool m_stepPending = false; // waiting for a frame or a delay
    QString m_waitingFor;
    QElapsedTimer m_sinceLinkClosed;
    bool m_finished = false;
};
