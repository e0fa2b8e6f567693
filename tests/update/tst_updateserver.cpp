/*
 * Tests the update server run from a one-release JSON config. initTestCase writes a 300000-byte
 * package and a config naming it into a temporary folder, then starts UpdateServerProcess on that
 * config; cleanupTestCase stops it. The query tests drive a real UpdateManager against the
 * server's update address and read its updateInfo or errorInfo signal. The range tests fetch the
 * package straight from the package port with plain network requests. m_package holds the expected
 * bytes, and packageUrl derives the expected download address from their MD5.
 */
#include "update/updatemanager.h"
#include "updateserverprocess.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QtTest>

namespace {

// Owner read and write, group and others read only; the folder adds all three execute bits on top
// so it can be entered.
const QFile::Permissions worldReadable
    = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

} // namespace

// The local update server as the updater meets it: a real process on loopback, serving one
// release from a JSON config through the update service of server/.
class tst_UpdateServer : public QObject
{
    Q_OBJECT

private:
    // Holds the package and the config for the whole run; QTemporaryDir removes it with its files
    // when the test object is destroyed.
    QTemporaryDir m_dir;
    UpdateServerProcess m_server;
    // Filled once in initTestCase; every check of served bytes, reported size or digest compares
    // against it.
    QByteArray m_package;

    // Where the service serves the package: under its digest, so the address never changes its
    // content.
    QString packageUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1/packages/%2/setup.exe")
            .arg(m_server.packagePort())
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(m_package, QCryptographicHash::Md5).toHex()));
    }

    // Sends the Range header as given when it is non-empty, and returns the body with the HTTP
    // status in *status; if no reply finishes within QSignalSpy's default 5 s, it returns an empty
    // array and leaves *status as it was.
    QByteArray fetch(const QByteArray &range, int *status)
    {
        QNetworkAccessManager network;
        // Bypasses any system proxy so the request reaches the loopback server directly.
        network.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request { QUrl(packageUrl()) };
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        QNetworkReply *reply = network.get(request);
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!done.wait())
            return {};
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // deleteLater only acts once control returns to the event loop, so the readAll that
        // follows still reads a live reply.
        reply->deleteLater();
        return reply->readAll();
    }

private slots:
    void initTestCase()
    {
        // QStandardPaths test mode points standard locations at test folders instead of the user's
        // own.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // nginx's worker runs as nobody when the tests run as root.
        QVERIFY(QFile::setPermissions(
            m_dir.path(), worldReadable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        // Byte i is (i*7) % 251: i=0 gives 0, i=1 gives 7, i=36 gives 252 % 251 = 1; 300000 bytes
        // in all, the size the range rows below rely on.
        for (int i = 0; i < 300000; ++i)
            m_package.append(char(i * 7 % 251));
        QFile package(m_dir.filePath("setup.exe"));
        QVERIFY(package.open(QIODevice::WriteOnly));
        package.write(m_package);
        package.close();
        QVERIFY(package.setPermissions(worldReadable));
        QFile config(m_dir.filePath("release.json"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The package is named by its file name in the same folder; the version and notes here are
        // what signedQueryIsAnswered expects back.
        config.write(R"({"version":"2.1.0","package":"setup.exe","notes":"Faster.",)"
                     R"("releaseDate":"Tue, 01 Dec 2026 10:00:00 GMT"})");
        config.close();

        QVERIFY(m_server.start(config.fileName()));
    }

    // SIGTERM ends the server cleanly, nginx with it.
    void cleanupTestCase() { QVERIFY(m_server.stop()); }

    // Each row sets the query fields the updater sends and whether an offer is expected; the
    // config holds only version 2.1.0.
    void signedQueryIsAnswered_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("history");
        QTest::addColumn<QString>("packageType");
        QTest::addColumn<bool>("offered");
        QTest::newRow("defaults") << "en"
                                  << "1.0.0" << false << "" << true;
        QTest::newRow("history") << "en"
                                 << "1.0.0" << true << "" << true;
        // The config names no package type, so a query for "msi" gets no offer.
        QTest::newRow("a package type the config does not name") << "en"
                                                                 << "1.0.0" << false << "msi"
                                                                 << false;
        // Non-Latin-1 text, and in the next row "%" followed by a digit, must reach the server's
        // check exactly as the updater signed it, or the query is refused and the row fails on
        // errorInfo.
        QTest::newRow("non-Latin-1 value") << "中文"
                                           << "1.0.0" << false << "" << true;
        QTest::newRow("value holding % and digits") << "e%9n"
                                                    << "1.0.0" << false << "" << true;
        // An installed version equal to the served one leaves nothing to offer.
        QTest::newRow("up to date") << "en"
                                    << "2.1.0" << false << "" << false;
    }

    void signedQueryIsAnswered()
    {
        QFETCH(QString, lang);
        QFETCH(QString, version);
        QFETCH(bool, history);
        QFETCH(QString, packageType);
        QFETCH(bool, offered);
        UpdateManager manager;
        manager.strServerAddr = m_server.updateAddress();
        manager.strLang = lang;
        manager.strVersion = version;
        manager.history = history;
        manager.packageType = packageType;
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        manager.checkUpdate(0);
        // Waits until exactly one of the two signals has fired, then requires it to be updateInfo,
        // so a refusal fails on the count instead of a timeout.
        QTRY_COMPARE(info.size() + errors.size(), 1);
        QCOMPARE(info.size(), 1);
        // updateInfo's first argument says whether an update is offered; its second carries the
        // answer as a hash.
        QCOMPARE(info.at(0).at(0).toBool(), offered);
        if (!offered)
            return;
        const QVariantHash reply = info.at(0).at(1).value<QVariantHash>();
        QCOMPARE(reply.value("Version").toString(), QStringLiteral("2.1.0"));
        // Checks both the package port and the MD5 path built by packageUrl.
        QCOMPARE(reply.value("DownloadURL").toString(), packageUrl());
        QCOMPARE(reply.value("FileSize").toLongLong(), qint64(m_package.size()));
        QCOMPARE(reply.value("LanchApplication").toString(), QStringLiteral("setup.exe"));
        QCOMPARE(reply.value("MD5").toString(),
                 QString::fromLatin1(
                     QCryptographicHash::hash(m_package, QCryptographicHash::Md5).toHex()));
        QCOMPARE(reply.value("Release Date").toString(),
                 QStringLiteral("Tue, 01 Dec 2026 10:00:00 GMT"));
        // With history the notes are prefixed by the version in brackets and a newline.
        QCOMPARE(reply.value("What's News").toString(),
                 history ? QStringLiteral("[2.1.0]\nFaster.") : QStringLiteral("Faster."));
    }

    void wrongSignatureIsForbidden()
    {
        UpdateManager manager;
        manager.strServerAddr = m_server.updateAddress();
        // Only the salt differs from the server's, so the verify value the manager computes no
        // longer matches.
        manager.strSalt = "another%7salt";
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        // The manager logs a warning when a check fails; declaring it here keeps it from counting
        // as an unexpected message.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^UpdateManager: Error: "));
        manager.checkUpdate(0);
        QVERIFY(errors.wait());
        // The error text must end with the server's reason phrase; the whole text is printed if it
        // does not.
        QVERIFY2(errors.at(0).at(0).toString().endsWith("server replied: Forbidden"),
                 qPrintable(errors.at(0).at(0).toString()));
        QCOMPARE(info.size(), 0);
    }

    // On the 300000-byte package, "bytes=1000-1999" is inclusive, giving 1000 bytes from 1000.
    // "bytes=299990-" runs to the end: 300000 - 299990 = 10 bytes. "bytes=-5" is a suffix range:
    // the last 5 bytes, from 299995. Only the whole file answers 200; each range answers 206.
    void packageRanges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("length");
        QTest::newRow("whole file") << QByteArray() << 200 << 0 << 300000;
        QTest::newRow("middle") << QByteArray("bytes=1000-1999") << 206 << 1000 << 1000;
        QTest::newRow("resume to the end") << QByteArray("bytes=299990-") << 206 << 299990 << 10;
        QTest::newRow("last bytes") << QByteArray("bytes=-5") << 206 << 299995 << 5;
    }

    void packageRanges()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(int, from);
        QFETCH(int, length);
        // Stays 0 if fetch times out, so the status comparison then fails.
        int answered = 0;
        const QByteArray body = fetch(range, &answered);
        QCOMPARE(answered, status);
        QCOMPARE(body, m_package.mid(from, length));
    }
};

// Builds a main without a GUI application object; the slots run in the order they are declared.
QTEST_GUILESS_MAIN(tst_UpdateServer)
#include "tst_updateserver.moc"
