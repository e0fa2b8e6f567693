#pragma once

#include "platform/platform.h"

#include <QSettings>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class LoadingBox;
class ProxyClient;

// The program's controller: a widget that is never shown. It links to the host, keeps the update
// parameters the host sends and turns each host command into an action.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    // What tests replace; the defaults are the program's own.
    struct Options
    {
        int proxyClientDelay = 150;
        int checkTimeout = 10000;
        std::function<void()> terminateProcess = &Platform::terminateOwnProcess;
    };

    MainWindow(const QString &name, const QString &url, const QString &language);
    MainWindow(const QString &name, const QString &url, const QString &language, Options options);
    ~MainWindow() override;

    void onHostCommand(const QVariantMap &command);
    void onCheck();

private:
    friend class tst_MainWindow;

    void createProxyClient(const QString &name, const QString &url);
    void terminateSelf();

    void applyStyleCommand(const QString &code, const QVariantMap &command);
    void applyUpdateCommand(const QString &code, const QVariantMap &command);
    void selectGraphicsApi(int api);

    void onCheckTimeOut();

    Options m_options;

    QSettings m_settings;
    bool m_isDirectInstallation = false;
    bool m_isMandatoryCheck = true;
    bool m_isIntervalCheck = false;
    bool m_isFinished = false;
    QString m_language;
    QString m_exePath;
    bool m_isAdmini = true;
    int m_installTimeout = 65000;
    QString m_packagePath;
    QString m_dirPath;
    ProxyClient *m_proxyClient = nullptr;
    QTimer m_checkTimer;
    LoadingBox *m_loadingBox = nullptr;
};
