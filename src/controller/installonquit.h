#pragma once

#include "controller/updatesession.h"
#include "signing/packageverifier.h"

#include <QObject>
#include <QString>
#include <QVariantHash>

// Install on quit: an offer downloaded and verified without a dialog, announced to the host only
// once everything the hand-off needs has been proven, and handed to the launcher when the host
// quits. It shows nothing; the controller tells the host and the user.
class InstallOnQuit : public QObject
{
    Q_OBJECT

public:
    explicit InstallOnQuit(UpdateSession &session, QObject *parent = nullptr);

    bool isRunning() const { return m_session.road() == UpdateSession::Road::InstallOnQuit; }

    // Takes offer: a package kept from an earlier run is checked, else it is downloaded; on a
    // metered connection nothing is downloaded on its own and the offer goes to the dialogs.
    void start(const QVariantHash &offer, const UpdateSession::Host &host);
    // The package's check: announced when it holds and the hand-off can go, else dropped.
    void onChecked(PackageVerifier::Outcome outcome, const UpdateSession::Host &host);
    // The host has quit: the prepared launch starts after its cheap checks once more; a download
    // still running hands over nothing (the next start resumes it).
    void handOffAtQuit();
    // The metered rule holds for the whole silent download: it stops (the partial file stays, and
    // the next download resumes it) and the update goes to the dialogs, as at the start.
    void onMeteredChanged(bool metered);

signals:
    // Verified and prepared: "updateReady" may be announced.
    void ready(const QString &version);
    void offerInDialogs(const QVariantHash &offer);
    // Nothing will be installed on quit.
    void givenUp();

private:
    void giveUp();

    UpdateSession &m_session;
};
