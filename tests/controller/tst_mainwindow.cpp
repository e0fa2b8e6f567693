/*
 * Tests MainWindow, the controller, in this process, linked to a LoopbackHost that sends frames as
 * the host would. startController builds a fresh host and window with short delays and a counting
 * terminate hook, waits for the "UpdaterModule|1" greeting, then spies on
 * ProxyClient::receivedDate; sendCommands waits on that spy, so assertions read the window's
 * members only after each frame was handled. fields, initialFields and afterCommand turn those
 * members into comparable maps for the setUpdate rows. A server that never answers and a 5 ms
 * timer that answers visible MessageTipBoxes keep manual checks and their modal loops from
 * blocking the tests.
 */
#include "style/globalstyle.h"
#include "controller/mainwindow.h"
#include "hostlink/proxyclient.h"
#include "logcapture.h"
#include "loopbackhost.h"
#include "qmlui/imagesmodule.h"
#include "qmlui/loadingbox.h"
#include "qmlui/messagetipbox.h"
#include "qmlui/rectangleitem.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using Fields = QVariantMap;

class tst_MainWindow : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and kept for the whole run, so LogCapture::lines() accumulates
    // across tests; ignoredCommands looks only at the lines added after its own snapshot.
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<LoopbackHost> m_host;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<QSignalSpy> m_handled;
    // Counts calls of the terminateProcess option, which replaces ending the process; init() sets
    // it back to 0.
    int m_terminations = 0;
    // An update server that accepts and never answers: a manual check ends only by its time-out.
    QTcpServer m_silentServer;
    // Answers the tip a failed manual check leaves, so its modal loop does not hold the test.
    QTimer m_tipCloser;

    QString withSilentServer(QString frame) const
    {
        return frame.insert(1,
                            QStringLiteral("\"strServerAddr\":\"http://127.0.0.1:%1/update\",")
                                .arg(m_silentServer.serverPort()));
    }

    // A controller with a short link delay and check time-out, linked to a fresh loopback host.
    bool startController(int checkTimeout = 10000)
    {
        m_host = std::make_unique<LoopbackHost>();
        MainWindow::Options options;
        // 1 ms instead of the 150 ms default seen in initialStateAndDelayedLink, so the link comes
        // up almost at once.
        options.proxyClientDelay = 1;
        options.checkTimeout = checkTimeout;
        options.terminateProcess = [this] { ++m_terminations; };
        m_window = std::make_unique<MainWindow>("UpdaterModule", m_host->url().toString(), "de",
                                                options);
        // Fails when no client connects or its first frame is not the greeting; the spy is only
        // created once the link exists.
        if (!m_host->waitForClient() || m_host->nextFrame() != "UpdaterModule|1")
            return false;
        // Connected after the controller's own handler, so a recorded command is a handled one.
        m_handled
            = std::make_unique<QSignalSpy>(m_window->m_proxyClient, &ProxyClient::receivedDate);
        return true;
    }

    // Sends host frames and returns once the controller has handled all of them.
    bool sendCommands(const QStringList &frames)
    {
        // Counted from the spy's current size, so commands handled by earlier calls do not satisfy
        // this wait.
        const qsizetype expected = m_handled->size() + frames.size();
        for (const QString &frame : frames)
            m_host->send(frame);
        while (m_handled->size() < expected) {
            // Each handled frame must come within 5 s of the previous one, else the call returns
            // false.
            if (!m_handled->wait(5000))
                return false;
        }
        return true;
    }

    static QString json(const QVariantMap &map)
    {
        // toJson() indents by default; the controller receives that text as one frame.
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson());
    }

    Fields fields() const
    {
        const MainWindow &w = *m_window;
        const UpdateManager &u = w.m_updateManager;
        // Keys use the m_ names the setUpdate rows expect, even for values that live in m_host or
        // in the update manager.
        return { { "m_dirPath", w.m_host.copyInstallPath },
                 { "strLang", u.strLang },
                 { "strPid", u.strPid },
                 { "strPlatForm", u.strPlatForm },
                 { "strVersion", u.strVersion },
                 { "packageType", u.packageType },
                 { "strServerAddr", u.strServerAddr },
                 { "history", u.history },
                 { "m_isMandatoryCheck", w.m_isMandatoryCheck },
                 { "m_isIntervalCheck", w.m_isIntervalCheck },
                 { "m_isDirectInstallation", w.m_host.direct },
                 { "m_exePath", w.m_host.exePath },
                 { "m_isAdmini", w.m_host.isAdmini },
                 { "m_installTimeout", w.m_host.installTimeout } };
    }

    static Fields initialFields()
    {
        // A default-built UpdateManager supplies the manager's defaults; the window's own defaults
        // are literal: mandatory check on, admin on, install time-out 65000.
        const UpdateManager fresh;
        return { { "m_dirPath", "" },
                 { "strLang", fresh.strLang },
                 { "strPid", fresh.strPid },
                 { "strPlatForm", fresh.strPlatForm },
                 { "strVersion", fresh.strVersion },
                 { "packageType", fresh.packageType },
                 { "strServerAddr", fresh.strServerAddr },
                 { "history", fresh.history },
                 { "m_isMandatoryCheck", true },
                 { "m_isIntervalCheck", false },
                 { "m_isDirectInstallation", false },
                 { "m_exePath", "" },
                 { "m_isAdmini", true },
                 { "m_installTimeout", 65000 } };
    }

    // What a "setUpdate" leaves when it lacks every key but those in changes: everything is read,
    // only "isAdmini" and "installTimeout" keep what they held before.
    static Fields afterCommand(const Fields &before, const Fields &changes = {})
    {
        Fields f { { "m_dirPath", "" },
                   { "strLang", "" },
                   { "strPid", "" },
                   { "strPlatForm", "" },
                   { "strVersion", "" },
                   { "packageType", "" },
                   { "strServerAddr", "" },
                   { "history", false },
                   { "m_isMandatoryCheck", false },
                   { "m_isIntervalCheck", false },
                   { "m_isDirectInstallation", false },
                   { "m_exePath", "" },
                   { "m_isAdmini", before.value("m_isAdmini") },
                   { "m_installTimeout", before.value("m_installTimeout") } };
        // insert() overwrites the listed keys, so changes holds only what the command carried: the
        // overwrite row puts m_isAdmini true and m_installTimeout 5 over fullFields' false and
        // 30000.
        f.insert(changes);
        return f;
    }

private slots:
    void initTestCase()
    {
        // Keeps standard paths, and with them stored settings, apart from the user's own.
        QStandardPaths::setTestModeEnabled(true);
        m_log = std::make_unique<LogCapture>();
        // What the entry point registers before the controller exists.
        registerImagesModule();
        RectangleItem::registerType();
        // Connections are accepted into the pending queue and never read or answered, so a check
        // against it can only end by the check time-out.
        QVERIFY(m_silentServer.listen(QHostAddress::LocalHost));
        // Every 5 ms each visible top-level MessageTipBox is answered with the right button,
        // whichever test opened it.
        connect(&m_tipCloser, &QTimer::timeout, this, [] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *tip = qobject_cast<MessageTipBox *>(widget);
                if (tip && tip->isVisible())
                    emit tip->buttonEvent(MessageTipBase::ButtonRight);
            }
        });
        m_tipCloser.start(5);
    }

    void init() { m_terminations = 0; }

    void cleanup()
    {
        // The spy watches the proxy client owned by the window, so it goes first; the window goes
        // before the host it is linked to.
        m_handled.reset();
        m_window.reset();
        m_host.reset();
    }

    void initialStateAndDelayedLink()
    {
        m_host = std::make_unique<LoopbackHost>();
        // No options given, so the defaults checked below apply.
        MainWindow window("UpdaterModule", m_host->url().toString(), "de");
        // Nothing is linked yet right after construction, because the link waits for
        // proxyClientDelay.
        QCOMPARE(window.m_proxyClient, nullptr);
        QVERIFY(window.isHidden());
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(window.testAttribute(Qt::WA_NoSystemBackground));
        QCOMPARE(window.m_host.language, QStringLiteral("de"));
        QVERIFY(!window.m_isFinished);
        QVERIFY(!window.m_session.isVerified());
        QVERIFY(!window.m_checkTimer.isActive());
        QCOMPARE(window.m_loadingBox, nullptr);
        QCOMPARE(window.m_options.proxyClientDelay, 150);
        QCOMPARE(window.m_options.checkTimeout, 10000);

        QVERIFY(m_host->waitForClient());
        QCOMPARE(m_host->nextFrame(), QStringLiteral("UpdaterModule|1"));
        QVERIFY(window.m_proxyClient);
        // Once linked, the proxy client exists and is a child of the window, so it is deleted with
        // it.
        QCOMPARE(window.m_proxyClient->parent(), &window);
    }

    void hostClosingEndsTheProcess()
    {
        QVERIFY(startController());
        m_host->close();
        // Closing the host calls the terminate hook once.
        QTRY_COMPARE(m_terminations, 1);
    }

    void setUpdate_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<Fields>("expected");

        const QVariantMap full { { "code", "setUpdate" },
                                 { "copyInstallPath", "/opt/copy" },
                                 { "strLang", "de" },
                                 { "strPid", "77" },
                                 { "strPlatForm", "win64" },
                                 { "strVersion", "3.1.0" },
                                 { "packageType", "full" },
                                 { "strServerAddr", "http://127.0.0.1:1/update" },
                                 { "history", true },
                                 { "isMandatoryCheck", false },
                                 { "isIntervalCheck", true },
                                 { "isDirectInstallation", true },
                                 { "exePath", "C:/Host/host.exe" },
                                 { "isAdmini", false },
                                 { "installTimeout", 30000 },
                                 { "setGraphicsApi", 1 },
                                 { "isCheck", false } };
        const Fields fullFields { { "m_dirPath", "/opt/copy" },
                                  { "strLang", "de" },
                                  { "strPid", "77" },
                                  { "strPlatForm", "win64" },
                                  { "strVersion", "3.1.0" },
                                  { "packageType", "full" },
                                  { "strServerAddr", "http://127.0.0.1:1/update" },
                                  { "history", true },
                                  { "m_isMandatoryCheck", false },
                                  { "m_isIntervalCheck", true },
                                  { "m_isDirectInstallation", true },
                                  { "m_exePath", "C:/Host/host.exe" },
                                  { "m_isAdmini", false },
                                  { "m_installTimeout", 30000 } };
        const QString empty = R"({"code":"setUpdate"})";

        QTest::newRow("every key") << QStringList { json(full) } << fullFields;
        // A command with no key resets every field it could set except the admin flag and install
        // time-out.
        QTest::newRow("no key, fresh controller")
            << QStringList { empty } << afterCommand(initialFields());
        QTest::newRow("every key, then no key")
            << QStringList { json(full), empty } << afterCommand(fullFields);
        QTest::newRow("no key, then every key") << QStringList { empty, json(full) } << fullFields;
        QTest::newRow("admin flag and time-out overwritten when present")
            << QStringList { json(full),
                             R"({"code":"setUpdate","isAdmini":true,"installTimeout":5})" }
            << afterCommand(fullFields, { { "m_isAdmini", true }, { "m_installTimeout", 5 } });
        // Texts take numbers and booleans as their text, objects and arrays as empty text; flags
        // take 1 as true and strings as true unless empty, "0" or "false"; the time-out takes a
        // numeric string as its number.
        QTest::newRow("lenient conversions")
            << QStringList { R"({"code":"setUpdate","copyInstallPath":12,"exePath":{"a":1},
                                 "strVersion":2.5,"packageType":true,"strPid":[1],
                                 "history":"yes","isMandatoryCheck":"true",
                                 "isIntervalCheck":"false","isDirectInstallation":1,
                                 "isAdmini":"0","installTimeout":"4500"})" }
            << afterCommand(initialFields(),
                            { { "m_dirPath", "12" },
                              { "strVersion", "2.5" },
                              { "packageType", "true" },
                              { "history", true },
                              { "m_isMandatoryCheck", true },
                              { "m_isDirectInstallation", true },
                              { "m_isAdmini", false },
                              { "m_installTimeout", 4500 } });
        // A time-out string that is no number converts to 0 instead of keeping the earlier 65000.
        QTest::newRow("time-out that is no number reads as 0")
            << QStringList { R"({"code":"setUpdate","installTimeout":"soon"})" }
            << afterCommand(initialFields(), { { "m_installTimeout", 0 } });
    }

    void setUpdate()
    {
        QFETCH(QStringList, commands);
        QFETCH(Fields, expected);
        QVERIFY(startController());
        QVERIFY(sendCommands(commands));
        QCOMPARE(fields(), expected);
        // count() counts lines equal to "setUpdate", one per handled command at least; ">="
        // because the log keeps lines from earlier tests.
        QCOMPARE(LogCapture::lines().count("setUpdate") >= commands.size(), true);
    }

    // Each command stores its parameters first and then asks the update server with them.
    void setUpdateStartsACheck()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QStringList requests;
        // Records the path of each GET request line and never replies, so both checks stay open.
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, &requests] {
                for (const QByteArray &line : socket->readAll().split('\n')) {
                    if (line.startsWith("GET "))
                        requests << QString::fromUtf8(line.split(' ').value(1));
                }
            });
        });
        const QString address
            = QStringLiteral("http://127.0.0.1:%1/update").arg(server.serverPort());

        QVERIFY(startController());
        // A new check aborts the one before it, so the second command waits for the first
        // request to be on the wire.
        QVERIFY(sendCommands({ json({ { "code", "setUpdate" },
                                      { "strServerAddr", address },
                                      { "strLang", "de" },
                                      { "strPid", "77" },
                                      { "strPlatForm", "win64" },
                                      { "strVersion", "3.1.0" },
                                      { "packageType", "full" },
                                      { "channel", "beta" },
                                      { "history", true } }) }));
        QTRY_COMPARE(requests.size(), 1);
        QVERIFY(sendCommands({ json({ { "code", "setUpdate" },
                                      { "strServerAddr", address },
                                      { "strPid", "78" },
                                      { "strVersion", "3.2.0" } }) }));

        QTRY_COMPARE(requests.size(), 2);
        requests.sort(); // two connections, read in no fixed order; "lang=&" sorts first
        // The first command's request: all its fields in the signed part, ending at "verify=".
        QVERIFY2(requests.at(1).startsWith(
                     "/update?&a=u&lang=de&pid=77&platform=win64&v=3.1.0&history=1&verify="),
                 qPrintable(requests.at(1)));
        // The host's channel turns release control on: the channel and the rollout bucket
        // after the signed fields.
        QVERIFY2(QRegularExpression("&package_type=full&channel=beta&bucket=\\d\\d?$")
                     .match(requests.at(1))
                     .hasMatch(),
                 qPrintable(requests.at(1)));
        // Without it (no Updater.ini here) the plain query, with nothing after the signature.
        QVERIFY2(QRegularExpression("^/update\\?&a=u&lang=&pid=78&platform=&v=3\\.2\\.0&verify="
                                    "[0-9a-f]{32}$")
                     .match(requests.at(0))
                     .hasMatch(),
                 qPrintable(requests.at(0)));
    }

    // The back end is process-wide and the OpenGL flag is never cleared, so this runs as one
    // sequence: software choices first, then OpenGL, then software again with the flag kept.
    void graphicsApi()
    {
        QVERIFY(startController());
        struct Step
        {
            const char *command;
            const char *backend;
            bool openGLFlag;
        };
        // Values 1, 4, 5, a missing key and the string "OpenGL" keep the software back end; 3 or
        // "3" switch to "rhi" and set the flag, and later software choices leave the flag set.
        const Step steps[] = {
            { R"({"code":"setUpdate","setGraphicsApi":1})", "software", false },
            { R"({"code":"setUpdate","setGraphicsApi":4})", "software", false },
            { R"({"code":"setUpdate","setGraphicsApi":5})", "software", false },
            { R"({"code":"setUpdate"})", "software", false },
            { R"({"code":"setUpdate","setGraphicsApi":"OpenGL"})", "software", false },
            { R"({"code":"setUpdate","setGraphicsApi":3})", "rhi", true },
            { R"({"code":"setUpdate","setGraphicsApi":1})", "software", true },
            { R"({"code":"setUpdate","setGraphicsApi":"3"})", "rhi", true },
            { R"({"code":"setUpdate","setGraphicsApi":0})", "software", true },
        };
        for (const Step &step : steps) {
            QVERIFY(sendCommands({ step.command }));
            QVERIFY2(QQuickWindow::sceneGraphBackend() == QLatin1String(step.backend),
                     step.command);
            // GlobalStyle is a single instance, so the flag seen here carries over into every
            // later step and test.
            QVERIFY2(GlobalStyle::getInstance()->graphicsApiOpenGL() == step.openGLFlag,
                     step.command);
        }
    }

    void setStyle_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("appFontFamily"); // empty: the application font is left alone
        QTest::addColumn<QVariantMap>("variants");

        // "font" sets the application font and the style's "font" entry; without it the entry
        // becomes empty text; a style that is not an object is ignored and a numeric font 7 is
        // taken as "7".
        QTest::newRow("with font")
            << R"({"code":"setStyle","font":"Noto Sans","style":{"主题":"dark"}})"
            << "Noto Sans" << QVariantMap { { "主题", "dark" }, { "font", "Noto Sans" } };
        QTest::newRow("without font") << R"({"code":"setStyle","style":{"主题":"light"}})"
                                      << "" << QVariantMap { { "主题", "light" }, { "font", "" } };
        QTest::newRow("font beats the style's font entry")
            << R"({"code":"setStyle","font":"Serif","style":{"font":"Mono"}})"
            << "Serif" << QVariantMap { { "font", "Serif" } };
        QTest::newRow("style's font entry replaced by empty text")
            << R"({"code":"setStyle","style":{"font":"Mono"}})"
            << "" << QVariantMap { { "font", "" } };
        QTest::newRow("style not an object") << R"({"code":"setStyle","style":[1,2],"font":7})"
                                             << "7" << QVariantMap { { "font", "7" } };
    }

    void setStyle()
    {
        QFETCH(QString, command);
        QFETCH(QString, appFontFamily);
        QFETCH(QVariantMap, variants);
        QVERIFY(startController());
        // A known family before the command tells a left-alone application font from a changed
        // one.
        QApplication::setFont(QFont("Untouched Family", 9));

        QVERIFY(sendCommands({ command }));

        const QFont font = QApplication::font();
        if (appFontFamily.isEmpty()) {
            QCOMPARE(font.family(), QStringLiteral("Untouched Family"));
        } else {
            QCOMPARE(font.family(), appFontFamily);
            // A font the command sets comes with 12 points and no italics.
            QCOMPARE(font.pointSize(), 12);
            QVERIFY(!font.italic());
        }
        const QVariantMap stored = GlobalStyle::getInstance()->variants();
        // Only the listed keys are compared, since the shared GlobalStyle keeps entries from
        // earlier tests.
        for (auto it = variants.cbegin(); it != variants.cend(); ++it)
            QCOMPARE(stored.value(it.key()), it.value());
    }

    void ignoredCommands_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("activateWindow") << R"({"code":"activateWindow","font":"X"})";
        // Codes are matched case-sensitively, so "setupdate" is ignored.
        QTest::newRow("unknown code") << R"({"code":"setupdate","isAdmini":false})";
        QTest::newRow("no code") << R"({"isAdmini":false,"installTimeout":1})";
        QTest::newRow("not JSON") << "setUpdate";
    }

    // Nothing changes and the controller writes nothing to the log.
    void ignoredCommands()
    {
        QFETCH(QString, frame);
        QVERIFY(startController());
        const QVariantMap style = GlobalStyle::getInstance()->variants();
        const QStringList before = LogCapture::lines();
        QVERIFY(sendCommands({ frame }));
        QCOMPARE(fields(), initialFields());
        QCOMPARE(GlobalStyle::getInstance()->variants(), style);
        // Only lines added by this command are checked.
        for (const QString &line : LogCapture::lines().mid(before.size()))
            QVERIFY2(!line.contains("activateWindow") && !line.startsWith("set"), qPrintable(line));
    }

    // The box runs a nested event loop inside the command handler, so what happens while it is
    // open is watched from a timer that fires inside that loop.
    void whileBoxOpen(QTimer &poll, std::function<void(LoadingBox *)> action)
    {
        // The action runs only on ticks where the window has a visible loading box; the timer
        // keeps firing inside the box's nested loop.
        connect(&poll, &QTimer::timeout, this, [this, action] {
            if (m_window->m_loadingBox && m_window->m_loadingBox->isVisible())
                action(m_window->m_loadingBox);
        });
        poll.start(5);
    }

    void manualCheckClosesOnTimeOut()
    {
        // A 200 ms check time-out, so the silent server's check ends quickly.
        QVERIFY(startController(200));
        QTimer poll;
        QPointer<LoadingBox> seen;
        bool mandatory = false;
        bool timerRunning = false;
        QSize size;
        whileBoxOpen(poll, [&](LoadingBox *box) {
            seen = box;
            mandatory = m_window->m_isMandatoryCheck;
            timerRunning = m_window->m_checkTimer.isActive();
            size = box->size();
        });

        // sendCommands returns only once the handler, and with it the box's nested loop, has
        // returned.
        QVERIFY(sendCommands({ withSilentServer(
            R"({"code":"setUpdate","isCheck":true,"isMandatoryCheck":false})") }));

        // While the box was open the check counted as mandatory despite the command's false, and
        // the check timer ran.
        QVERIFY(mandatory);
        QVERIFY(timerRunning);
        QCOMPARE(size, QSize(530, 210));
        // After the time-out the box is deleted, the window's pointer cleared and the timer
        // stopped.
        QVERIFY(seen.isNull());
        QCOMPARE(m_window->m_loadingBox, nullptr);
        QVERIFY(!m_window->m_checkTimer.isActive());
        QVERIFY(m_window->m_isMandatoryCheck);
    }

    void manualCheckHandlesCommandsWhileOpen()
    {
        QVERIFY(startController(60000));
        QTimer poll;
        bool sent = false;
        bool handledWhileOpen = false;
        whileBoxOpen(poll, [&](LoadingBox *) {
            // Sent once from inside the box; the frame can only be handled by the nested loop, as
            // the outer handler has not returned.
            if (!sent)
                m_host->send(withSilentServer(R"({"code":"setUpdate","exePath":"inside"})"));
            sent = true;
            if (m_window->m_host.exePath == "inside") {
                handledWhileOpen = true;
                // Ends the check at once instead of waiting the 60 s time-out.
                m_window->onCheckTimeOut();
            }
        });

        QVERIFY(sendCommands({ withSilentServer(R"({"code":"setUpdate","isCheck":true})") }));
        QTRY_VERIFY(handledWhileOpen);
        QCOMPARE(m_window->m_loadingBox, nullptr);
    }

    void hostClosingWhileCheckBoxOpen()
    {
        QVERIFY(startController(60000));
        QTimer poll;
        bool closed = false;
        whileBoxOpen(poll, [&](LoadingBox *) {
            // The host goes away while the box is open.
            if (!closed)
                m_host->close();
            closed = true;
            // Once the terminate hook has run, the box is closed so the handler returns.
            if (m_terminations)
                m_window->onCheckTimeOut();
        });
        QVERIFY(sendCommands({ withSilentServer(R"({"code":"setUpdate","isCheck":true})") }));
        // The host's close ends the process exactly once, even with the box open.
        QCOMPARE(m_terminations, 1);
    }

    // quit() only acts inside the application's own event loop, so the test runs one.
    void loadingBoxButtonQuits()
    {
        QVERIFY(startController(60000));
        // Sent directly, not through sendCommands, because the handler only returns after exec()
        // below is running.
        m_host->send(withSilentServer(R"({"code":"setUpdate","isCheck":true})"));
        QTimer poll;
        whileBoxOpen(poll,
                     [](LoadingBox *box) { emit box->buttonEvent(MessageTipBase::ButtonLeft); });
        // exec() returns 0 when the box's button quits; after 10 s this exits with 1, so a missing
        // quit fails the comparison instead of hanging.
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
