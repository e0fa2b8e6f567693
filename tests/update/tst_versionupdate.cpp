/*
 * Tests VersionUpdate from the server's JSON answer to the reported end of a download: which
 * offers stand or are refused with a logged reason, how version strings compare, how publisher
 * keys are read from an ini file, which package path is derived, and how progress and the end are
 * signalled. initTestCase must run first. It copies the two test plug-ins into a PublicPlugin
 * folder under the temporary base, creates the process's plug-in loader from that base, and makes
 * two signing keys. Later tests share that loader, the keys and the folder. Expected warnings are
 * registered with QTest::ignoreMessage before the call that logs them, and a test fails if a
 * registered warning never appears.
 */
#include "minisignfixture.h"

#include "hostlink/pluginhelp.h"
#include "update/versionupdate.h"
#include "update/workingfolder.h"

#include <QtTest>

// Each private slot is a test, and a slot ending in _data supplies the rows for the test of the
// same name.
class tst_VersionUpdate : public QObject
{
    Q_OBJECT

private:
    // Holds the plug-in copies, the package that signedOffer writes and each row's ini file, and
    // is the working path given to MinisignFixture; all of it goes when the test object is
    // destroyed.
    QTemporaryDir m_base;
    // Created only in initTestCase, once the base folder exists; the signing helpers dereference
    // it, so it must not be used before then.
    std::unique_ptr<MinisignFixture> m_minisign;
    // Public key text returned by makeKey("vendor"); it is the key configured by default in
    // signedOffer.
    QString m_vendorKey;
    // A second valid key: it signs offers that must be refused, and it is listed first in the "two
    // keys" row.
    QString m_otherKey;

    // An offer of setup.exe 2.0.1 signed by key with the trusted comment.
    QJsonObject signedOffer(const QString &key, const QString &comment)
    {
        // The package is written before signing because the signature is made over this file.
        const QString package = m_base.filePath("setup.exe");
        QFile file(package);
        // A failed write returns an empty object, so the caller's check for a non-empty
        // "Signature" fails the row.
        if (!file.open(QIODevice::WriteOnly) || file.write("package") != 7)
            return {};
        file.close();
        // Apart from the signature, these fields match the good comment (file setup.exe, version
        // 2.0.1), so a row that changes only the comment or the signer isolates that one change.
        return { { "NeedUpdate", 1 },
                 { "LanchApplication", "setup.exe" },
                 { "Version", "2.0.1" },
                 { "DownloadURL", "http://127.0.0.1:9/setup.exe" },
                 { "Signature", QString::fromUtf8(m_minisign->sign(key, package, comment)) } };
    }

private slots:
    // The process's one plug-in loader gets the test download and relay plug-ins.
    void initTestCase()
    {
        // Test mode makes standard locations resolve to Qt's test folders rather than the user's
        // own.
        QStandardPaths::setTestModeEnabled(true);
        const QString folder = m_base.filePath("PublicPlugin");
        QVERIFY(QDir().mkpath(folder));
        // The macros give paths to the built test plug-ins; each copy keeps its file name in the
        // folder the loader scans.
        for (const QString plugin : { TEST_BULKFETCH_PLUGIN, TEST_TASKRELAY_PLUGIN })
            QVERIFY(QFile::copy(plugin, folder + '/' + QFileInfo(plugin).fileName()));
        // This first call creates the loader with the base path; later calls, such as the one in
        // downloadReportsThroughUpdateProgress, pass empty arguments and get the same loader.
        QVERIFY(PluginHelp::getInstance(m_base.path(), {})->getBulkFetchPlugin());
        m_minisign = std::make_unique<MinisignFixture>(m_base.path());
        m_vendorKey = m_minisign->makeKey("vendor");
        m_otherKey = m_minisign->makeKey("other");
        // An empty key would make every signature row meaningless, so the whole run stops here
        // instead.
        QVERIFY(!m_vendorKey.isEmpty() && !m_otherKey.isEmpty());
    }

    // With a key configured an offer counts only when everything about its signature holds.
    void signedOffer_data()
    {
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QString>("comment");
        // Recognised values are "two keys", "bad key", anything starting with "no key", anything
        // ending in "unsigned", "truncated", "garbled" and "edited"; an empty value keeps the
        // reply and the vendor key as made.
        QTest::addColumn<QString>("change"); // of the answer or the configuration
        // Version said to be installed; each offer is for 2.0.1, so this decides the "not newer"
        // rows.
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("refusal"); // empty: offered

        // Both tokens must name exactly what the offer names; the rows below break one condition
        // at a time.
        const QString good = "file:setup.exe version:2.0.1";
        QTest::newRow("good") << "vendor" << good << ""
                              << "1.4.2.7"
                              << "";
        // A comment that also carries a tab-separated time stamp still counts; 2.0 installed is
        // below 2.0.1.
        QTest::newRow("default comment with a tab and a time stamp")
            << "vendor"
            << "timestamp:1797108468\tfile:setup.exe version:2.0.1"
            << ""
            << "2.0"
            << "";
        // The vendor key is second in the list, so an offer counts when any configured key
        // verifies it, not only the first.
        QTest::newRow("two keys, the second signs") << "vendor" << good << "two keys"
                                                    << "1.4.2.7"
                                                    << "";
        // This change both clears the keys and removes the signature: with no key configured, no
        // signature is demanded.
        QTest::newRow("no key configured, no signature") << "vendor" << good << "no key, unsigned"
                                                         << "1.4.2.7"
                                                         << "";
        // With the vendor key configured, the same unsigned answer is refused.
        QTest::newRow("no signature") << "vendor" << good << "unsigned"
                                      << "1.4.2.7"
                                      << "carries no \"Signature\"";
        QTest::newRow("truncated") << "vendor" << good << "truncated"
                                   << "1.4.2.7"
                                   << "does not parse";
        QTest::newRow("garbled") << "vendor" << good << "garbled"
                                 << "1.4.2.7"
                                 << "does not parse";
        // Signed with a valid key, but not with one that is configured.
        QTest::newRow("another key") << "other" << good << ""
                                     << "1.4.2.7"
                                     << "not configured";
        // The unusable key logs a warning of its own, and the offer is then refused as if no
        // configured key had signed it.
        QTest::newRow("only an unusable key configured") << "vendor" << good << "bad key"
                                                         << "1.4.2.7"
                                                         << "not configured";
        // The version is changed inside the signature text after signing, so the comment no longer
        // matches the signature.
        QTest::newRow("comment edited after signing") << "vendor" << good << "edited"
                                                      << "1.4.2.7"
                                                      << "not signed by key";
        QTest::newRow("comment names another version") << "vendor"
                                                       << "file:setup.exe version:2.0.0"
                                                       << ""
                                                       << "1.4.2.7"
                                                       << "does not name the version";
        QTest::newRow("comment names another file") << "vendor"
                                                    << "file:other.exe version:2.0.1"
                                                    << ""
                                                    << "1.4.2.7"
                                                    << "does not name the file";
        QTest::newRow("comment without tokens") << "vendor"
                                                << "release two"
                                                << ""
                                                << "1.4.2.7"
                                                << "does not name the file";
        // A file token given twice is refused even though the first one matches.
        QTest::newRow("comment names the file twice")
            << "vendor"
            << "file:setup.exe file:other.exe version:2.0.1"
            << ""
            << "1.4.2.7"
            << "does not name the file";
        QTest::newRow("same version as installed") << "vendor" << good << ""
                                                   << "2.0.1.0"
                                                   << "not newer";
        // Parts compare as numbers: 10 in 2.0.10 exceeds 1 in 2.0.1, so the offer is older.
        QTest::newRow("older than installed") << "vendor" << good << ""
                                              << "2.0.10"
                                              << "not newer";
        // Of the installed version only its leading dotted numbers count; none is the lowest.
        QTest::newRow("installed version empty") << "vendor" << good << ""
                                                 << ""
                                                 << "";
        // Only 1.0.0 counts, which is below 2.0.1.
        QTest::newRow("installed version with a suffix") << "vendor" << good << ""
                                                         << "1.0.0-beta"
                                                         << "";
        // Only 2.0.1 counts, which equals the offer, so it is refused.
        QTest::newRow("installed version with a suffix, same numbers") << "vendor" << good << ""
                                                                       << "2.0.1-beta"
                                                                       << "not newer";
    }

    void signedOffer()
    {
        QFETCH(QString, signer);
        QFETCH(QString, comment);
        QFETCH(QString, change);
        QFETCH(QString, installed);
        QFETCH(QString, refusal);
        // The signer column names a key for the fixture ("vendor" or "other"), the same names used
        // with makeKey in initTestCase.
        QJsonObject reply = signedOffer(signer, comment);
        QString signature = reply.value("Signature").toString();
        QVERIFY(!signature.isEmpty());
        // The default configuration trusts only the vendor key; the branches below replace or
        // clear it.
        QStringList keys { m_vendorKey };
        if (change == "two keys")
            keys = QStringList { m_otherKey, m_vendorKey };
        else if (change == "bad key")
            keys = QStringList { "RWQnotakey" };
        else if (change.startsWith("no key"))
            keys.clear();
        // This chain is separate from the key chain above, so "no key, unsigned" matches a branch
        // in both.
        if (change.endsWith("unsigned"))
            reply.remove("Signature");
        else if (change == "truncated")
            reply.insert("Signature", signature.left(signature.size() / 2));
        else if (change == "garbled")
            reply.insert("Signature", signature.replace(60, 6, "!!!!!!"));
        else if (change == "edited")
            reply.insert("Signature", signature.replace("version:2.0.1", "version:2.0.2"));

        VersionUpdate update;
        // The warning must begin with the refusal prefix and contain the row's reason somewhere
        // after it.
        if (!refusal.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^The update is refused: .*"
                                                    + QRegularExpression::escape(refusal)));
        if (change == "bad key")
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^A configured publisher key is unusable"));
        // The three-argument form returns true only when the offer stands, which here means no
        // refusal is expected.
        QCOMPARE(update.parseServerReply(QJsonDocument(reply).toJson(), installed, keys),
                 refusal.isEmpty());
        QVERIFY2(update.offerRefusal().contains(refusal), qPrintable(update.offerRefusal()));
        QCOMPARE(update.offerRefusal().isEmpty(), refusal.isEmpty());
    }

    void newerVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<bool>("newer");
        // Parts compare as numbers, not text: 10 is above 9, although "1.10" sorts before "1.9" as
        // a string.
        QTest::newRow("number, not text") << "1.10"
                                          << "1.9" << true;
        QTest::newRow("trailing zeros") << "2.0"
                                        << "2.0.0.0" << false;
        QTest::newRow("one more part") << "2.0.0.1"
                                       << "2.0" << true;
        // 01 and 1 are the same number, so the versions are equal.
        QTest::newRow("leading zeros") << "01.2"
                                       << "1.2" << false;
        QTest::newRow("older") << "1.2"
                               << "1.3" << false;
        // A part too large for 64 bits still compares as larger rather than overflowing.
        QTest::newRow("beyond 64 bits") << "99999999999999999999999"
                                        << "9.9" << true;
        // An offered version must be dotted numbers only; a suffix or an empty part makes it never
        // newer.
        QTest::newRow("suffix") << "2.0-beta"
                                << "1.0" << false;
        QTest::newRow("empty part") << "2..0"
                                    << "1.0" << false;
        // An installed version without leading numbers counts as the lowest, so any valid offer is
        // newer.
        QTest::newRow("installed not a number: the lowest") << "2.0"
                                                            << "dev" << true;
        QTest::newRow("installed with a suffix") << "2.0"
                                                 << "1.0.0-beta" << true;
        QTest::newRow("installed with a leading space") << "2.0"
                                                        << " 1.9" << true;
        // The leading numbers 2.1 exceed 2.0; the rc1 suffix is dropped before comparing.
        QTest::newRow("installed with a suffix, newer numbers") << "2.0"
                                                                << "2.1rc1" << false;
        // An empty installed version is the lowest, yet an offered 0 does not rise above it.
        QTest::newRow("installed empty, offered 0") << "0"
                                                    << "" << false;
    }

    void newerVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, installed);
        QTEST(VersionUpdate::isNewerVersion(version, installed), "newer");
    }

    void publicKeySetting_data()
    {
        // Raw ini content; an empty array means no file is written at all.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("no file") << QByteArray() << QStringList();
        // Keys are read from PublicKey in the Update section; a comma-separated list is split,
        // with spaces trimmed and empty entries dropped, whether or not it is quoted.
        QTest::newRow("one key") << QByteArray("[Update]\nPublicKey=RWQone\n")
                                 << QStringList { "RWQone" };
        QTest::newRow("quoted list") << QByteArray("[Update]\nPublicKey=\"RWQone, RWQtwo\"\n")
                                     << QStringList { "RWQone", "RWQtwo" };
        QTest::newRow("unquoted list") << QByteArray("[Update]\nPublicKey=RWQone,,RWQtwo\n")
                                       << QStringList { "RWQone", "RWQtwo" };
        QTest::newRow("empty") << QByteArray("[Update]\nPublicKey=\n") << QStringList();
    }

    void publicKeySetting()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, keys);
        // A file named after the row keeps each row's ini separate; for "no file" the path is
        // never created.
        const QString path = m_base.filePath(QTest::currentDataTag() + QStringLiteral(".ini"));
        if (!ini.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The QFile closes and flushes when the block ends, before loadPublicKeys reads the
            // path.
            file.write(ini);
        }
        QCOMPARE(VersionUpdate::loadPublicKeys(path), keys);
    }

    void packagePath_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("fileName");
        // The name is LanchApplication with a lower-case ".exe" dropped, then the version, then
        // ".exe": App.exe and 3.0 give App3.0.exe.
        QTest::newRow("name and version")
            << QByteArray(R"({"LanchApplication":"App.exe","Version":"3.0"})") << "App3.0.exe";
        // The drop is case-sensitive, so "App.EXE" stays whole, giving App.EXE3.0.exe.
        QTest::newRow("upper-case suffix stays")
            << QByteArray(R"({"LanchApplication":"App.EXE","Version":"3.0"})") << "App.EXE3.0.exe";
        QTest::newRow("missing keys are empty") << QByteArray("{}") << ".exe";
    }

    void packagePath()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, fileName);
        VersionUpdate update;
        // The result is ignored: these answers offer no update, yet the path is still derived from
        // them.
        update.parseServerReply(reply);
        // The package always lies directly in WorkingFolder::path().
        QCOMPARE(update.getUpdateFilePath(), WorkingFolder::path() + '/' + fileName);
    }

    void unsafePackageNameIsRefused_data()
    {
        QTest::addColumn<QString>("launch");
        QTest::addColumn<QString>("version");
        // Rows cover separators of both kinds, absolute and drive-relative names, and characters
        // such as a pipe, an asterisk or a newline.
        QTest::newRow("parent folder") << "../../evil.exe"
                                       << "1.0";
        QTest::newRow("backslash") << "..\\evil.exe"
                                   << "1.0";
        QTest::newRow("sub-folder") << "sub/setup.exe"
                                    << "1.0";
        QTest::newRow("absolute") << "/etc/setup.exe"
                                  << "1.0";
        QTest::newRow("drive") << "C:setup.exe"
                               << "1.0";
        QTest::newRow("dots in version") << "setup.exe"
                                         << "..";
        QTest::newRow("slash in version") << "setup.exe"
                                          << "1/2";
        // The check applies to the joined name: "setup." + ".1" + ".exe" gives "setup..1.exe".
        QTest::newRow("dots formed by joining") << "setup."
                                                << ".1";
        QTest::newRow("pipe") << "set|up.exe"
                              << "1.0";
        QTest::newRow("asterisk") << "setup.exe"
                                  << "1.*";
        QTest::newRow("control character") << "set\nup.exe"
                                           << "1.0";
    }

    // An update with such a name counts as none, and no path is handed out for it.
    void unsafePackageNameIsRefused()
    {
        QFETCH(QString, launch);
        QFETCH(QString, version);
        const QJsonObject reply { { "NeedUpdate", 1 },
                                  { "LanchApplication", launch },
                                  { "Version", version },
                                  { "DownloadURL", "http://127.0.0.1:9/setup.exe" } };
        VersionUpdate update;
        // DotMatchesEverythingOption is needed because the control-character row puts a newline
        // into the logged name before "unsafe".
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^The update is refused: .*unsafe",
                                                QRegularExpression::DotMatchesEverythingOption));
        QVERIFY(!update.parseServerReply(QJsonDocument(reply).toJson()));
        // Asking for the path of a refused offer logs a warning and yields an empty string.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No package path: "));
        QCOMPARE(update.getUpdateFilePath(), QString());
    }

    void remainingTimeText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // Up to 60 s the text is whole seconds, rounded and at least 1, so 1.4 gives 1, 1.5 gives
        // 2, and 0 or negative values give 1; a count of 1 takes the singular word.
        QTest::newRow("60 s") << 60.0 << "60 seconds";
        // Above 60 s, and up to 7200 s, it is rounded minutes: 89.9 s is 1.498 minutes, so 1
        // minute, and 90 s is 2 minutes.
        QTest::newRow("just above 60 s") << 60.001 << "1 minute";
        QTest::newRow("89.9 s") << 89.9 << "1 minute";
        QTest::newRow("90 s") << 90.0 << "2 minutes";
        QTest::newRow("5400 s") << 5400.0 << "90 minutes";
        QTest::newRow("7200 s") << 7200.0 << "120 minutes";
        // Above 7200 s it is rounded hours with "about": 9000 s is 2.5 hours, which rounds to 3.
        QTest::newRow("7201 s") << 7201.0 << "about 2 hours";
        QTest::newRow("9000 s") << 9000.0 << "about 3 hours";
        QTest::newRow("1.4 s") << 1.4 << "1 second";
        QTest::newRow("1.5 s") << 1.5 << "2 seconds";
        QTest::newRow("0 s") << 0.0 << "1 second";
        QTest::newRow("negative") << -42.0 << "1 second";
        // The hour count is clamped to the largest 32-bit int instead of overflowing.
        QTest::newRow("beyond the count's range") << 1e30 << "about 2147483647 hours";
    }

    void remainingTimeText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(VersionUpdate::remainingTimeText(seconds), text);
    }

    void progress_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("timeReceived");
        QTest::addColumn<double>("progress");
        // Progress is received divided by total: 50 of 200 gives 0.25.
        QTest::newRow("a quarter") << qint64(50) << qint64(200) << qint64(0) << 0.25;
        // The ratio is computed in single precision, so 1 of 3 matches float 1/3, not double 1/3.
        QTest::newRow("single precision")
            << qint64(1) << qint64(3) << qint64(0) << double(1.0f / 3.0f);
        // A total of 0 gives progress 0 rather than a division by zero.
        QTest::newRow("nothing known yet") << qint64(0) << qint64(0) << qint64(0) << 0.0;
        // Speed figures before the download has started give no time text either.
        QTest::newRow("speed figures, no start") << qint64(10) << qint64(20) << qint64(5) << 0.5;
    }

    // No remaining time yet: the text is just the two spaces around it.
    void progress()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(qint64, timeReceived);
        QFETCH(double, progress);
        VersionUpdate update;
        QSignalSpy spy(&update, &VersionUpdate::updateProgress);
        // The fourth argument, the remaining count, is total minus received.
        update.onUpdateProgress(received, total, timeReceived, total - received);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("  "));
        QCOMPARE(spy.at(0).at(1).toDouble(), progress);
        // Before the end the third argument, the package path, is a null string.
        QCOMPARE(spy.at(0).at(2).toString(), QString());
    }

    void finishedCarriesThePackagePath()
    {
        VersionUpdate update;
        update.parseServerReply(R"({"LanchApplication":"setup.exe","Version":"2.0"})");
        const QString path = update.getUpdateFilePath();
        QSignalSpy spy(&update, &VersionUpdate::updateProgress);
        // onFinished reports once: a null text, progress 1.0 and the path derived from the answer.
        update.onFinished();
        QCOMPARE(spy.size(), 1);
        QVERIFY(spy.at(0).at(0).toString().isNull());
        QCOMPARE(spy.at(0).at(1).toDouble(), 1.0);
        QCOMPARE(spy.at(0).at(2).toString(), path);
    }

    void downloadedFileOfNoBytesIsDeleted_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("0 bytes") << QByteArray();
        // A single byte is enough for the file to be kept.
        QTest::newRow("1 byte") << QByteArray("x");
    }

    // Whatever the answer said of its size, an empty download is gone before anything checks or
    // hands it on; the end is reported as always, and the missing file fails its check.
    void downloadedFileOfNoBytesIsDeleted()
    {
        QFETCH(QByteArray, content);
        VersionUpdate update;
        update.parseServerReply(R"({"LanchApplication":"setup.exe","Version":"2.0"})");
        const QString path = update.getUpdateFilePath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Only the empty file is deleted and logged; the 1-byte file passes without a warning.
        if (content.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QString("The downloaded package \"%1\" is empty (0 "
                                                    "bytes); it is deleted and nothing is "
                                                    "installed")
                                                .arg(path)));
        QSignalSpy spy(&update, &VersionUpdate::updateProgress);
        update.onFinished();
        QCOMPARE(spy.size(), 1);
        // The end report carries the path even when the file there was just deleted.
        QCOMPARE(spy.at(0).at(2).toString(), path);
        QCOMPARE(QFileInfo::exists(path), !content.isEmpty());
        // Removes the kept file so the next row starts from scratch.
        QFile::remove(path);
    }

    // Progress and the end of the transfer come from the plug-in through the one download task.
    void downloadReportsThroughUpdateProgress()
    {
        VersionUpdate update;
        const QJsonObject reply { { "NeedUpdate", 1 },
                                  { "LanchApplication", "setup.exe" },
                                  { "Version", "2.0" },
                                  { "FileSize", 100 },
                                  { "DownloadURL", "http://127.0.0.1:9/setup.exe" } };
        // The answer has to be accepted first, since download is given the parsed reply back.
        QVERIFY(update.parseServerReply(QJsonDocument(reply).toJson()));
        QSignalSpy spy(&update, &VersionUpdate::updateProgress);
        update.download(update.reply());
        auto *plugin
            = dynamic_cast<QObject *>(PluginHelp::getInstance({}, {})->getBulkFetchPlugin());
        QVERIFY(plugin);
        const QString url = "http://127.0.0.1:9/setup.exe";
        // The plug-in's signals are emitted by hand to stand in for a transfer: 25 of 100 bytes
        // gives progress 0.25.
        QMetaObject::invokeMethod(plugin, "sigProgressChange", Q_ARG(QString, url),
                                  Q_ARG(quint64, 100), Q_ARG(quint64, 25));
        // This report arrives through the event loop, so the test must wait for it.
        QVERIFY(spy.wait());
        QCOMPARE(spy.at(0), (QVariantList { "  ", 0.25, QString() }));
        QMetaObject::invokeMethod(plugin, "sigFinish", Q_ARG(QString, QString()),
                                  Q_ARG(QString, url), Q_ARG(QVariantMap, {}));
        // The end report is already counted when the call returns; its path follows the
        // packagePath rule, setup plus 2.0 plus .exe.
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1),
                 (QVariantList { QString(), 1.0, WorkingFolder::path() + "/setup2.0.exe" }));
        // Ends the download task this test started.
        update.stopDownload();
    }

    void downloadAddressMustBeHttp_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("logged");
        QTest::newRow("file") << "file:///etc/passwd"
                              << "The package address file:///etc/passwd is not http or https";
        QTest::newRow("ftp") << "ftp://127.0.0.1/setup.exe"
                             << "The package address ftp://127.0.0.1/setup.exe is not http or "
                                "https";
        QTest::newRow("relative") << "files/setup.exe"
                                  << "The package address files/setup.exe is not http or https";
        // The scheme is accepted, but an address with no host is refused.
        QTest::newRow("http without host") << "http:setup.exe"
                                           << "The package address http:setup.exe names no host";
        // A missing address logs no specific line, only the general one matched below.
        QTest::newRow("missing") << ""
                                 << "";
    }

    // The offer stands as the answer is read; the download ends at once as a failed one.
    void downloadAddressMustBeHttp()
    {
        QFETCH(QString, address);
        QFETCH(QString, logged);
        QJsonObject reply { { "NeedUpdate", 1 },
                            { "LanchApplication", "setup.exe" },
                            { "Version", "2.0" },
                            { "DownloadURL", address } };
        if (address.isEmpty())
            reply.remove("DownloadURL");
        VersionUpdate update;
        // The address is not checked while the answer is read, so the offer stands.
        QVERIFY(update.parseServerReply(QJsonDocument(reply).toJson()));
        QVERIFY(update.offerRefusal().isEmpty());
        if (!logged.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(logged));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^The download cannot start: the package address "
                                                "(is not valid|is not http or https|names no "
                                                "host)$"));
        QSignalSpy progress(&update, &VersionUpdate::updateProgress);
        update.download(update.reply());
        // Nothing is reported while download runs; the failed end is reported later through the
        // event loop.
        QCOMPARE(progress.size(), 0);
        QVERIFY(progress.wait());
        // A failed start still ends with progress 1.0 and a non-empty package path.
        QCOMPARE(progress.at(0).at(1).toDouble(), 1.0);
        QVERIFY(!progress.at(0).at(2).toString().isEmpty());
    }

    void emptyPackageIsRefused_data()
    {
        QTest::addColumn<QJsonValue>("fileSize"); // undefined: no "FileSize"
        QTest::addColumn<QString>("md5");
        QTest::addColumn<QString>("refusal"); // empty: offered

        // Any digest other than the empty file's digest; its value itself is not checked.
        const QString someMd5 = "0123456789abcdef0123456789abcdef";
        const QString emptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";
        // Servers send 0 for a size they do not know; the downloaded file's size is checked.
        QTest::newRow("FileSize 0: offered") << QJsonValue(0) << someMd5 << "";
        // Zero counts as an unknown size in each JSON form: number, string or floating point.
        QTest::newRow("FileSize \"0\": offered") << QJsonValue("0") << someMd5 << "";
        QTest::newRow("FileSize 0.0: offered") << QJsonValue(0.0) << someMd5 << "";
        QTest::newRow("the empty file's digest")
            << QJsonValue(100) << emptyMd5 << "\"MD5\" is that of an empty file";
        // The digest is compared without regard to case.
        QTest::newRow("the empty file's digest, upper case")
            << QJsonValue(100) << emptyMd5.toUpper() << "\"MD5\" is that of an empty file";
        QTest::newRow("size unknown: offered")
            << QJsonValue(QJsonValue::Undefined) << someMd5 << "";
        QTest::newRow("size and digest of a package: offered") << QJsonValue(100) << someMd5 << "";
    }

    // An offer of the empty file's digest holds no installer: it counts as none.
    void emptyPackageIsRefused()
    {
        QFETCH(QJsonValue, fileSize);
        QFETCH(QString, md5);
        QFETCH(QString, refusal);
        QJsonObject reply { { "NeedUpdate", 1 },
                            { "LanchApplication", "setup.exe" },
                            { "Version", "2.0" },
                            { "MD5", md5 },
                            { "DownloadURL", "http://127.0.0.1:9/setup.exe" } };
        // An undefined value stands for no "FileSize" key at all.
        if (!fileSize.isUndefined())
            reply.insert("FileSize", fileSize);
        VersionUpdate update;
        if (!refusal.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^The update is refused: the package is "
                                                    "empty: .*"
                                                    + QRegularExpression::escape(refusal)));
        // The one-argument form configures no key, so these unsigned answers stand or fall on
        // their size and digest alone.
        QCOMPARE(update.parseServerReply(QJsonDocument(reply).toJson()), refusal.isEmpty());
        QVERIFY2(update.offerRefusal().contains(refusal), qPrintable(update.offerRefusal()));
    }
};

// Runs the tests under a non-GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_VersionUpdate)
#include "tst_versionupdate.moc"
