#pragma once

#include "qmlui/imagesmodule.h"
#include "qmlui/loadingbox.h"
#include "qmlui/messagetipbox.h"
#include "qmlui/progressbox.h"
#include "qmlui/quickwidget.h"
#include "qmlui/rectangleitem.h"
#include "qmlui/updateinfobox.h"

#include <QQuickItem>
#include <QStandardPaths>

#include <memory>

// What every dialog test needs: the QML types registered as at start-up, and each view in its
// dialog at the size the update flow gives it.
namespace DialogFixture {

inline void registerTypes()
{
    QStandardPaths::setTestModeEnabled(true);
    registerImagesModule();
    RectangleItem::registerType();
}

inline std::unique_ptr<MessageTipBase> makeDialog(const QString &view)
{
    std::unique_ptr<MessageTipBase> dialog;
    if (view == QLatin1String("MessageBox"))
        dialog = std::make_unique<MessageTipBox>();
    else if (view == QLatin1String("ProgressBox"))
        dialog = std::make_unique<ProgressBox>();
    else if (view == QLatin1String("LoadingBox"))
        dialog = std::make_unique<LoadingBox>();
    else
        dialog = std::make_unique<UpdateInfoBox>();
    if (view == QLatin1String("UpdateInfoBox"))
        dialog->setBoxSize(660, 420);
    else
        dialog->setBoxSize(520, 200);
    return dialog;
}

inline QuickWidget *quickWidget(MessageTipBase *dialog)
{
    return dialog->findChild<QuickWidget *>();
}

inline QQuickItem *viewItem(MessageTipBase *dialog, const QString &objectName)
{
    return quickWidget(dialog)->rootObject()->findChild<QQuickItem *>(objectName);
}

// The item's top-left corner in the view's coordinates.
inline QPointF viewPosition(MessageTipBase *dialog, const QString &objectName)
{
    QQuickItem *item = viewItem(dialog, objectName);
    return item->mapToItem(quickWidget(dialog)->rootObject(), QPointF(0, 0));
}

} // namespace DialogFixture
