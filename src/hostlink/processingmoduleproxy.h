#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// The program's record of its module registration with the host: the host's "register" answer
// lands here. One per process.
class ProcessingModuleProxy : public QObject
{
    Q_OBJECT

public:
    // Created on the first call, without parent; lives until the process exits.
    static ProcessingModuleProxy *instance();

    explicit ProcessingModuleProxy(QObject *parent = nullptr);

    // Remembers the host's latest registration flag and announces it.
    void applyRegisterState(bool registered);

    bool registerState() const { return m_registerState; }
    QString workspaces() const { return m_Workspaces; }

signals:
    void registerStateChange(bool);
    void crash();

private:
    // The module family's shape; the host protocol of this program never fills m_moduleInfo,
    // m_moduleConfig or m_crashed.
    QVariantMap m_moduleInfo;
    QString m_Workspaces;
    QVariantMap m_moduleConfig;
    bool m_registerState = false;
    bool m_crashed = false;
};
