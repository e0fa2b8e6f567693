/*
 * Runs the silent install-on-quit road over an UpdateSession it shares with other users of the
 * session. start takes the offer for this road and either checks a package kept from an earlier
 * run or downloads one; onChecked turns a verified package into a prepared hand-off and emits
 * ready; handOffAtQuit starts that prepared launch when the host quits. Leaving the road early,
 * through giveUp, a metered connection at start or a metered change during the download, sets the
 * session's road back to None, so isRunning turns false, and then emits givenUp or offerInDialogs.
 */
#include "controller/installonquit.h"

#include "diagnostics/crashtracescope.h"
#include "update/connectioncost.h"

#include <QDebug>
#include <QFileInfo>

InstallOnQuit::InstallOnQuit(UpdateSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
}

void InstallOnQuit::start(const QVariantHash &offer, const UpdateSession::Host &host)
{
    CrashTraceScope trace(QStringLiteral("InstallOnQuit::start"));
    // The road is taken first, so isRunning is already true while the download runs and
    // onMeteredChanged can act on it.
    m_session.take(offer, UpdateSession::Road::InstallOnQuit);
    const QString version = m_session.version();
    // A package kept from an earlier run needs no download: only its check.
    if (QFileInfo::exists(m_session.packagePath())) {
        const PackageVerifier::Outcome outcome = m_session.verify();
        // A kept package with a wrong digest is treated as incomplete and goes on to be
        // downloaded; any other outcome, including a wrong signature, goes to onChecked, which
        // deletes a failed package.
        if (outcome != PackageVerifier::DigestWrong) {
            onChecked(outcome, host);
            return;
        }
    }
    if (ConnectionCost::isMetered()) {
        qInfo().noquote() << QStringLiteral("Install on quit: the connection is metered, so the "
                                            "update %1 is not downloaded on its own; it is "
                                            "offered in the dialogs instead")
                                 .arg(version);
        // The session drops the offer before the signal, so it no longer holds the offer on the
        // silent road when offerInDialogs is handled.
        m_session.take({}, UpdateSession::Road::None);
        emit offerInDialogs(offer);
        return;
    }
    qInfo().noquote() << QStringLiteral(
                             "Install on quit: downloading the update %1 without a dialog")
                             .arg(version);
    m_session.download();
}

void InstallOnQuit::onMeteredChanged(bool metered)
{
    // Only a silent download still in progress is stopped; a package already downloaded keeps this
    // road.
    if (!metered || !isRunning() || !m_session.isDownloading())
        return;
    // Copied before take clears it from the session.
    const QVariantHash offer = m_session.offer();
    qInfo().noquote() << QStringLiteral("Install on quit: the connection became metered, so the "
                                        "download of the update %1 stops; it is offered in the "
                                        "dialogs instead")
                             .arg(m_session.version());
    m_session.stopDownload();
    m_session.take({}, UpdateSession::Road::None);
    emit offerInDialogs(offer);
}

void InstallOnQuit::onChecked(PackageVerifier::Outcome outcome, const UpdateSession::Host &host)
{
    CrashTraceScope trace(QStringLiteral("InstallOnQuit::onChecked"));
    const QString version = m_session.version();
    if (outcome != PackageVerifier::Verified) {
        qWarning().noquote() << QStringLiteral("Install on quit: the package of the update %1 "
                                               "failed its check; it is deleted and nothing will "
                                               "run")
                                    .arg(version);
        // A package that failed its check is deleted, so no later run picks it up as a kept
        // package.
        m_session.discard();
        giveUp();
        return;
    }
    const QString problem = m_session.prepareHandOff(host);
    if (!problem.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Install on quit: the update %1 could not be "
                                               "installed on quit: %2; it is not announced")
                                    .arg(version, problem);
        giveUp();
        return;
    }
    qInfo().noquote() << QStringLiteral("Install on quit: the update %1 is verified and waits "
                                        "for the host to quit")
                             .arg(version);
    emit ready(version);
}

void InstallOnQuit::giveUp()
{
    m_session.take({}, UpdateSession::Road::None);
    emit givenUp();
}

void InstallOnQuit::handOffAtQuit()
{
    CrashTraceScope trace(QStringLiteral("InstallOnQuit::handOffAtQuit"));
    const QString version = m_session.version();
    // An unverified session means the download or the check has not finished, so nothing is handed
    // over.
    if (!m_session.isVerified()) {
        qInfo().noquote() << QStringLiteral("Install on quit: the host quit before the update %1 "
                                            "was ready; nothing is installed")
                                 .arg(version);
        return;
    }
    // When claimHandOff refuses, nothing is started and nothing more is logged here.
    if (!m_session.claimHandOff())
        return;
    const QString problem = m_session.startPrepared();
    if (!problem.isEmpty()) {
        qWarning().noquote()
            << QStringLiteral("Install on quit: nothing is installed: %1").arg(problem);
        return;
    }
    qInfo().noquote() << QStringLiteral("Install on quit: the host quit; the launcher installs "
                                        "the update %1")
                             .arg(version);
}
