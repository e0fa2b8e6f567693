#pragma once

#include <QHash>
#include <QObject>
#include <QVariant>

class QmlEventManager;

// Host widget → its event manager; the managers are owned by their widgets.
QHash<QObject *, QmlEventManager *> &eventManagerTbl();

// Carries named events between one QML host widget and its views, in both directions.
class QmlEventManager : public QObject
{
    Q_OBJECT

public:
    explicit QmlEventManager(QObject *parent);
    ~QmlEventManager() override;

    // The manager of widget, created as its child on first use; never null.
    static QmlEventManager *getInstance(QObject *widget);

    Q_INVOKABLE void sendToWidget(const QString &eventName, const QVariant &value);
    Q_INVOKABLE void sendToQml(const QString &eventName, const QVariant &value);
    Q_INVOKABLE void sendToWidgetStart(const QString &eventName);
    Q_INVOKABLE void addValue(const QString &eventName, const QVariant &value);
    Q_INVOKABLE void sendToWidgetEnd(const QString &eventName);

signals:
    void emitWidgetEvent(const QString &eventName, const QVariant &value);
    void emitQmlEvent(const QString &eventName, const QVariant &value);

private:
    QHash<QString, QVariantList> m_valueLists;
};
