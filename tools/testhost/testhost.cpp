#include "testhost.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTextStream>
#include <QTimer>
#include <QWebSocket>

namespace {

void say(const QString &line)
{
    // One stream for all output; Qt::endl flushes every line, so these lines keep their order with
    // the updater's forwarded output.
    static QTextStream out(stdout);
    out << line << Qt::endl;
}

// One frame on one output line: JSON compacted, anything else with its line breaks escaped.
QString oneLine(const QString &frame)
{
    // A frame that parses as JSON is printed compacted; any other text is escaped.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(frame.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError)
        return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    QString text = frame;
    // The backslash is escaped first, so a real line break prints as \n and a typed backslash-n
    // prints as \\n.
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
}

} // namespace

TestHost::TestHost(Settings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_server(QStringLiteral("testhost"), QWebSocketServer::NonSecureMode)
{
    connect(&m_server, &QWebSocketServer::newConnection, this, &TestHost::onNewConnection);
    connect(&m_updater, &QProcess::finished, this, &TestHost::onUpdaterFinished);
    connect(&m_updater, &QProcess::errorOccurred, this, &TestHost::onUpdaterError);
    // The updater's standard output and error go straight to testhost's own.
    m_updater.setProcessChannelMode(QProcess::ForwardedChannels);
}

bool TestHost::start()
{
    if (!m_server.listen(QHostAddress::LocalHost, m_settings.port)) {
        say(QStringLiteral("testhost: cannot listen on 127.0.0.1:%1: %2")
                .arg(m_settings.port)
                .arg(m_server.errorString()));
        return false;
    }
    const QString url = m_server.serverUrl().toString();
    say(QStringLiteral("testhost: listening on %1").arg(url));

    if (m_settings.timeout > 0) {
        // The time-out counts from start, not from the connection, and ends the run with 2.
        QTimer::singleShot(m_settings.timeout, this, [this] {
            say(QStringLiteral("testhost: time-out after %1 ms").arg(m_settings.timeout));
            finish(2);
        });
    }

    QStringList arguments = m_settings.updaterArguments;
    // Gives name, url, language, organisation, application.
    arguments.insert(1, url);
    // For display only: the arguments are joined with spaces and not quoted.
    const QString command = m_settings.updaterPath + QLatin1Char(' ') + arguments.join(' ');
    if (!m_settings.startUpdater) {
        say(QStringLiteral("testhost: start the updater with: %1").arg(command));
        return true;
    }
    say(QStringLiteral("testhost: starting %1").arg(command));
    // Starts asynchronously; a failure to start arrives in onUpdaterError.
    m_updater.start(m_settings.updaterPath, arguments);
    return true;
}

void TestHost::onNewConnection()
{
    QWebSocket *socket = m_server.nextPendingConnection();
    // Only the first connection is kept; m_link is not reset when the link closes, so a reconnect
    // afterwards is refused too.
    if (m_link) {
        say(QStringLiteral("testhost: second connection refused"));
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        socket->deleteLater();
        return;
    }
    m_link = socket;
    say(QStringLiteral("testhost: updater connected"));
    connect(m_link, &QWebSocket::textMessageReceived, this, &TestHost::onFrame);
    connect(m_link, &QWebSocket::disconnected, this, &TestHost::onLinkClosed);
}

void TestHost::onFrame(const QString &frame)
{
    say(QStringLiteral("recv: %1").arg(oneLine(frame)));
    // Every frame is kept so that a later waitFor can match a frame that arrived before its step
    // ran.
    m_frames << frame;
    // The script starts once the updater has registered with its first frame.
    if (m_frames.size() == 1 || (m_stepPending && !m_waitingFor.isEmpty())) {
        // Cleared so runNextStep's loop runs again and re-checks the waiting step against the
        // frames after the cursor.
        m_stepPending = false;
        runNextStep();
    }
}

void TestHost::onLinkClosed()
{
    say(QStringLiteral("testhost: link closed"));
    // Started so onUpdaterFinished can report how long the updater took to exit after the link
    // closed.
    m_sinceLinkClosed.start();
    m_link->deleteLater();
    // With --no-start there is no updater process whose exit would end the run, so the link
    // closing ends it with 0.
    if (!m_settings.startUpdater)
        finish(0);
}

void TestHost::onUpdaterFinished(int exitCode, QProcess::ExitStatus status)
{
    // A crash ends the run with 3; a normal exit passes the updater's own code through.
    if (status != QProcess::NormalExit) {
        say(QStringLiteral("testhost: updater crashed"));
        finish(3);
        return;
    }
    QString line = QStringLiteral("testhost: updater exited with code %1").arg(exitCode);
    if (m_sinceLinkClosed.isValid())
        line += QStringLiteral(", %1 ms after the link closed").arg(m_sinceLinkClosed.elapsed());
    say(line);
    finish(exitCode);
}

void TestHost::onUpdaterError(QProcess::ProcessError error)
{
    // Only FailedToStart is handled here; a crash is reported through finished with CrashExit.
    if (error != QProcess::FailedToStart)
        return;
    say(QStringLiteral("testhost: cannot start the updater: %1").arg(m_updater.errorString()));
    finish(3);
}

void TestHost::runNextStep()
{
    // Steps without waitFor or delay run back to back in one call; the loop stops at the first
    // step that must wait, or at the end.
    while (!m_stepPending && m_nextStep < m_settings.steps.size()) {
        const QJsonObject step = m_settings.steps.at(m_nextStep).toObject();
        const QString waitFor = step.value(QLatin1String("waitFor")).toString();
        // When no unconsumed frame holds the text, the text is remembered and the step stays
        // current until onFrame resumes the loop.
        if (!waitFor.isEmpty() && !takeFrameContaining(waitFor)) {
            m_waitingFor = waitFor;
            m_stepPending = true;
            return;
        }
        m_waitingFor.clear();
        // Advanced before the step is performed, so performStep's skip message counts from 1: the
        // first step is reported as "step 1".
        ++m_nextStep;
        const int delay = step.value(QLatin1String("delay")).toInt();
        // A missing, zero or negative delay performs the step at once.
        if (delay <= 0) {
            performStep(step);
            continue;
        }
        // Pending during the timer, so neither this loop nor onFrame moves past this step until it
        // has been performed.
        m_stepPending = true;
        // The step is captured by value; after performing it, the timer resumes the remaining
        // steps.
        QTimer::singleShot(delay, this, [this, step] {
            m_stepPending = false;
            performStep(step);
            runNextStep();
        });
    }
}

void TestHost::performStep(const QJsonObject &step)
{
    // Before the connection or after it closes, the step is dropped, not retried, and the script
    // goes on.
    if (!m_link || m_link->state() != QAbstractSocket::ConnectedState) {
        say(QStringLiteral("testhost: no link, step %1 skipped").arg(m_nextStep));
        return;
    }
    // One step may send an object, send raw text and close, in that order.
    if (step.value(QLatin1String("send")).isObject()) {
        const QJsonDocument document(step.value(QLatin1String("send")).toObject());
        const QString text = QString::fromUtf8(document.toJson(QJsonDocument::Compact));
        say(QStringLiteral("send: %1").arg(text));
        m_link->sendTextMessage(text);
    }
    // Sent unchanged; only the printed copy is escaped.
    if (step.value(QLatin1String("sendText")).isString()) {
        const QString text = step.value(QLatin1String("sendText")).toString();
        say(QStringLiteral("send: %1").arg(oneLine(text)));
        m_link->sendTextMessage(text);
    }
    if (step.value(QLatin1String("close")).toBool()) {
        say(QStringLiteral("testhost: closing the link"));
        // Closing leads to disconnected and then onLinkClosed.
        m_link->close();
    }
}

// Frames are matched in order, each at most once, so two steps can wait for two equal frames.
bool TestHost::takeFrameContaining(const QString &text)
{
    // The search starts at the cursor and moves the cursor past the match, so earlier frames
    // skipped by the match can no longer match. With frames [A, B, A], waiting for A matches index
    // 0 (cursor 1), the next A matches index 2, and a wait for B after those two never matches.
    for (qsizetype i = m_frameCursor; i < m_frames.size(); ++i) {
        if (m_frames.at(i).contains(text)) {
            m_frameCursor = i + 1;
            return true;
        }
    }
    return false;
}

void TestHost::finish(int code)
{
    // Several events can end the run, such as the time-out and then the updater's exit; only the
    // first code counts.
    if (m_finished)
        return;
    // Set before the kill because waitForFinished emits finished, which calls onUpdaterFinished
    // and finish again, and that call must return here.
    m_finished = true;
    if (m_updater.state() != QProcess::NotRunning) {
        m_updater.kill();
        // Waits up to 3000 ms for the killed updater before reporting the end.
        m_updater.waitForFinished(3000);
    }
    emit finished(code);
}
