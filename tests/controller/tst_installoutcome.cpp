/*
 * Runs the real controller through one or more starts against a local HTTP service that answers
 * every "/update" check with 204 No Content, each start reading the launcher's outcome record from
 * the working folder. The private start() helper is the shared path: it launches a Controller,
 * answers any MessageTipBox with buttonRight while keeping its text, sends a non-mandatory update
 * command, waits for exactly one new request at the service and for the run to end, then hands
 * back the box text, that request's query and the "updateOutcome" frames. init() deletes both
 * outcome files before each test, so every case begins with only the record it writes itself.
 */
#include "controllerharness.h"
#include "flowfixture.h"
#include "logcapture.h"
#include "rawhttpserver.h"

#include "controller/installhandoff.h"
#include "update/workingfolder.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QProcess>
#include <QJsonObject>
#include <QtTest>

// The launcher's record of the last installation, taken by the controller's next start: the host
// hears it, the user is told once when it failed, and the next check carries it to the service.
class tst_InstallOutcome : public QObject, private FlowFixture
{
    Q_OBJECT

private:
    // Keeps every request target it receives in targets(); start() compares the list's size before
    // and after its command to pick out its own check's query.
    RawHttpServer m_service;

    // The file the controller reads at its start; tests write it directly, or have the real
    // launcher write it, before calling start().
    static QString recordPath()
    {
        return WorkingFolder::path() + QStringLiteral("/install-outcome.json");
    }
    // toldOnceAndReported requires this file to be absent after the first start, once that start's
    // check has carried the outcome to the service.
    static QString unreportedPath()
    {
        return WorkingFolder::path() + QStringLiteral("/install-outcome-unreported.json");
    }

    // A complete record; tests change only "result", so the frame the host receives can be
    // compared with the whole object, and the expected query suffix is built from its reason,
    // exitCode, from, to and road.
    static QJsonObject failedRecord()
    {
        return { { "from", "1.4.2.7" },
                 { "to", "2.0.1" },
                 { "road", "dialogs" },
                 { "result", "failed" },
                 { "reason", "exitCode" },
                 { "exitCode", 3 },
                 { "started", "2026-12-13T20:00:00Z" },
                 { "ended", "2026-12-13T20:00:09Z" },
                 { "hostRestarted", true },
                 { "hostRunningAfterWatch", true },
                 { "bucket", 42 } };
    }

    // The "value" of the "updateOutcome" frames the host received.
    static QList<QVariantMap> outcomeFrames(const HostPeer &host)
    {
        // Each message is parsed on its own; one that is not a JSON object gives an empty map,
        // whose missing "code" never matches, so it is skipped.
        QList<QVariantMap> values;
        for (const QString &message : host.messages) {
            const QVariantMap frame = QJsonDocument::fromJson(message.toUtf8()).object().toVariantMap();
            if (frame.value(QStringLiteral("code")) == QLatin1String("updateOutcome"))
                values << frame.value(QStringLiteral("value")).toMap();
        }
        return values;
    }

    // One start of the controller with release control on (a host's channel turns it on), which
    // checks once: what the box said (empty when none was shown) and the query of its check.
    void start(QString *shown, QByteArray *query, QList<QVariantMap> *frames,
               bool releaseControl = true)
    {
        Controller controller(m_launcherSource);
        // Registered before the link is up, because a box for a failed outcome may show right
        // after connecting; shown stays empty when no box appears.
        controller.driver.press(QStringLiteral("MessageTipBox"), QStringLiteral("buttonRight"),
                                DialogDriver::recordText(shown));
        QVERIFY(controller.connected());
        // Taken before sending, so the wait below also works for the second start of a test
        // against the same server.
        const qsizetype checks = m_service.targets().size();
        QVariantMap command = updateCommand(m_service.url(QStringLiteral("/update")).toString());
        command.insert(QStringLiteral("isMandatoryCheck"), false);
        if (releaseControl)
            command.insert(QStringLiteral("channel"), QStringLiteral("beta"));
        controller.host.send(command);
        // Exactly one new request is expected, which makes constLast() this start's query.
        QTRY_COMPARE(m_service.targets().size(), checks + 1);
        *query = m_service.targets().constLast();
        // The answer "no update" ends the run; a box still open holds the end until it closes.
        QTRY_COMPARE(controller.quits.size(), 1);
        // The run may only end once the box is gone; an open box would hold it.
        QVERIFY(!DialogDriver::visibleDialog(QStringLiteral("MessageTipBox")));
        *frames = outcomeFrames(controller.host);
    }

private slots:
    void initTestCase()
    {
        setUpFlow(QStringLiteral("tst_installoutcome"));
        QVERIFY(m_service.listen());
        // Every check gets "no update", so each start ends after a single request.
        m_service.setReply("/update", RawHttpServer::reply(204, "No Content"));
        QVERIFY(writeFile(hostPath(), "host"));
    }
    void init()
    {
        removeLeftovers();
        // Both files go, so a record left by an earlier case, such as an unusable one, cannot be
        // read again.
        QFile::remove(recordPath());
        QFile::remove(unreportedPath());
    }
    void cleanup() { closeDialogs(); }

    void toldOnceAndReported_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("releaseControl");
        // The "box" column holds the text the MessageTipBox shows, or "" when a succeeded install
        // shows none.
        QTest::newRow("the package exited with 3")
            << "failed" << "The last update could not be installed." << true;
        QTest::newRow("the host crashed at once after the update")
            << "hostDidNotStart" << "The last update was installed, but the program did not start."
            << true;
        QTest::newRow("installed") << "succeeded" << "" << true;
        QTest::newRow("failed, without release control: the check stays plain")
            << "failed" << "The last update could not be installed." << false;
    }

    // The first start tells the host and, on a failure, the user; its check carries the outcome.
    // The second start tells nobody and sends no outcome.
    void toldOnceAndReported()
    {
        QFETCH(QString, result);
        QFETCH(bool, releaseControl);
        QJsonObject record = failedRecord();
        record.insert(QStringLiteral("result"), result);
        // The record is written as it would be found on disk before the controller's start.
        QVERIFY(writeFile(recordPath(), QJsonDocument(record).toJson()));

        QString shown;
        QByteArray query;
        QList<QVariantMap> frames;
        start(&shown, &query, &frames, releaseControl);
        QTEST(shown.trimmed(), "box");
        QCOMPARE(frames.size(), 1);
        // The host receives the record unchanged as the frame's value.
        QCOMPARE(frames.first(), record.toVariantMap());
        if (releaseControl)
            QVERIFY2(query.endsWith("&outcome=" + result.toLatin1()
                                    + "&outcome_reason=exitCode&outcome_code=3&outcome_from=1.4.2.7"
                                      "&outcome_to=2.0.1&outcome_road=dialogs"),
                     query.constData());
        else
            QVERIFY2(query.endsWith("&verify=" + query.split('=').constLast()), query.constData());
        // The record is consumed by the first start, which is why the second start below finds
        // nothing to tell.
        QVERIFY(!QFile::exists(recordPath()));
        // Polled rather than checked once, as the run may end before the file is gone.
        QTRY_VERIFY(!QFile::exists(unreportedPath()));

        shown.clear();
        start(&shown, &query, &frames);
        QVERIFY(shown.isEmpty());
        QVERIFY(frames.isEmpty());
        // Told once: no box, no frame and no outcome fields on the second check.
        QVERIFY2(!query.contains("outcome"), query.constData());
    }

    // The first window fixes how the process draws its dialogs, so the box waits for the host's
    // "setUpdate", which chooses; the host hears the outcome at once.
    void boxWaitsForTheHostsDrawingChoice()
    {
        // Written before the controller starts, and no command is sent until later, so nothing has
        // chosen how dialogs are drawn.
        QVERIFY(writeFile(recordPath(), QJsonDocument(failedRecord()).toJson()));
        Controller controller(m_launcherSource);
        QString shown;
        controller.driver.press(QStringLiteral("MessageTipBox"), QStringLiteral("buttonRight"),
                                DialogDriver::recordText(&shown));
        QVERIFY(controller.connected());
        // The frame reaches the host right after connecting, without any command.
        QTRY_COMPARE(outcomeFrames(controller.host).size(), 1);
        // A pause long enough for a premature box to appear; shown must still be empty.
        QTest::qWait(300);
        QVERIFY(shown.isEmpty());
        // This "setUpdate" makes the drawing choice, after which the waiting box is shown and
        // answered.
        controller.host.send(updateCommand(m_service.url(QStringLiteral("/update")).toString()));
        QTRY_COMPARE(shown.trimmed(), QStringLiteral("The last update could not be installed."));
    }

    // The record the real launcher writes for a package that exits with 3 on install on quit is
    // the one the next start tells of.
    void launcherRecordOfAFailedPackage()
    {
        const QString package = WorkingFolder::path() + QStringLiteral("/Setup.exe");
        QFile::remove(package);
        // The runner probe stands in as the package, so a real process runs and exits.
        QVERIFY(QFile::copy(QStringLiteral(RUNNERPROBE_PATH), package));
        QFile file(package);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The digest of the copied file, passed to the launcher with the package.
        const QString md5 = QString::fromLatin1(
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
        // The last map names where the launcher writes its record and the from, to and road
        // values; road "quit" comes back below as outcome_road=quit.
        const QStringList args = InstallHandoff::launcherArguments(
            package, md5, hostPath(), 0, QStringLiteral("en"), 5000, true, QString(), QString(),
            {}, false,
            { { QStringLiteral("outcomeFile"), recordPath() },
              { QStringLiteral("from"), QStringLiteral("1.4.2.7") },
              { QStringLiteral("to"), QStringLiteral("2.0.1") },
              { QStringLiteral("road"), QStringLiteral("quit") } });
        QProcess launcher;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Sets the exit code the assertions below expect from the package: exitCode 3 in the frame
        // and outcome_code=3 in the query.
        environment.insert(QStringLiteral("RUNNERPROBE_EXIT"), QStringLiteral("3"));
        launcher.setProcessEnvironment(environment);
        launcher.start(QStringLiteral(SETUPRUNNER_PATH), args);
        QVERIFY(launcher.waitForFinished(60000));
        // The launcher's standard error is the failure message if no record was written.
        QVERIFY2(QFile::exists(recordPath()), launcher.readAllStandardError().constData());

        QString shown;
        QByteArray query;
        QList<QVariantMap> frames;
        start(&shown, &query, &frames);
        QCOMPARE(shown.trimmed(), QStringLiteral("The last update could not be installed."));
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames.first().value(QStringLiteral("result")).toString(),
                 QStringLiteral("failed"));
        QCOMPARE(frames.first().value(QStringLiteral("exitCode")).toInt(), 3);
        QVERIFY2(query.endsWith("&outcome=failed&outcome_reason=exitCode&outcome_code=3"
                                "&outcome_from=1.4.2.7&outcome_to=2.0.1&outcome_road=quit"),
                 query.constData());
        QFile::remove(package);
    }

    void unusableRecordIsDropped_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("link");
        QJsonObject unknown = failedRecord();
        unknown.insert(QStringLiteral("result"), QStringLiteral("exploded"));
        // Truncated JSON with no closing brace.
        QTest::newRow("no JSON") << QByteArray("{\"result\":\"failed\"") << false;
        QTest::newRow("an unknown result") << QJsonDocument(unknown).toJson() << false;
        // Valid JSON followed by 70 KiB of spaces, so only the file's size can reject it.
        QTest::newRow("larger than a record can be")
            << QJsonDocument(failedRecord()).toJson() + QByteArray(70 * 1024, ' ') << false;
        // recordPath becomes a symbolic link to a well-formed record in another folder.
        QTest::newRow("a link to a record elsewhere") << QJsonDocument(failedRecord()).toJson()
                                                      << true;
    }

    // Logged and removed: no frame, no box, no outcome in the check.
    void unusableRecordIsDropped()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, link);
        if (link) {
            QVERIFY(writeFile(path(QStringLiteral("elsewhere.json")), content));
            QVERIFY(QFile::link(path(QStringLiteral("elsewhere.json")), recordPath()));
        } else {
            QVERIFY(writeFile(recordPath(), content));
        }
        const LogCapture log;
        QString shown;
        QByteArray query;
        QList<QVariantMap> frames;
        start(&shown, &query, &frames);
        // Exactly one log line starts with this text for each kind of unusable record.
        QCOMPARE(LogCapture::count(QStringLiteral("The last installation's record")), 1);
        QVERIFY(shown.isEmpty());
        QVERIFY(frames.isEmpty());
        QVERIFY2(!query.contains("outcome"), query.constData());
        // QFileInfo::exists follows links, so a dangling link would pass it; the isSymLink check
        // makes sure the link itself is gone.
        QVERIFY(!QFileInfo::exists(recordPath()) && !QFileInfo(recordPath()).isSymLink());
        // Only the link is removed; the file it pointed to is left alone.
        if (link)
            QVERIFY(QFile::exists(path(QStringLiteral("elsewhere.json"))));
    }
};

FLOW_TEST_MAIN(tst_InstallOutcome)
#include "tst_installoutcome.moc"
