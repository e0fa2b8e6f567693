#pragma once

#include <QProcess>
#include <QString>

// The local update server of tools/, run as its own process for one release config.
class UpdateServerProcess
{
public:
    ~UpdateServerProcess();

    // Starts the server and waits for its "listening" line; false when it does not come.
    bool start(const QString &configPath);
    // The address to put in "strServerAddr".
    QString updateAddress() const;

private:
    QProcess m_process;
    int m_updatePort = 0;
};
