#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The local update server of tools/, run as its own process for one release config or for a
// releases folder.
class UpdateServerProcess
{
public:
    // Forwarded: its standard error goes straight to the test's. Kept: it is passed on as well as
    // collected, for a test that waits for what the server says.
    enum class Errors { Forwarded, Kept };

    explicit UpdateServerProcess(Errors errors = Errors::Forwarded);
    ~UpdateServerProcess();

    // For a test that runs the program itself, to see it refuse to start.
    static QString program();

    // Start the server and wait for its "listening" line; false when it does not come. options
    // go to updateserver as they are (e.g. "--access-log", file).
    bool start(const QString &configPath, const QStringList &options = {});
    bool startReleases(const QString &releasesDir, const QStringList &options = {});
    // Ends the server as SIGTERM does; true when it ended cleanly, with exit code 0.
    bool stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }

    int updatePort() const { return m_updatePort; }
    int packagePort() const { return m_packagePort; }
    // The address to put in "strServerAddr".
    QString updateAddress() const;

    // What the server wrote to standard error so far (Errors::Kept only).
    QByteArray errors() const { return m_errors; }
    void clearErrors() { m_errors.clear(); }

private:
    bool run(const QStringList &arguments);

    QProcess m_process;
    QByteArray m_errors;
    int m_updatePort = 0;
    int m_packagePort = 0;
};
