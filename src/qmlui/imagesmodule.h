#pragma once

class QQmlEngine;

// Registers "QtKite.Images.private" 1.0 (ImagesBackend) and "QtKite.Images" 1.0 (QtImages).
void registerImagesModule();

// Adds the "tessel" image provider to engine unless it has one already.
void installImageProvider(QQmlEngine *engine);
