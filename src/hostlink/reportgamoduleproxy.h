#pragma once

#include <QObject>
#include <QString>

// Second member of the module family, same shape as ProcessingModuleProxy. The type is known to
// the meta-type system; this program never creates one.
class ReportGAModuleProxy : public QObject
{
    Q_OBJECT

public:
    ReportGAModuleProxy();

signals:
    void registerStateChange(bool);

private:
    void *m_handle = nullptr;
    QString m_moduleName;
    QString m_endpoint;
    QString m_clientId;
};

Q_DECLARE_METATYPE(ReportGAModuleProxy)
