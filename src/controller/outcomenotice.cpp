/*
 * Shows at most one "installation failed" box for a held record, and only once dialogs are
 * allowed. hold and allowDialogs may come in either order; whichever comes second calls show. show
 * schedules a modal box after m_dialogDelay ms. quitWhenClosed either runs quit at once or keeps
 * it until that box closes.
 */
#include "controller/outcomenotice.h"

#include "controller/installoutcome.h"
#include "qmlui/messageboxes.h"
#include "qmlui/messagetipbox.h"

#include <QTimer>

#include <utility>

OutcomeNotice::OutcomeNotice(int dialogDelay, QObject *parent)
    : QObject(parent)
    , m_dialogDelay(dialogDelay)
{
}

void OutcomeNotice::hold(const QVariantMap &record)
{
    // A record that is not a failure is dropped and leaves any result already held as it is.
    if (!InstallOutcome::failed(record))
        return;
    m_result = record.value(QStringLiteral("result")).toString();
    if (m_dialogsAllowed)
        show();
}

void OutcomeNotice::allowDialogs()
{
    m_dialogsAllowed = true;
    // show empties m_result, so a second allowDialogs shows nothing again.
    if (!m_result.isEmpty())
        show();
}

void OutcomeNotice::quitWhenClosed(const std::function<void()> &quit)
{
    if (!m_open) {
        quit();
        return;
    }
    // Only one quit is kept; a later call replaces it.
    m_quitOnClose = quit;
}

void OutcomeNotice::show()
{
    // The exchange empties m_result as it reads it, so the same failure is never shown twice.
    const bool hostDidNotStart
        = std::exchange(m_result, {}) == QLatin1String("hostDidNotStart");
    QTimer::singleShot(m_dialogDelay, this, [this, hostDidNotStart] {
        MessageTipBox box;
        MessageBoxes::setUpInstallFailed(box, hostDidNotStart);
        // Any button closes the box.
        connect(&box, &MessageTipBase::buttonEvent, &box, &QDialog::close);
        m_open = true;
        box.exec();
        m_open = false;
        // The quit is taken out before it is called, so it runs once even if another box closes
        // later.
        if (m_quitOnClose)
            std::exchange(m_quitOnClose, {})();
    });
}
