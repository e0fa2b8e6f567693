#pragma once

#include "qmlui/messagetipbase.h"

// The offer of a new version: version, release date and release notes.
class UpdateInfoBox : public MessageTipBase
{
    Q_OBJECT

public:
    explicit UpdateInfoBox(QWidget *parent = nullptr);

    // Reads "Version", "Release Date" (an HTTP date) and "What's News" from the server's reply.
    void setUpdateInfo(QVariantHash info);
};
