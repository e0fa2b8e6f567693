#pragma once

#include "qmlui/messagetipbase.h"

// A message with up to two lines of text and up to three buttons.
class MessageTipBox : public MessageTipBase
{
    Q_OBJECT

public:
    explicit MessageTipBox(QWidget *parent = nullptr);

    void setContextText(const QString &text);
    void setContext2Text(const QString &text);
    void setButtonRightText(const QString &text);
    void setButtonLeftText(const QString &text);
};
