/*
 * Holds the process-wide registration state reported by the host and signals each change.
 */
#include "processingmoduleproxy.h"

#include <QDebug>
#include <QStandardPaths>

ProcessingModuleProxy *ProcessingModuleProxy::instance()
{
    static ProcessingModuleProxy proxy;
    return &proxy;
}

ProcessingModuleProxy::ProcessingModuleProxy(QObject *parent)
    : QObject(parent)
    , m_Workspaces(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
{
    qDebug() << "ProcessingModuleProxy m_Workspaces:" << m_Workspaces;
}

void ProcessingModuleProxy::applyRegisterState(bool registered)
{
    // The flag is stored before the signal, so slots that read registerState() already see the new
    // value.
    m_registerState = registered;
    emit registerStateChange(registered);
}
