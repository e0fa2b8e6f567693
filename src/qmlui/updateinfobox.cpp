#include "qmlui/updateinfobox.h"


#include <logexcerpt.h>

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
        qDebug().noquote() << "Release Date" << logExcerpt(text, 256);
        // The server sends an HTTP date with English day and month names, whatever the UI language.
        const QDateTime released
            = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
        sendToView(QStringLiteral("UpdateInfoBox_setReleasedDate"),
                   released.toString(QStringLiteral("yyyy-MM-dd")));
    }

    // Release notes can be megabytes long: the log gets their size and a short excerpt, once.
    qDebug().noquote() << "What's News222: the offer's keys" << info.keys();
    const QString notes = info.value(QStringLiteral("What's News")).toString();
    qDebug().noquote() << "What's News:" << logExcerpt(notes);
    sendToView(QStringLiteral("UpdateInfoBox_setUpdateInfo"), notes);
}
