/*
 * Tests the release-folder mode of the update service from end to end. initTestCase writes
 * packages into a ServiceFolder, publishes them into m_releases and starts m_server on that
 * folder. Each later test does one of three things: queries the server through check, which uses a
 * real UpdateManager; fetches from it with get; or runs publish, nginx-config or the server
 * program on its own and reads their exit code and output. Qt Test runs the slots in declaration
 * order, and several of them publish into or rewrite the shared manifest, so later tests see what
 * earlier ones left. offeredAfterReload and the qWaitFor loops absorb the delay before a changed
 * manifest is served.
 */
#include "controller/installhandoff.h"
#include "servicefolder.h"
#include "testfiles.h"
#include "update/updatemanager.h"
#include "updateserverprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QtTest>

namespace {

// The exact .minisig text written beside the 2.1.0 package; tests compare the served "Signature"
// and the fetched .minisig with it, and give publish edited copies of it to refuse.
const QString signature21 = QStringLiteral(
    "untrusted comment: signature from minisign secret key\n"
    "RUQf6LRCGA9i559r3g7V1qNyJDApGip8MfqcadIgT9CuhV3EMhHoN1mGTkUidF/z7SrlQgXdy8ofjb7bNJJylDOocrCo8KLzZwo=\n"
    "trusted comment: file:Setup.exe version:2.1.0\n"
    "Xq9P4G6Fkm5g7c5iCxOyt7xzh3cU2VOC+1NqKtmWIsRylpW1hRZyI1YB3EKQJMdwoYMyhLg5lGVnU7FKRjH0Bw==\n");

// Byte i is (i*7 + seed) % 251, so bytes(3, 1) gives 1, 8, 15; a different seed shifts every byte
// and gives each package its own digest.
QByteArray bytes(int size, int seed)
{
    QByteArray data;
    data.reserve(size);
    for (int i = 0; i < size; ++i)
        data.append(char((i * 7 + seed) % 251));
    return data;
}

// Lower-case hex MD5, the form used by the answers' "MD5" field and by the package addresses.
QString md5Of(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// The result of one check by the updater's own client.
struct Check
{
    bool answered = false; // updateInfo came, rather than errorInfo
    // Set from updateInfo's first argument; it means something only when answered is true.
    bool offered = false;
    // updateInfo's second argument, the answer's keys and values.
    QVariantHash reply;
    // errorInfo's text; it stays empty when neither signal comes within check's wait, so a timeout
    // shows as neither answered nor an error.
    QString error;
};

} // namespace

// The update service of server/ through the real nginx and njs: releases published with
// server/publish, served by updateserver --releases, asked by the updater's UpdateManager.
class tst_UpdateService : public QObject
{
    Q_OBJECT

private:
    ServiceFolder m_folder;
    // Initialised from m_folder; this works because members are initialised in declaration order
    // and m_folder comes first.
    QString m_releases = m_folder.releases();
    // The tests below read this server's error output through errors() and reset it with
    // clearErrors().
    UpdateServerProcess m_server { UpdateServerProcess::Errors::Kept };
    // Seeds 1, 2 and 3 keep the three packages' contents and digests apart.
    QByteArray m_package20 = bytes(20000, 1);
    QByteArray m_package21 = bytes(300000, 2);
    QByteArray m_packageMsi = bytes(5000, 3);

    QString path(const QString &name) const { return m_folder.path(name); }

    // A release served from elsewhere, so it needs no file here.
    static QJsonObject release(const QString &version)
    {
        // Size and digest only need a valid shape, and the address is in the reserved .invalid
        // domain, so nothing is ever fetched from it.
        return { { "version", version },
                 { "launch", "Setup.exe" },
                 { "size", 1 },
                 { "md5", "0123456789abcdef0123456789abcdef" },
                 { "url", "http://x.invalid/Setup.exe" } };
    }

    // A manifest with the releases for one product and platform, without the key "drop" in each.
    static QByteArray manifestOf(const QVariantList &releases, const QString &pid,
                                 const QString &platform, const QString &drop = {})
    {
        // Each release goes back to a JSON object minus the dropped key; with the default empty
        // drop, remove finds no such key and the release stays whole.
        QJsonArray list;
        for (const QVariant &release : releases) {
            QJsonObject object = QJsonObject::fromVariantMap(release.toMap());
            object.remove(drop);
            list.append(object);
        }
        // Gives {"format": 1, "products": {pid: {platform: [releases]}}}, with the releases in the
        // order given.
        const QJsonObject manifest { { "format", 1 },
                                     { "products", QJsonObject { { pid, QJsonObject { { platform, list } } } } } };
        return QJsonDocument(manifest).toJson();
    }

    Check check(const QString &pid, const QString &platform, const QString &lang,
                const QString &version, bool history = false, const QString &packageType = {},
                const QString &salt = {}, const QString &company = {}, int port = 0)
    {
        // Aims at m_server's update path, or at another server's when port is non-zero.
        UpdateManager manager;
        manager.strServerAddr = QStringLiteral("http://127.0.0.1:%1/update")
                                    .arg(port != 0 ? port : m_server.updatePort());
        // Company and salt are overwritten only when given, so an empty argument keeps the
        // manager's defaults, which m_server accepts.
        if (!company.isEmpty())
            manager.strCompany = company;
        manager.strPid = pid;
        manager.strPlatForm = platform;
        manager.strLang = lang;
        manager.strVersion = version;
        manager.history = history;
        manager.packageType = packageType;
        if (!salt.isEmpty())
            manager.strSalt = salt;
        QSignalSpy info(&manager, &UpdateManager::updateInfo);
        QSignalSpy errors(&manager, &UpdateManager::errorInfo);
        manager.checkUpdate(0);
        Check result;
        // Up to 20 s for either signal; on timeout the result stays unanswered with an empty
        // error.
        if (!QTest::qWaitFor([&] { return info.size() + errors.size() > 0; }, 20000))
            return result;
        // errorInfo takes precedence: its first argument becomes error, and answered stays false.
        if (!errors.isEmpty()) {
            result.error = errors.at(0).at(0).toString();
            return result;
        }
        result.answered = true;
        result.offered = info.at(0).at(0).toBool();
        result.reply = info.at(0).at(1).value<QVariantHash>();
        return result;
    }

    // Waits up to 20 s for the request to finish, but returns the reply either way; the caller
    // owns it and reads status, headers and body from it.
    QNetworkReply *get(const QUrl &url, const QByteArray &range, QNetworkAccessManager *network)
    {
        QNetworkRequest request(url);
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        QNetworkReply *reply = network->get(request);
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(20000);
        return reply;
    }

    // The version offered to pid 1.0 once it is the expected one, or after 10 s. The answer that
    // ended the wait is kept: asked again, an old worker of the reload may still answer.
    QString offeredAfterReload(const QString &expected,
                               const QString &pid = QStringLiteral("cached"))
    {
        QString offered;
        // Each attempt is a full check for a version-1.0 client on linux-x64. The last version
        // seen is returned, so a failing comparison shows what was offered instead.
        QTest::qWaitFor(
            [&] {
                offered = check(pid, "linux-x64", "en", "1.0").reply.value("Version").toString();
                return offered == expected;
            },
            10000);
        return offered;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_folder.isValid());
        // Each version gets its own folder because both packages are named Setup.exe; only the
        // 2.1.0 folder gets a .minisig, so only that release carries a signature.
        QVERIFY(QDir().mkpath(path(QStringLiteral("v20"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("v21"))));
        QVERIFY(writeReadable(path(QStringLiteral("v20/Setup.exe")), m_package20));
        QVERIFY(writeReadable(path(QStringLiteral("v21/Setup.exe")), m_package21));
        QVERIFY(writeReadable(path(QStringLiteral("v21/Setup.exe.minisig")), signature21.toUtf8()));
        QVERIFY(writeReadable(path(QStringLiteral("Setup.msi")), m_packageMsi));
        QVERIFY(writeReadable(path(QStringLiteral("tool.bin")), bytes(100, 4)));

        // Arguments shared by the three demo/win-x64 publishes; publish returns 0 on success.
        const QStringList demo { QStringLiteral("--product"), QStringLiteral("demo"),
                                 QStringLiteral("--platform"), QStringLiteral("win-x64") };
        // 2.0.0 with English and "cn" notes, the release that history answers list second.
        QCOMPARE(m_folder.publish(demo
                                  + QStringList { "--version", "2.0.0", "--notes-text", "en=Two.",
                                                  "--notes-text", "cn=二。", "--date",
                                                  "Mon, 02 Nov 2026 09:00:00 GMT",
                                                  path(QStringLiteral("v20/Setup.exe")) }),
                 0);
        // 2.1.0, the newest plain release and the one plain queries are offered; its .minisig lies
        // beside it.
        QCOMPARE(m_folder.publish(demo
                                  + QStringList { "--version", "2.1.0", "--notes-text",
                                                  "en=Faster.", "--notes-text", "cn=更快。",
                                                  "--date", "Tue, 01 Dec 2026 10:00:00 GMT",
                                                  // a signature of the right shape by no real key
                                                  "--unchecked-signature",
                                                  path(QStringLiteral("v21/Setup.exe")) }),
                 0);
        QCOMPARE(m_folder.publish(demo
                                  + QStringList { "--version", "2.1.0.7", "--package-type", "msi",
                                                  "--notes-text", "de=Schneller.",
                                                  path(QStringLiteral("Setup.msi")) }),
                 0);
        // A second product whose minor number has two digits, for the numeric comparison rows.
        QCOMPARE(m_folder.publish({ "--product", "tool", "--platform", "linux-x64", "--version",
                                    "1.10.0", "--notes-text", "en=Ten.",
                                    path(QStringLiteral("tool.bin")) }),
                 0);
        // Started only after every publish, so the first manifest it reads already holds them all.
        QVERIFY(m_server.startReleases(m_releases));
    }

    // SIGTERM ends the service cleanly, nginx with it.
    void cleanupTestCase()
    {
        // initTestCase may fail before the server starts, so stop is asserted only on a running
        // one.
        if (!m_server.isRunning())
            return;
        QVERIFY(m_server.stop());
    }

    void queryTable_data()
    {
        QTest::addColumn<QString>("pid");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("history");
        QTest::addColumn<QString>("packageType");
        QTest::addColumn<QString>("offered"); // the version offered, empty for none
        // The exact "What's News" text expected with an offer.
        QTest::addColumn<QString>("notes");

        QTest::newRow("newer release, notes in English") << "demo"
                                                         << "win-x64"
                                                         << "en"
                                                         << "1.0.0" << false << ""
                                                         << "2.1.0"
                                                         << "Faster.";
        QTest::newRow("notes in the asked language") << "demo"
                                                     << "win-x64"
                                                     << "cn"
                                                     << "1.0.0" << false << ""
                                                     << "2.1.0"
                                                     << "更快。";
        // "fr" has no notes on 2.1.0, so the English ones are given.
        QTest::newRow("a language without notes falls back to English")
            << "demo"
            << "win-x64"
            << "fr"
            << "1.0.0" << false << ""
            << "2.1.0"
            << "Faster.";
        QTest::newRow("an unknown code falls back too") << "demo"
                                                        << "win-x64"
                                                        << "xx"
                                                        << "1.0.0" << false << ""
                                                        << "2.1.0"
                                                        << "Faster.";
        // From 1.0.0 both 2.1.0 and 2.0.0 are newer; they are listed newest first, each as
        // "[version]\nnotes", separated by a blank line.
        QTest::newRow("history: the notes of every newer release")
            << "demo"
            << "win-x64"
            << "cn"
            << "1.0.0" << true << ""
            << "2.1.0"
            << "[2.1.0]\n更快。\n\n[2.0.0]\n二。";
        QTest::newRow("history from 2.0.0: only what came after") << "demo"
                                                                  << "win-x64"
                                                                  << "en"
                                                                  << "2.0.0" << true << ""
                                                                  << "2.1.0"
                                                                  << "[2.1.0]\nFaster.";
        QTest::newRow("package type: its own releases only") << "demo"
                                                             << "win-x64"
                                                             << "de-AT"
                                                             << "2.1.0" << false << "msi"
                                                             << "2.1.0.7"
                                                             << "Schneller.";
        // The msi release has no English notes, so its first notes are given rather than none.
        QTest::newRow("package type whose notes lack the language: the first there")
            << "demo"
            << "win-x64"
            << "en"
            << "1.0.0" << false << "msi"
            << "2.1.0.7"
            << "Schneller.";
        QTest::newRow("package type nobody published") << "demo"
                                                       << "win-x64"
                                                       << "en"
                                                       << "1.0.0" << false << "zip"
                                                       << ""
                                                       << "";
        QTest::newRow("older, by the fourth number") << "demo"
                                                     << "win-x64"
                                                     << "en"
                                                     << "2.0.9.9" << false << ""
                                                     << "2.1.0"
                                                     << "Faster.";
        QTest::newRow("same version") << "demo"
                                      << "win-x64"
                                      << "en"
                                      << "2.1.0" << false << ""
                                      << ""
                                      << "";
        // "2.1" counts as equal to "2.1.0", so a missing part behaves like a zero here.
        QTest::newRow("same version, written shorter") << "demo"
                                                       << "win-x64"
                                                       << "en"
                                                       << "2.1" << false << ""
                                                       << ""
                                                       << "";
        QTest::newRow("newer installed, four numbers") << "demo"
                                                       << "win-x64"
                                                       << "en"
                                                       << "2.1.0.1" << false << ""
                                                       << ""
                                                       << "";
        QTest::newRow("four-number release, same") << "demo"
                                                   << "win-x64"
                                                   << "en"
                                                   << "2.1.0.7" << false << "msi"
                                                   << ""
                                                   << "";
        QTest::newRow("four-number release, older by the fourth") << "demo"
                                                                  << "win-x64"
                                                                  << "en"
                                                                  << "2.1.0.6" << false << "msi"
                                                                  << "2.1.0.7"
                                                                  << "Schneller.";
        // As text "1.9.9" would sort after "1.10.0"; as numbers 9 < 10, so 1.10.0 is offered.
        QTest::newRow("numbers, not text: 1.9.9 is older than 1.10.0") << "tool"
                                                                       << "linux-x64"
                                                                       << "en"
                                                                       << "1.9.9" << false << ""
                                                                       << "1.10.0"
                                                                       << "Ten.";
        QTest::newRow("numbers, not text: 1.10.0 is 1.10") << "tool"
                                                           << "linux-x64"
                                                           << "en"
                                                           << "1.10" << false << ""
                                                           << ""
                                                           << "";
        // Only the leading dotted numbers count, never a JavaScript number's other forms.
        QTest::newRow("1e400 is 1") << "tool"
                                    << "linux-x64"
                                    << "en"
                                    << "1e400" << false << ""
                                    << "1.10.0"
                                    << "Ten.";
        // "Infinity" has no leading digits, so it ranks like an empty version, below every
        // release.
        QTest::newRow("Infinity is no version") << "tool"
                                                << "linux-x64"
                                                << "en"
                                                << "Infinity" << false << ""
                                                << "1.10.0"
                                                << "Ten.";
        // Only the "0" before the "x" is read, so this client counts as version 0.
        QTest::newRow("0x10 is 0") << "tool"
                                   << "linux-x64"
                                   << "en"
                                   << "0x10" << false << ""
                                   << "1.10.0"
                                   << "Ten.";
        // An empty version is the lowest, so the newest release is offered.
        QTest::newRow("no version at all: the lowest") << "tool"
                                                       << "linux-x64"
                                                       << "en"
                                                       << "" << false << ""
                                                       << "1.10.0"
                                                       << "Ten.";
        // Near the length nginx takes for a request line: answered all the same (the answer's
        // log line and the cache's key must not outgrow their buffers).
        QTest::newRow("a version of 6000 characters")
            << "tool"
            << "linux-x64"
            << "en" << QString("9.").repeated(3000) << false << ""
            << ""
            << "";
        // A language this long has no notes, so the English ones are given, as for "xx" above.
        QTest::newRow("a language of 6000 characters")
            << "tool"
            << "linux-x64" << QString(6000, 'x') << "1.0" << false << ""
            << "1.10.0"
            << "Ten.";
    }

    void queryTable()
    {
        QFETCH(QString, pid);
        QFETCH(QString, platform);
        QFETCH(QString, lang);
        QFETCH(QString, version);
        QFETCH(bool, history);
        QFETCH(QString, packageType);
        QFETCH(QString, offered);
        QFETCH(QString, notes);
        const Check result = check(pid, platform, lang, version, history, packageType);
        // On failure this prints errorInfo's text, which is empty after a timeout.
        QVERIFY2(result.answered, qPrintable(result.error));
        QCOMPARE(result.offered, !offered.isEmpty());
        // With no expected version, the row checks only that nothing was offered.
        if (offered.isEmpty())
            return;
        QCOMPARE(result.reply.value("Version").toString(), offered);
        QCOMPARE(result.reply.value("What's News").toString(), notes);
    }

    // Every key of the answer, and the whole .minisig text as "Signature" when there is one.
    void offerCarriesThePackage()
    {
        // Version 1.0.0 is offered 2.1.0, the signed release.
        const Check result = check("demo", "win-x64", "en", "1.0.0");
        QVERIFY2(result.offered, qPrintable(result.error));
        const QVariantHash reply = result.reply;
        // Besides updateInfo's own flag, the answer carries a numeric NeedUpdate of 1.
        QCOMPARE(reply.value("NeedUpdate").toInt(), 1);
        // The package comes from the package port, not the update port, at a path named by its
        // MD5.
        QCOMPARE(reply.value("DownloadURL").toString(),
                 QStringLiteral("http://127.0.0.1:%1/packages/%2/Setup.exe")
                     .arg(m_server.packagePort())
                     .arg(md5Of(m_package21)));
        QCOMPARE(reply.value("FileSize").toLongLong(), qint64(m_package21.size()));
        QCOMPARE(reply.value("LanchApplication").toString(), QStringLiteral("Setup.exe"));
        QCOMPARE(reply.value("MD5").toString(), md5Of(m_package21));
        QCOMPARE(reply.value("Release Date").toString(),
                 QStringLiteral("Tue, 01 Dec 2026 10:00:00 GMT"));
        QCOMPARE(reply.value("Signature").toString(), signature21);

        // The msi release was published with no .minisig beside it, so its answer must have no
        // "Signature" key at all.
        const Check unsigned_ = check("demo", "win-x64", "en", "1.0.0", false, "msi");
        QVERIFY(unsigned_.offered);
        QVERIFY(!unsigned_.reply.contains("Signature"));
    }

    // The updater's own check, then the package fetched as the download worker does (whole,
    // then resumed with a range) and checked as the updater checks it.
    void updaterChecksAndDownloads()
    {
        // From 2.0.0 the offer is 2.1.0, the 300000-byte package.
        const Check result = check("demo", "win-x64", "en", "2.0.0");
        QVERIFY2(result.offered, qPrintable(result.error));
        const QUrl url(result.reply.value("DownloadURL").toString());
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        QScopedPointer<QNetworkReply> whole(get(url, {}, &network));
        QCOMPARE(whole->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // A non-empty ETag and "immutable" in Cache-Control let clients and caches keep the
        // digest-addressed package for good.
        QVERIFY(!whole->rawHeader("ETag").isEmpty());
        QVERIFY(whole->rawHeader("Cache-Control").contains("immutable"));
        // Resumes from byte 100000 with the same manager; 206 means only bytes 100000 to 299999
        // come back, 200000 of them.
        QScopedPointer<QNetworkReply> part(get(url, "bytes=100000-", &network));
        QCOMPARE(part->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
        // The first 100000 bytes come from the known package, standing for a partial download, so
        // the joined file is whole only if the server honoured the range.
        QByteArray resumed = m_package21.left(100000) + part->readAll();
        const QString saved = path(QStringLiteral("Setup2.1.0.exe"));
        QVERIFY(writeReadable(saved, resumed));
        // InstallHandoff::checkMd5 is the updater's own check, so the joined file must match the
        // digest the answer announced.
        QVERIFY(InstallHandoff::checkMd5(saved, result.reply.value("MD5").toString()));
        QCOMPARE(whole->readAll(), m_package21);

        // The signature is served beside the package, at the package's address plus ".minisig".
        QScopedPointer<QNetworkReply> minisig(get(QUrl(url.toString() + ".minisig"), {}, &network));
        QCOMPARE(QString::fromUtf8(minisig->readAll()), signature21);
    }

    // A package whose name an address must escape ("#", "%", a space) is offered at an address that
    // reaches it, whether published into a releases folder or served from a config.
    void packageNamedWithUrlCharacters()
    {
        // The space, the "#" and "%41" must each be percent-escaped in an address: unescaped, "#"
        // starts a fragment and "%41" reads as the escape for "A".
        const QString name = QStringLiteral("Set up #1%41.exe");
        QVERIFY(QDir().mkpath(path(QStringLiteral("odd"))));
        const QString package = path(QStringLiteral("odd/") + name);
        QVERIFY(writeReadable(package, m_packageMsi));
        QCOMPARE(m_folder.publish({ "--product", "odd", "--platform", "linux-x64", "--version",
                                    "2.0", "--notes-text", "en=Odd.", package }),
                 0);
        // Waits until the running service offers the new product before asking for its address.
        QCOMPARE(offeredAfterReload(QStringLiteral("2.0"), QStringLiteral("odd")),
                 QStringLiteral("2.0"));
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        // Asked again while an old worker of the reload closes the connection it took.
        QByteArray fetched;
        // Repeats the check and the download until one answers 200 within 10 s, keeping the last
        // body for the comparison that follows.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const Check result = check("odd", "linux-x64", "en", "1.0");
                QScopedPointer<QNetworkReply> reply(
                    get(QUrl(result.reply.value("DownloadURL").toString()), {}, &network));
                fetched = reply->readAll();
                return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
            },
            10000));
        QCOMPARE(fetched, m_packageMsi);

        // A config naming the same file, for a second server in config mode; the test requires
        // only that it starts and stops.
        const QString config = path(QStringLiteral("odd/config.json"));
        QVERIFY(writeReadable(
            config,
            QJsonDocument(QJsonObject { { "version", "1.0" }, { "package", name } }).toJson()));
        UpdateServerProcess server;
        QVERIFY(server.start(config));
        QVERIFY(server.stop());
    }

    // What a CDN may keep: answers for a minute, packages for good, refusals never.
    void cacheHeaders()
    {
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        // "a=u" with no verify parameter is refused with 403, and the refusal must carry
        // Cache-Control: no-store.
        QScopedPointer<QNetworkReply> refused(
            get(QUrl(QStringLiteral("http://127.0.0.1:%1/update?&a=u").arg(m_server.updatePort())),
                {}, &network));
        QCOMPARE(refused->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
        QCOMPARE(refused->rawHeader("Cache-Control"), QByteArray("no-store"));
        // The manifest lies in the releases folder, but the package port must not serve it: 404.
        QScopedPointer<QNetworkReply> manifest(get(
            QUrl(QStringLiteral("http://127.0.0.1:%1/manifest.json").arg(m_server.packagePort())),
            {}, &network));
        QCOMPARE(manifest->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    }

    void wrongSignatureIsForbidden()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^UpdateManager: Error: "));
        // The default query signed with another salt, passed as the seventh argument, so the
        // service answers Forbidden.
        const Check result
            = check("demo", "win-x64", "en", "1.0.0", false, {}, QStringLiteral("other%7salt"));
        QVERIFY(!result.answered);
        QVERIFY2(result.error.endsWith("server replied: Forbidden"), qPrintable(result.error));
    }

    void customSaltAndCompany_data()
    {
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("lang");
        // The rows mix "$", a double quote, ";" and "%" followed by digits into the salt, company
        // and language. "$" begins an nginx variable and "%" with a digit is a QString::arg
        // placeholder, so updater and service must still hash the same text.
        QTest::newRow("salt with a \"$\" and a quote") << "s$%7\";x"
                                                    << "Acme"
                                                    << "en";
        QTest::newRow("fields holding \"%\" and digits") << "s$%7\";x"
                                                       << "Acme"
                                                       << "e%9n";
        QTest::newRow("salt that puts the fields last") << "%2x%1"
                                                        << "A%9"
                                                        << "en";
    }

    // The service signed with another salt and company (nginx-config works out their suffix):
    // the updater with the same ones is answered, one with the default is refused.
    void customSaltAndCompany()
    {
        QFETCH(QString, salt);
        QFETCH(QString, company);
        QFETCH(QString, lang);
        // A second server on the same releases folder but with its own ports, started with the
        // row's salt and company; m_server keeps running untouched.
        UpdateServerProcess server;
        QVERIFY(server.startReleases(
            m_releases, { QStringLiteral("--salt"), salt, QStringLiteral("--company"), company }));
        // The manager with the row's salt and company, aimed at the second server's port, must be
        // offered an update.
        const Check same = check("demo", "win-x64", lang, "1.0.0", false, {}, salt, company,
                                 server.updatePort());
        QVERIFY2(same.offered, qPrintable(same.error));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^UpdateManager: Error: "));
        // Empty salt and company leave the manager's defaults, which the second server must
        // refuse.
        const Check other
            = check("demo", "win-x64", lang, "1.0.0", false, {}, {}, {}, server.updatePort());
        QVERIFY(other.error.endsWith("server replied: Forbidden"));
        QVERIFY(server.stop());
    }

    void signatureTheUpdaterWouldRefuse_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<QString>("reason");
        // The trusted comment must name exactly the published file and version. Each of the next
        // three rows breaks that, the third by naming the right version and another one too.
        QTest::newRow("another version")
            << signature21.toUtf8().replace("version:2.1.0", "version:2.1.1")
            << "must name file:Setup.exe version:2.1.0";
        QTest::newRow("another file") << signature21.toUtf8().replace("file:Setup.exe", "file:a")
                                      << "must name file:Setup.exe version:2.1.0";
        QTest::newRow("the version twice")
            << signature21.toUtf8().replace("version:2.1.0", "version:2.1.0 version:2.1.1")
            << "must name file:Setup.exe version:2.1.0";
        // Text with none of a minisign signature's lines.
        QTest::newRow("not a signature")
            << QByteArray("signed, honest\n") << "is not a minisign signature";
        // Only the first 150 bytes, cut inside the signature text.
        QTest::newRow("cut short")
            << signature21.toUtf8().left(150) << "is not a minisign signature";
        // The bytes 0xFF and 0xFE never occur in UTF-8, so the file cannot be decoded as text.
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe") << "cannot read the signature";
    }

    // publish refuses a .minisig that every updater with a publisher key would refuse, so the
    // mistake shows when the vendor publishes, and the manifest stays as it was.
    void signatureTheUpdaterWouldRefuse()
    {
        QFETCH(QByteArray, signature);
        QFETCH(QString, reason);
        // A copy of the 2.1.0 package under a new product, so the signature is the only thing that
        // differs from an accepted publish.
        QVERIFY(QDir().mkpath(path(QStringLiteral("badsig"))));
        QVERIFY(writeReadable(path(QStringLiteral("badsig/Setup.exe")), m_package21));
        QVERIFY(writeReadable(path(QStringLiteral("badsig/Setup.exe.minisig")), signature));
        // Snapshot taken before the refused publish and compared byte for byte after it.
        const QByteArray before = readFile(m_releases + "/manifest.json");
        QString said;
        // publish must exit 1, and its output in said must contain the row's reason.
        QCOMPARE(m_folder.publish({ "--product", "badsig", "--platform", "win-x64", "--version",
                                    "2.1.0", path(QStringLiteral("badsig/Setup.exe")) },
                                  &said),
                 1);
        QVERIFY2(said.contains(reason), qPrintable(said));
        QCOMPARE(readFile(m_releases + "/manifest.json"), before);
    }

    void foldersNginxTrustsMustBeGuarded_data()
    {
        QTest::addColumn<QString>("weakness");
        QTest::addColumn<QString>("said");
        QTest::newRow("cache folder is a link") << "link"
                                                << "check cache folder";
        QTest::newRow("cache folder others may write") << "open cache"
                                                       << "check cache folder";
        QTest::newRow("releases folder others may write") << "open releases"
                                                          << "releases folder";
        QTest::newRow("work folder others may write") << "open work"
                                                      << "work folder";
    }

    // nginx's master writes its pid into the work folder, and with a check cache what nginx
    // finds in the cache and releases folders becomes its answers (cache entries) or its
    // configuration (manifest.revision): one another user could have planted or may change is
    // refused, and nothing is written.
    void foldersNginxTrustsMustBeGuarded()
    {
        QFETCH(QString, weakness);
        QFETCH(QString, said);
        // A fresh temporary tree per row, so each run of nginx-config meets only that row's
        // condition.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString releases = dir.filePath("releases");
        const QString cache = dir.filePath("cache");
        QVERIFY(QDir().mkpath(releases));
        // The cache path is a symbolic link to another folder.
        if (weakness == "link") {
            QVERIFY(QDir().mkpath(dir.filePath("elsewhere")));
            QVERIFY(QFile::link(dir.filePath("elsewhere"), cache));
        }
        // Read, write and execute for owner, group and others alike, 0777.
        const QFile::Permissions anyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        // Each folder is created open only in its own row; in the other rows the cache and work
        // folders do not exist beforehand.
        if (weakness == "open cache")
            QVERIFY(QDir().mkpath(cache) && QFile::setPermissions(cache, anyone));
        if (weakness == "open releases")
            QVERIFY(QFile::setPermissions(releases, anyone));
        const QString work = dir.filePath("work");
        if (weakness == "open work")
            QVERIFY(QDir().mkpath(work) && QFile::setPermissions(work, anyone));
        // nginx-config is run directly through python3 in standalone mode. A refusal shows as exit
        // code 1 with nothing on standard output, and standard error must name the folder
        // concerned.
        QProcess config;
        config.start(QStringLiteral("python3"),
                     { QStringLiteral(UPDATER_SERVICE_DIR "/nginx-config"), "--standalone",
                       "--work", work, "--releases", releases, "--check-cache", cache });
        QVERIFY(config.waitForFinished(20000));
        QCOMPARE(config.exitCode(), 1);
        QCOMPARE(config.readAllStandardOutput(), QByteArray());
        QVERIFY(config.readAllStandardError().contains(said.toUtf8()));
    }

    void configValuesCannotAddDirectives_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("value");
        // ";" ends a directive so that another can follow, "{" opens a block, a newline splits the
        // value, and "$" starts an nginx variable; each row puts one of these into a single
        // option.
        QTest::newRow("listen with a directive after it") << "--listen"
                                                          << "8080; include /etc/shadow";
        QTest::newRow("listen opening a block") << "--listen"
                                                << "8080 { ";
        QTest::newRow("listen over two lines") << "--listen"
                                               << "8080\nlocation";
        QTest::newRow("server name with a directive") << "--server-name"
                                                      << "a.example; root /";
        QTest::newRow("server name with a variable") << "--server-name"
                                                     << "$host";
        QTest::newRow("workers with a directive") << "--workers"
                                                  << "1; user root";
        QTest::newRow("error level with a directive") << "--error-level"
                                                      << "warn; daemon on";
    }

    // nginx-config writes these values as bare words: one that would end the directive or
    // open a block is refused with the option it came from, and nothing is written.
    void configValuesCannotAddDirectives()
    {
        QFETCH(QString, option);
        QFETCH(QString, value);
        QProcess config;
        // Work and releases are usable here, so only the row's value can cause the refusal.
        config.start(QStringLiteral("python3"),
                     { QStringLiteral(UPDATER_SERVICE_DIR "/nginx-config"), "--standalone",
                       "--work", path("work"), "--releases", m_releases, option, value });
        QVERIFY(config.waitForFinished(20000));
        // Exit code 2, unlike the 1 of the folder checks, with standard error naming "argument"
        // and the option, and nothing on standard output.
        QCOMPARE(config.exitCode(), 2);
        QCOMPARE(config.readAllStandardOutput(), QByteArray());
        QVERIFY(config.readAllStandardError().contains("argument " + option.toUtf8()));
    }

    void unknownProductOrPlatform_data()
    {
        QTest::addColumn<QString>("pid");
        QTest::addColumn<QString>("platform");
        // "nothing" is no product in the manifest, and "mac" is no platform of "demo".
        QTest::newRow("missing product") << "nothing"
                                         << "win-x64";
        QTest::newRow("missing platform") << "demo"
                                          << "mac";
    }

    // 404, so the vendor's mistake shows as a failed check rather than as "up to date".
    void unknownProductOrPlatform()
    {
        QFETCH(QString, pid);
        QFETCH(QString, platform);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^UpdateManager: Error: "));
        // The service's 404 reaches the updater as an errorInfo ending in the reason phrase "Not
        // Found".
        const Check result = check(pid, platform, "en", "1.0.0");
        QVERIFY(!result.answered);
        QVERIFY2(result.error.endsWith("server replied: Not Found"), qPrintable(result.error));
    }

    // A system error (here a releases "folder" that is a file) is one line naming the path,
    // not a traceback.
    void publishSaysWhatTheSystemRefused()
    {
        // A plain file, passed as publish's fourth argument where a folder is expected.
        const QString file = path(QStringLiteral("not-a-folder"));
        QVERIFY(writeFile(file, "x"));
        QString said;
        QCOMPARE(m_folder.publish({ "--product", "p", "--platform", "w", "--version", "1.0",
                                    path(QStringLiteral("tool.bin")) },
                                  &said, nullptr, file),
                 1);
        // After trimming, the output must be exactly this one line: the quoted path and the
        // system's "File exists" message.
        QCOMPARE(said.trimmed(), QStringLiteral("publish: \"%1\": File exists").arg(file));
    }

    void publishingTwiceIsRefusedUnlessForced()
    {
        // The manifest before both refused attempts; the first refusal must leave it unchanged
        // byte for byte.
        const QByteArray before = readFile(m_releases + "/manifest.json");
        const QStringList again { "--product", "tool", "--platform", "linux-x64", "--version",
                                  "1.10.0", "--notes-text", "en=Ten again." };
        QString said;
        QCOMPARE(m_folder.publish(again + QStringList { path(QStringLiteral("tool.bin")) }, &said),
                 1);
        QVERIFY2(said.contains("1.10.0 of \"tool\" for \"linux-x64\" is already published; "
                               "--force replaces it"),
                 qPrintable(said));
        QCOMPARE(readFile(m_releases + "/manifest.json"), before);
        // The same version written otherwise is the same version.
        QStringList shorter = again;
        // Index 5 of again is the version ("--product", "tool", "--platform", "linux-x64",
        // "--version", "1.10.0"), so this asks for 1.10, which equals 1.10.0 and is refused as
        // well.
        shorter[5] = QStringLiteral("1.10");
        QCOMPARE(
            m_folder.publish(shorter + QStringList { path(QStringLiteral("tool.bin")) }, &said), 1);

        // --force replaces the 1.10.0 release, now with the notes "Ten again.".
        QCOMPARE(
            m_folder.publish(again + QStringList { "--force", path(QStringLiteral("tool.bin")) }),
            0);
        // The service picks the new manifest up by itself.
        QString notes;
        // Polls for up to 20 s until a 1.0 client is given the new notes; the last notes seen are
        // kept for the comparison.
        QTest::qWaitFor(
            [&] {
                notes
                    = check("tool", "linux-x64", "en", "1.0").reply.value("What's News").toString();
                return notes == QLatin1String("Ten again.");
            },
            20000);
        QCOMPARE(notes, QStringLiteral("Ten again."));
    }

    // Answers come from a cache in front of njs: a publish, or an edit by hand that the service
    // checks before its reload, is seen by the very next check of the same address, well within
    // the minute an answer is kept; answers are then served from the cache; and a refusal is
    // never kept, so a wrong "verify" is refused even right after the right one.
    void cachedAnswersFollowTheManifest()
    {
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        // verify is the MD5 of this exact text plus the salt suffix, so these fields and their
        // order decide it; "cached" is a product initTestCase did not publish.
        const QString query = QStringLiteral("a=u&lang=en&pid=cached&platform=linux-x64&v=1.0");
        // Computes by hand the signature the updater would send, with the salt suffix m_server
        // accepts; md5Of gives lower-case hex.
        const QString verify = md5Of((query + "&key=!#*Kelvane?$&").toLatin1());
        struct Answer
        {
            int status = 0;
            QByteArray cache; // HIT when nginx answered from the cache, without njs
            QString version;
            QString notes;
        };
        // Sends the fixed query with the given verify value, starting with "?&" as in
        // cacheHeaders, and collects the status, the cache header and the Version and notes from
        // the JSON body.
        const auto ask = [&](const QString &signature) {
            QScopedPointer<QNetworkReply> reply(
                get(QUrl(QStringLiteral("http://127.0.0.1:%1/update?&%2&verify=%3")
                             .arg(m_server.updatePort())
                             .arg(query, signature)),
                    {}, &network));
            const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
            return Answer { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                            reply->rawHeader("X-Update-Cache"), body.value("Version").toString(),
                            body.value("What's News").toString() };
        };
        // Whether the cache serves these notes within 10 s (nginx's old workers may answer a
        // connection or two just after a reload).
        const auto servedFromTheCache = [&](const QString &notes) {
            return QTest::qWaitFor(
                [&] {
                    const Answer answer = ask(verify);
                    return answer.cache == "HIT" && answer.notes == notes;
                },
                10000);
        };

        // The product is not published yet, so the answer is 404; the second ask must still MISS,
        // which shows the 404 was not kept.
        QCOMPARE(ask(verify).status, 404); // not published yet: never kept
        QCOMPARE(ask(verify).cache, QByteArray("MISS"));
        // Published with --url pointing elsewhere, so this release needs no package served here.
        QCOMPARE(
            m_folder.publish({ "--product", "cached", "--platform", "linux-x64", "--version", "1.1",
                               "--notes-text", "en=One.", "--url", "http://x.invalid/tool.bin",
                               path(QStringLiteral("tool.bin")) }),
            0);
        // Waits until the running service offers 1.1 before looking for it in the cache.
        QCOMPARE(offeredAfterReload(QStringLiteral("1.1")), QStringLiteral("1.1"));
        QVERIFY(servedFromTheCache(QStringLiteral("One.")));

        // Cleared first, so the message waited for below can only come from this publish.
        m_server.clearErrors();
        QCOMPARE(
            m_folder.publish({ "--product", "cached", "--platform", "linux-x64", "--version", "1.2",
                               "--notes-text", "en=Two.", "--url", "http://x.invalid/tool.bin",
                               path(QStringLiteral("tool.bin")) }),
            0);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server.errors().contains("the manifest changed; nginx reloads it"), 20000);
        QCOMPARE(offeredAfterReload(QStringLiteral("1.2")), QStringLiteral("1.2"));
        // Five more checks must each see 1.2, so no cached 1.1 answer comes back after the first
        // 1.2.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(offeredAfterReload(QStringLiteral("1.2")), QStringLiteral("1.2"));
        QVERIFY(servedFromTheCache(QStringLiteral("Two.")));

        // An edit by hand, with no publish to write the manifest's revision.
        const QString manifest = m_releases + "/manifest.json";
        // Changes only the notes text and leaves the rest of the manifest, its revision included,
        // as publish wrote it.
        QByteArray edited = readFile(manifest);
        QVERIFY(edited.contains("\"Two.\""));
        m_server.clearErrors();
        QVERIFY(writeReadable(manifest, edited.replace("\"Two.\"", "\"Two, edited.\"")));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server.errors().contains("the manifest changed; nginx reloads it"), 20000);
        QVERIFY(servedFromTheCache(QStringLiteral("Two, edited.")));

        // The same address with "verify" altered, right after the answer to the right one.
        QCOMPARE(ask(verify).status, 200);
        // Upper-case hex differs from md5Of's lower-case output and is refused, so verify is
        // compared as written.
        QCOMPARE(ask(verify.toUpper()).status, 403);
        // Changes only the first digit: "a" becomes "b" and anything else becomes "a", so the
        // value always differs from verify in exactly one place.
        QCOMPARE(ask(QString(verify).replace(0, 1, verify.at(0) == 'a' ? "b" : "a")).status, 403);
        // Still 200 after the refusals, so neither refusal replaced the cached answer.
        QCOMPARE(ask(verify).status, 200);
    }

    // A manifest that turns bad while the service runs: it says so and goes on with the last
    // good one; a good one after it is taken again.
    void malformedManifestAtRunTime_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("reason");
        // Cut off inside the products object.
        QTest::newRow("half written") << QByteArray("{\"format\": 1, \"products\": {\"demo\"")
                                      << "is not valid JSON";
        // The 9.0 release with its "md5" key removed.
        QTest::newRow("a release without its digest")
            << manifestOf({ release("9.0").toVariantMap() }, QStringLiteral("demo"),
                          QStringLiteral("win-x64"), QStringLiteral("md5"))
            << "\"md5\" must be 32 lower-case hex digits";
        QTest::newRow("half of a surrogate pair")
            << manifestOf({ release("9.0").toVariantMap() }, QStringLiteral("demo"),
                          QStringLiteral("win-x64"))
                   .replace("Setup.exe\"", "Setup\\ud800.exe\"")
            << "is no character";
    }

    void malformedManifestAtRunTime()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, reason);
        const QString file = m_releases + "/manifest.json";
        // The current manifest, including what earlier tests published, kept to restore
        // afterwards.
        const QByteArray good = readFile(file);
        m_server.clearErrors();
        QVERIFY(writeReadable(file, manifest));
        // The service must report that it keeps the previous manifest, and its messages must also
        // contain the row's reason.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.errors().contains("the last good one is still served"),
                                 20000);
        QVERIFY2(m_server.errors().contains(reason.toUtf8()), m_server.errors().constData());
        // While the bad file is in place, the previous manifest still offers 2.1.0.
        const Check during = check("demo", "win-x64", "en", "1.0.0");
        QVERIFY2(during.offered, qPrintable(during.error));
        QCOMPARE(during.reply.value("Version").toString(), QStringLiteral("2.1.0"));

        m_server.clearErrors();
        // Putting the saved manifest back must be taken up as a change and served again.
        QVERIFY(writeReadable(file, good));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server.errors().contains("the manifest changed; nginx reloads it"), 20000);
        QVERIFY(check("demo", "win-x64", "en", "1.0.0").offered);
    }

    void malformedManifestAtStart_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << QByteArray("{\"format\": 1,") << "is not valid JSON";
        // 1.0 listed before 2.0, for product "p" on platform "f".
        QTest::newRow("releases in the wrong order")
            << manifestOf({ release("1.0").toVariantMap(), release("2.0").toVariantMap() },
                          QStringLiteral("p"), QStringLiteral("f"))
            << "releases must be listed newest first";
        // An empty byte array means no manifest file is written at all.
        QTest::newRow("no manifest") << QByteArray() << "has no manifest.json";
    }

    // The service refuses to start, and says why.
    void malformedManifestAtStart()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, reason);
        // Each row gets its own empty releases folder, apart from m_releases.
        QTemporaryDir releases;
        QVERIFY(releases.isValid());
        if (!manifest.isEmpty())
            QVERIFY(writeReadable(releases.filePath("manifest.json"), manifest));
        QProcess server;
        // The server program is run directly rather than through UpdateServerProcess, so its exit
        // code and output can be read; it must exit on its own within 30 s.
        server.start(UpdateServerProcess::program(),
                     { QStringLiteral("--releases"), releases.path() });
        QVERIFY(server.waitForFinished(30000));
        // A refusal at start is exit code 1, with the reason on standard error and nothing on
        // standard output.
        QCOMPARE(server.exitCode(), 1);
        const QString said = QString::fromUtf8(server.readAllStandardError());
        QVERIFY2(said.contains(reason), qPrintable(said));
        QVERIFY(server.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_UpdateService)
#include "tst_updateservice.moc"
