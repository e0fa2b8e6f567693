#pragma once

#include "qmlui/messagetipbase.h"

// The download progress box.
class ProgressBox : public MessageTipBase
{
    Q_OBJECT

public:
    explicit ProgressBox(QWidget *parent = nullptr);

    // fraction runs from 0.0 to 1.0.
    void setProgressValue(double fraction);
    void setTimeRemaining(const QString &text);

private:
    // The whole percent last announced to assistive technology.
    int m_announcedPercent = -1;
};
