#pragma once

#include <QHash>
#include <QObject>

#include <utility>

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

    // A dialog that had the keyboard focus is going away: the next dialog shown takes the focus
    // over, so a user working by keyboard goes on from one step to the next.
    void handOverFocus() { m_focusHandedOver = true; }
    // True once after handOverFocus.
    bool takeFocusHandOver() { return std::exchange(m_focusHandedOver, false); }

private:
    friend class MessageTipBase;

    DialogManager() = default;
    void addDialog(MessageTipBase *dialog);
    void removeDialog(MessageTipBase *dialog);

    QHash<MessageTipBase *, MessageTipBase *> m_dialogs;
    bool m_focusHandedOver = false;
};
