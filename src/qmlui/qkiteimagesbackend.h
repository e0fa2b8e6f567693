#pragma once

#include <QObject>

// Loads image files into the image store for QML ("ImagesBackend" in QtKite.Images.private).
class QKiteImagesBackend : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The URL of id; reads fileName only while id holds no image. Empty when the file is
    // unreadable.
    Q_INVOKABLE QString load(const QString &id, const QString &fileName);
    Q_INVOKABLE void release(const QString &id);
};
