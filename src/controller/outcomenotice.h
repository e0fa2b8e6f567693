#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

// Tells the user once, in a box, that the last installation failed. The box waits until dialogs
// may open (the first window fixes how every dialog of the process is drawn, which the host's
// "setUpdate" chooses), and the updater's end waits while it is open, so the user reads it.
class OutcomeNotice : public QObject
{
    Q_OBJECT

public:
    explicit OutcomeNotice(int dialogDelay, QObject *parent = nullptr);

    // Keeps a record that tells of a failure for the box; others are ignored.
    void hold(const QVariantMap &record);
    // From now on dialogs may open: a held box is shown.
    void allowDialogs();
    // Runs quit now, or when the open box closes.
    void quitWhenClosed(const std::function<void()> &quit);

private:
    void show();

    int m_dialogDelay;
    // The held record's "result"; empty when there is nothing to tell.
    QString m_result;
    bool m_dialogsAllowed = false;
    bool m_open = false;
    std::function<void()> m_quitOnClose;
};
