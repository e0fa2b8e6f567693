/*
 * Gives each host object one QmlEventManager, created as that object's child and kept in a
 * process-wide table. The manager relays named events: sendToWidget and sendToQml each emit the
 * matching signal. A list event is built in three calls: sendToWidgetStart clears the list for a
 * name, addValue appends to it, and sendToWidgetEnd emits the whole list as one QVariant and then
 * clears it. Every entry point opens a CrashTraceScope named after itself.
 */
#include "qmlui/qmleventmanager.h"

#include "diagnostics/crashtracescope.h"

// Never destroyed: a host widget that outlives static destruction still unregisters its manager.
QHash<QObject *, QmlEventManager *> &eventManagerTbl()
{
    static auto *table = new QHash<QObject *, QmlEventManager *>;
    return *table;
}

QmlEventManager::QmlEventManager(QObject *parent)
    : QObject(parent)
{
}

QmlEventManager::~QmlEventManager()
{
    auto &table = eventManagerTbl();
    // The entry is removed only while it still points at this manager, so a manager made some
    // other way for the same parent cannot remove the registered one.
    if (table.value(parent()) == this)
        table.remove(parent());
}

QmlEventManager *QmlEventManager::getInstance(QObject *widget)
{
    auto &table = eventManagerTbl();
    if (QmlEventManager *manager = table.value(widget))
        return manager;
    auto *manager = new QmlEventManager(widget);
    table.insert(widget, manager);
    return manager;
}

void QmlEventManager::sendToWidget(const QString &eventName, const QVariant &value)
{
    CrashTraceScope scope(QStringLiteral("QmlEventManager::sendToWidget"));
    emit emitWidgetEvent(eventName, value);
}

void QmlEventManager::sendToQml(const QString &eventName, const QVariant &value)
{
    CrashTraceScope scope(QStringLiteral("QmlEventManager::sendToQml"));
    emit emitQmlEvent(eventName, value);
}

void QmlEventManager::sendToWidgetStart(const QString &eventName)
{
    CrashTraceScope scope(QStringLiteral("QmlEventManager::sendToWidgetStart"));
    m_valueLists.insert(eventName, QVariantList());
}

void QmlEventManager::addValue(const QString &eventName, const QVariant &value)
{
    CrashTraceScope scope(QStringLiteral("QmlEventManager::addValue"));
    // operator[] creates an empty list when sendToWidgetStart was never called for the name, so
    // addValue also works without it.
    m_valueLists[eventName].append(value);
}

void QmlEventManager::sendToWidgetEnd(const QString &eventName)
{
    CrashTraceScope scope(QStringLiteral("QmlEventManager::sendToWidgetEnd"));
    // The list is emptied only after the emission, so a value a receiver adds meanwhile is lost.
    const QVariantList values = m_valueLists.value(eventName);
    sendToWidget(eventName, QVariant(values));
    m_valueLists.insert(eventName, QVariantList());
}
