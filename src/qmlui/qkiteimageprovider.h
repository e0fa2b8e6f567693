#pragma once

#include <QQuickImageProvider>

// Serves the image store under "image://tessel/<id>/<version>".
class QKiteImageProvider : public QQuickImageProvider
{
public:
    QKiteImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
