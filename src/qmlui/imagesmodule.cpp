/*
 * Registers the image QML types once per process, and installs the "tessel" image provider on a
 * given engine.
 */
#include "qmlui/imagesmodule.h"

#include "qmlui/qkiteimageprovider.h"
#include "qmlui/qkiteimagesbackend.h"

#include <QQmlEngine>
#include <QUrl>

void registerImagesModule()
{
    qmlRegisterType<QKiteImagesBackend>("QtKite.Images.private", 1, 0, "ImagesBackend");
    qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/QtImagesModule/Images.qml")),
                             "QtKite.Images", 1, 0, "QtImages");
}

void installImageProvider(QQmlEngine *engine)
{
    const QString providerId = QStringLiteral("tessel");
    // Checking first means a repeated call for the same engine does not add a second provider.
    if (engine->imageProvider(providerId))
        return;
    engine->addImageProvider(providerId, new QKiteImageProvider);
}
