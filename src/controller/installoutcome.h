#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <utility>

class UpdateManager;

// How the last hand-off ended, as the installer launcher recorded it in the working folder. The
// next start takes a new record once: it is logged, the host and (when it failed) the user are
// told, and it waits as unreported until a check carrying it to the service got an answer.
class InstallOutcome : public QObject
{
    Q_OBJECT

public:
    // Takes the new record, and watches the manager's answers: one to a check that carried the
    // record reports it.
    explicit InstallOutcome(UpdateManager &manager, QObject *parent = nullptr);

    // Where the launcher writes its record in the working folder; empty without one.
    static QString recordPath();

    // The new record found at construction, once; empty when there was none or it was unusable
    // (logged and removed). Only known fields of the right kinds are kept.
    QVariantMap takeNew() { return std::exchange(m_new, {}); }
    // Whether the record tells of an installation that failed or a host that did not start.
    static bool failed(const QVariantMap &record);

    // Before a check: with the vendor's release control the unreported record goes with it;
    // without, nothing is ever sent, so nothing waits to be.
    void prepareCheck(bool releaseControl);

private:
    void onAnswer();
    // The record's "outcome" fields for the next check, in place of earlier ones; none for an
    // empty record.
    void setQueryFields(const QVariantMap &record);
    static QString unreportedPath();
    static QVariantMap readRecord(const QString &path, QString *problem);
    // Reads the new record and moves it aside as unreported: a record is taken once.
    static QVariantMap readNew();

    UpdateManager &m_manager;
    QVariantMap m_new;
    // Whether the check under way carries the unreported record.
    bool m_carried = false;
};
