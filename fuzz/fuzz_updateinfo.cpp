#include "fuzzsupport.h"

#include "qmlui/qmleventmanager.h"
#include "qmlui/quickwidget.h"
#include "qmlui/updateinfobox.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdlib>
#include <memory>

namespace {

// One box for the whole run, never shown: only the texts it hands its view are watched.
std::unique_ptr<UpdateInfoBox> box;
QString shownDate;
bool dateSent = false;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    silenceQtMessages();
    new QApplication(*argc, *argv);
    box = std::make_unique<UpdateInfoBox>();
    auto *view = box->findChild<QuickWidget *>();
    if (!view)
        std::abort();
    QObject::connect(QmlEventManager::getInstance(view), &QmlEventManager::emitQmlEvent,
                     [](const QString &eventName, const QVariant &value) {
                         if (eventName != QLatin1String("UpdateInfoBox_setReleasedDate"))
                             return;
                         dateSent = true;
                         shownDate = value.toString();
                     });
    return 0;
}

// Input starting with "{" is a whole server reply; anything else is the "Release Date" text alone.
// The view gets an empty date or one of the form yyyy-MM-dd, never anything else.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    QVariantHash info;
    if (bytes.startsWith('{'))
        info = QJsonDocument::fromJson(bytes).object().toVariantHash();
    else
        info.insert(QStringLiteral("Release Date"), QString::fromUtf8(bytes));

    dateSent = false;
    box->setUpdateInfo(info);
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (dateSent && !shownDate.isEmpty() && !isoDate.match(shownDate).hasMatch())
        std::abort();
    return 0;
}
