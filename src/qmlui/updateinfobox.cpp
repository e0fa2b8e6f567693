#include "qmlui/updateinfobox.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>

UpdateInfoBox::UpdateInfoBox(QWidget *parent)
    : MessageTipBase(QStringLiteral("qrc:/qml/UpdateInfoBox.qml"), parent)
{
}

void UpdateInfoBox::setUpdateInfo(QVariantHash info)
{
    if (info.contains(QStringLiteral("Version")))
        sendToView(QStringLiteral("UpdateInfoBox_setVersion"),
                   info.value(QStringLiteral("Version")).toString());

    if (info.contains(QStringLiteral("Release Date"))) {
        const QString text = info.value(QStringLiteral("Release Date")).toString();
        qDebug() << "Release Date" << text;
        // The server sends an HTTP date with English day and month names, whatever the UI language.
        const QDateTime released
            = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
        sendToView(QStringLiteral("UpdateInfoBox_setReleasedDate"),
                   released.toString(QStringLiteral("yyyy-MM-dd")));
    }

    qDebug() << "What's News222" << info;
    const QString notes = info.value(QStringLiteral("What's News")).toString();
    qDebug() << "What's News:" << notes;
    sendToView(QStringLiteral("UpdateInfoBox_setUpdateInfo"), notes);
}
