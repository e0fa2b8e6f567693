#pragma once

#include <QHash>
#include <QObject>

class MessageTipBase;

// The set of dialogs that exist, shown or hidden; the frameless window stays put while it is
// not empty.
class DialogManager : public QObject
{
    Q_OBJECT

public:
    static DialogManager *getInstance();

    bool isEmpty() const { return m_dialogs.isEmpty(); }
    bool contains(MessageTipBase *dialog) const { return m_dialogs.contains(dialog); }

private:
    friend class MessageTipBase;

    DialogManager() = default;
    void addDialog(MessageTipBase *dialog);
    void removeDialog(MessageTipBase *dialog);

    QHash<MessageTipBase *, MessageTipBase *> m_dialogs;
};
