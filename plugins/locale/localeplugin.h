#pragma once

#include "plugininterfaces.h"

#include <QObject>

// The locale the views are shown in: the process's default locale.
class LocalePlugin : public QObject, public LocaleInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LocaleInterface_iid)
    Q_INTERFACES(LocaleInterface)

public:
    QString localeName() const override;
};
