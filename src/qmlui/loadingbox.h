#pragma once

#include "qmlui/messagetipbase.h"

// The modal "checking for updates" box with its spinner.
class LoadingBox : public MessageTipBase
{
    Q_OBJECT

public:
    explicit LoadingBox(QWidget *parent = nullptr);
};
