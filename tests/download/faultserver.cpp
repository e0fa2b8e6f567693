/*
 * Serves one payload over HTTP on the loopback address, shaping each request by the next scripted
 * step. onNewConnection buffers each socket's input until the blank line that ends the headers.
 * answer then reads Range and If-Range, takes a step (a plain Serve once the script is empty) and
 * writes either a status-only fault or a full or ranged response, possibly cut short and followed
 * by a disconnect. It appends a Request record and emits requestServed. Listening starts in the
 * constructor on a system-chosen port, so url works at once.
 */
#include "faultserver.h"

#include <QRegularExpression>
#include <QTcpSocket>

FaultServer::FaultServer(QByteArray payload, QList<Step> script, QObject *parent)
    : QTcpServer(parent)
    , m_payload(std::move(payload))
    , m_script(std::move(script))
{
    connect(this, &QTcpServer::newConnection, this, &FaultServer::onNewConnection);
    listen(QHostAddress::LocalHost);
}

QString FaultServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/package.exe").arg(serverPort());
}

void FaultServer::onNewConnection()
{
    while (QTcpSocket *socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // The partial head is kept as a property on the socket itself, so each connection
            // accumulates its own bytes.
            QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                socket->setProperty("buffer", buffer);
                return;
            }
            socket->setProperty("buffer", QByteArray());
            answer(socket, buffer.left(end));
        });
    }
}

void FaultServer::answer(QTcpSocket *socket, const QByteArray &head)
{
    const Step step = m_script.isEmpty() ? Step() : m_script.takeFirst();
    Request request;
    // Split lines keep their trailing '\r', which trimmed removes; a line with no colon gives
    // colon -1, so left returns the whole line, which matches neither header name.
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "range")
            request.range = line.mid(colon + 1).trimmed();
        else if (name == "if-range")
            request.ifRange = line.mid(colon + 1).trimmed();
    }

    if (step.action == Action::Status) {
        request.status = int(step.value);
        const QByteArray body = "fault";
        socket->write("HTTP/1.1 " + QByteArray::number(request.status)
                      + " Fault\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
                      + body);
        requests << request;
        emit requestServed();
        return;
    }

    qint64 first = 0;
    static const QRegularExpression rangeForm(QStringLiteral(R"(^bytes=(\d+)-$)"));
    const QRegularExpressionMatch match = rangeForm.match(QString::fromLatin1(request.range));
    // A range is honoured only in the open-ended form "bytes=N-", with honourRange set, a step
    // other than IgnoreRange, and an If-Range that is absent or equal to the etag; otherwise the
    // whole payload goes out with 200.
    const bool ranged = match.hasMatch() && honourRange && step.action != Action::IgnoreRange
        && (request.ifRange.isEmpty() || request.ifRange == etag);
    if (ranged)
        first = match.captured(1).toLongLong();
    const QByteArray body = m_payload.mid(first);
    request.status = ranged ? 206 : 200;
    QByteArray response = "HTTP/1.1 " + QByteArray(ranged ? "206 Partial Content" : "200 OK")
        + "\r\nETag: " + etag
        + "\r\nAccept-Ranges: bytes\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    // For example "bytes=400-" on a 1000-byte payload sends 600 body bytes with "Content-Range:
    // bytes 400-999/1000".
    if (ranged)
        response += "Content-Range: bytes " + QByteArray::number(first) + '-'
            + QByteArray::number(m_payload.size() - 1) + '/' + QByteArray::number(m_payload.size())
            + "\r\n";
    response += "\r\n";

    const bool cut = step.action == Action::DropAfter || step.action == Action::StallAfter;
    // A cut sends only value bytes while Content-Length still promises the whole body; StallAfter
    // then leaves the connection open, so a value of 100 on a 600-byte body records bodyBytes 100.
    request.bodyBytes = cut ? qMin(step.value, body.size()) : body.size();
    socket->write(response + body.left(request.bodyBytes));
    if (step.action == Action::DropAfter)
        socket->disconnectFromHost();
    requests << request;
    emit requestServed();
}
