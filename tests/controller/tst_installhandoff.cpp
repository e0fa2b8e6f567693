/*
 * Tests how InstallHandoff builds the package path from the update info, checks a package's MD5
 * digest, copies the launcher folder and chooses where, and refuses copy folders that overlap the
 * source or that another user could change. It also tests the launcher's argument list and which
 * process id the launcher waits for, and tests WorkingFolder's choice of a private folder. Every
 * file is made under one QTemporaryDir, and initTestCase points TMPDIR inside it so the working
 * folder and default copies land there too. Rows that need chown to uid 65534 are added only when
 * the tests run as root.
 */
#include "controller/installhandoff.h"
#include "scopedenv.h"
#include "testfiles.h"
#include "update/workingfolder.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {
// Reverses the launcher's argument encoding, base64 of a JSON object read as Latin-1; text that is
// not base64 JSON of an object gives an empty map.
QVariantMap decodeBase64Json(const QString &text)
{
    return QJsonDocument::fromJson(QByteArray::fromBase64(text.toLatin1())).object().toVariantMap();
}

} // namespace

class tst_InstallHandoff : public QObject
{
    Q_OBJECT

private:
    // Holds every file the tests make and is removed with the test object.
    QTemporaryDir m_tmp;

    QString tmp(const QString &name) const { return m_tmp.filePath(name); }

    // A launcher folder with a nested folder, as shipped.
    QString makeLauncherSource() const
    {
        // Always the same path, so each test that calls this finds the source holding
        // SetupRunner.exe and the platforms folder.
        const QString source = tmp(QStringLiteral("app/InstallerProcess"));
        QDir().mkpath(source + QStringLiteral("/platforms"));
        writeFile(source + QStringLiteral("/SetupRunner.exe"), "runner v2");
        writeFile(source + QStringLiteral("/platforms/qwindows.dll"), "plugin v2");
        return source;
    }

private slots:
    void initTestCase()
    {
        // Test mode moves QStandardPaths locations, such as the cache fallback checked in
        // workingFolder, to test-only folders rather than the user's own.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_tmp.isValid());
        // QDir::tempPath() follows TMPDIR, so every copy and package lands inside the fixture.
        QVERIFY(QDir().mkpath(tmp(QStringLiteral("temp"))));
        qputenv("TMPDIR", QFile::encodeName(tmp(QStringLiteral("temp"))));
        // Proves the variable took effect before any test relies on it.
        QCOMPARE(QDir::tempPath(), tmp(QStringLiteral("temp")));
    }

    void getInstallPackagePath_data()
    {
        QTest::addColumn<QString>("application");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("fileName");

        QTest::newRow("App.exe 5.0.1") << "App.exe"
                                       << "5.0.1"
                                       << "App5.0.1.exe";
        QTest::newRow("no .exe suffix") << "App"
                                        << "5.0.1"
                                        << "App5.0.1.exe";
        QTest::newRow("upper-case suffix stays") << "App.EXE"
                                                 << "3.0"
                                                 << "App.EXE3.0.exe";
        QTest::newRow("every .exe removed") << "Tool.exe.exe"
                                            << "2.1.0.5"
                                            << "Tool2.1.0.5.exe";
        QTest::newRow("keys missing") << QString() << QString() << ".exe";
        QTest::newRow("a path in the name: none") << "..\\..\\Startup\\App.exe"
                                                  << "5.0.1" << QString();
        QTest::newRow("a path in the version: none") << "App.exe"
                                                     << "/../../x" << QString();
    }

    void getInstallPackagePath()
    {
        QFETCH(QString, application);
        QFETCH(QString, version);
        QFETCH(QString, fileName);
        // A null column leaves its key out rather than inserting an empty string, which is how the
        // keys missing row gets absent keys and the bare ".exe".
        QVariantHash info;
        if (!application.isNull())
            info.insert(QStringLiteral("LanchApplication"), application);
        if (!version.isNull())
            info.insert(QStringLiteral("Version"), version);
        // A refused name or version must give an empty string, not a path in the working folder.
        QCOMPARE(InstallHandoff::getInstallPackagePath(info),
                 fileName.isNull() ? QString() : WorkingFolder::path() + u'/' + fileName);
    }

    void checkMd5_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("matches");

        // Larger than any read block, so a digest of only part of the file would show.
        QByteArray content;
        // Decimal numbers are appended until the content passes 5 * 1024 * 1024 + 17 = 5242897
        // bytes, so the last read block is a short one.
        for (int i = 0; content.size() < 5 * 1024 * 1024 + 17; ++i)
            content += QByteArray::number(i);
        writeFile(tmp(QStringLiteral("package.exe")), content);
        const QString md5 = QString::fromLatin1(
            QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());

        QTest::newRow("right, lower case") << md5 << true << true;
        QTest::newRow("right, upper case") << md5.toUpper() << true << true;
        // The wrong digest differs only in its first hex digit, a 0 becoming 1 and anything else
        // 0, so it can never equal the right one.
        QTest::newRow("wrong") << QString(md5).replace(0, 1, md5.at(0) == u'0' ? "1" : "0") << true
                               << false;
        // An empty expected digest must not match, even against a file that exists.
        QTest::newRow("expected empty") << QString() << true << false;
        QTest::newRow("file missing") << md5 << false << false;
    }

    void checkMd5()
    {
        QFETCH(QString, expected);
        QFETCH(bool, fileExists);
        // absent.exe is never written, so the file missing row checks a path that does not exist.
        const QString path
            = tmp(fileExists ? QStringLiteral("package.exe") : QStringLiteral("absent.exe"));
        QTEST(InstallHandoff::checkMd5(path, expected), "matches");
    }

    void copyDirectoryFilesCopiesTreeAndOverwrites()
    {
        const QString source = makeLauncherSource();
        const QString target = tmp(QStringLiteral("copy"));
        // With overwrite on, the whole tree, the nested platforms folder included, is copied into
        // a target that did not exist yet.
        QVERIFY(InstallHandoff::copyDirectoryFiles(source, target, true));
        QCOMPARE(readFile(target + QStringLiteral("/platforms/qwindows.dll")), "plugin v2");

        writeFile(target + QStringLiteral("/SetupRunner.exe"), "runner v1");
        // Without overwrite, one existing file fails the call and keeps its old content; the same
        // call with overwrite then replaces it.
        QVERIFY2(!InstallHandoff::copyDirectoryFiles(source, target, false),
                 "an existing file blocks a copy without overwrite");
        QCOMPARE(readFile(target + QStringLiteral("/SetupRunner.exe")), "runner v1");
        QVERIFY(InstallHandoff::copyDirectoryFiles(source, target, true));
        QCOMPARE(readFile(target + QStringLiteral("/SetupRunner.exe")), "runner v2");
    }

    void getInstallatePath_data()
    {
        QTest::addColumn<bool>("sourceExists");
        QTest::addColumn<QString>("dirPath");
        QTest::addColumn<QString>("result");

        // hostgiven does not exist before the first row, so that row also checks a missing folder
        // is made. noParent lacks two folders above it and must be refused rather than made with
        // every parent.
        const QString hostGiven = tmp(QStringLiteral("hostgiven"));
        const QString noParent = tmp(QStringLiteral("missing/parent/InstallerProcess"));
        QTest::newRow("host-given folder") << true << hostGiven << hostGiven;
        QTest::newRow("host-given folder beside the source")
            << true << tmp(QStringLiteral("app/InstallerCopy"))
            << tmp(QStringLiteral("app/InstallerCopy"));
        QTest::newRow("host-given folder without parent") << true << noParent << QString();
        QTest::newRow("the installation folder, which holds the launcher folder")
            << true << tmp(QStringLiteral("app")) << tmp(QStringLiteral("app"));
        QTest::newRow("no launcher folder") << false << QString() << QString();
        QTest::newRow("no launcher folder, host-given") << false << hostGiven << QString();
    }

    void copyTargetInsideOrAroundTheSourceIsRefused_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("problem");

        // Each target is the source or lies below it, by another spelling or through linktosource,
        // which the test function makes as a link to the source.
        const QString source = tmp(QStringLiteral("app/InstallerProcess"));
        QTest::newRow("the source itself") << source << "is or lies inside";
        QTest::newRow("the source, spelt with a trailing slash and a dot")
            << source + QStringLiteral("/./") << "is or lies inside";
        QTest::newRow("a new folder inside the source")
            << source + QStringLiteral("/copy/deeper") << "is or lies inside";
        QTest::newRow("inside, through a link to the source")
            << tmp(QStringLiteral("linktosource/copy")) << "is or lies inside";
    }

    // Copying onto the shipped launcher deletes it; copying into it recurses without end. Copying
    // into a folder that holds it (the installation folder) does neither and is allowed.
    void copyTargetInsideOrAroundTheSourceIsRefused()
    {
        QFETCH(QString, target);
        QFETCH(QString, problem);
        const QString source = makeLauncherSource();
        // The result is not checked: on later rows the link already exists and points at the same
        // source.
        QFile::link(source, tmp(QStringLiteral("linktosource")));
        QVERIFY(InstallHandoff::copyTargetProblem(source, target).contains(problem));
        // ignoreMessage also requires the warning, so the test fails if getInstallatePath refuses
        // without logging it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The launcher folder is not copied"));
        QCOMPARE(InstallHandoff::getInstallatePath(source, target), QString());
        QCOMPARE(readFile(source + QStringLiteral("/SetupRunner.exe")), "runner v2");
        // Nothing was added to the source either.
        QCOMPARE(QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    }

    void workingFolder_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("adopted");

        // planted names what sits at the usual path temp/Updater-<euid>, or what the shared folder
        // itself is, before the working folder is asked for; adopted says whether the usual path
        // is the result.
        QTest::newRow("missing: created") << "none" << true;
        QTest::newRow("ours, mode 0700: used again") << "ours" << true;
        QTest::newRow("others may write to it: passed over") << "openfolder" << false;
        QTest::newRow("a symbolic link to a folder of ours: passed over") << "link" << false;
        QTest::newRow("a file: passed over") << "file" << false;
        QTest::newRow("temporary folder open to all, not sticky: passed over")
            << "open temp" << false;
        // The remaining rows chown to uid 65534, which only root may do.
        if (geteuid() != 0)
            return;
        QTest::newRow("another user's: passed over") << "foreign" << false;
        QTest::newRow("temporary folder of another user: passed over") << "foreign temp" << false;
    }

    // Packages and the launcher's copy live where nobody else can plant or swap a file; what
    // another user made in the shared temporary folder is never adopted.
    void workingFolder()
    {
        QFETCH(QString, planted);
        QFETCH(bool, adopted);
        // Each row gets its own shared folder named from its tag, spaces turned to dashes, so
        // "open temp" gives shared-open-temp.
        const QString temp = tmp(QStringLiteral("shared-") + QString(planted).replace(u' ', u'-'));
        QVERIFY(QDir().mkpath(temp));
        // Shared like /tmp: anyone may write, only owners may delete.
        QCOMPARE(::chmod(QFile::encodeName(temp).constData(),
                         planted == QLatin1String("open temp") ? 0777 : 01777),
                 0);
        // The shared folder itself then belongs to uid 65534; the usual path inside it is not
        // made.
        if (planted == QLatin1String("foreign temp"))
            QCOMPARE(::chown(QFile::encodeName(temp).constData(), 65534, 65534), 0);

        // While restoreTemp lives, TMPDIR names this row's shared folder, so WorkingFolder::path()
        // looks there.
        const auto restoreTemp = scopedEnv("TMPDIR", QFile::encodeName(temp));
        // The usual working folder is Updater- and the effective user id, e.g. Updater-1000 for
        // uid 1000.
        const QString usual = temp + QStringLiteral("/Updater-%1").arg(geteuid());
        if (planted == QLatin1String("ours") || planted == QLatin1String("openfolder")
            || planted == QLatin1String("foreign"))
            QVERIFY(QDir().mkdir(usual));
        if (planted == QLatin1String("ours"))
            QVERIFY(QFile::setPermissions(usual,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // 0757 opens the folder to others' writes while keeping the owner's bits.
        if (planted == QLatin1String("openfolder"))
            QCOMPARE(::chmod(QFile::encodeName(usual).constData(), 0757), 0);
        if (planted == QLatin1String("foreign"))
            QCOMPARE(::chown(QFile::encodeName(usual).constData(), 65534, 65534), 0);
        if (planted == QLatin1String("link")) {
            QVERIFY(QDir().mkpath(tmp(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(tmp(QStringLiteral("elsewhere")), usual));
        }
        if (planted == QLatin1String("file"))
            QVERIFY(writeFile(usual, "planted"));
        // A genuine-looking package planted beside it is no concern of ours.
        QVERIFY(writeFile(temp + QStringLiteral("/App5.0.1.exe"), "planted"));

        // The second call below must give the same folder, whether it adopted the usual path or
        // fell back.
        const QString folder = WorkingFolder::path();
        const QString package = InstallHandoff::getInstallPackagePath(
            { { QStringLiteral("LanchApplication"), QStringLiteral("App.exe") },
              { QStringLiteral("Version"), QStringLiteral("5.0.1") } });
        // Passed over, the folder is the same private one in the user's cache folder on every
        // run, never a new one beside what was planted.
        const QString fallback
            = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + QStringLiteral("/Updater-%1").arg(geteuid());
        QCOMPARE(folder, adopted ? usual : fallback);
        QCOMPARE(WorkingFolder::path(), folder);
        // No Updater-<id>-<suffix> sibling appears in the shared folder: passing over the usual
        // path falls back to the cache folder instead of picking a new name there.
        QVERIFY(
            QDir(temp).entryList({ QStringLiteral("Updater-*-*") }, QDir::AllEntries).isEmpty());
        // lstat rather than stat, so a link at the chosen path would show as a link; the folder
        // must be a real directory owned by this user with mode exactly 0700.
        struct stat info = {};
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_uid, geteuid());
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        // The planted App5.0.1.exe in the shared folder is not returned; the package path is
        // inside the chosen folder.
        QCOMPARE(package, folder + QStringLiteral("/App5.0.1.exe"));
    }

    void getInstallatePath()
    {
        QFETCH(bool, sourceExists);
        QFETCH(QString, dirPath);
        QFETCH(QString, result);
        // Read before the call, since getInstallatePath may create dirPath.
        const bool existed = QFileInfo::exists(dirPath);
        const QString source = sourceExists ? makeLauncherSource() : tmp(QStringLiteral("none"));
        QCOMPARE(InstallHandoff::getInstallatePath(source, dirPath), result);
        if (result.isEmpty())
            return;
        QCOMPARE(readFile(result + QStringLiteral("/SetupRunner.exe")), "runner v2");
        // The source keeps its files: the launcher is copied, not moved.
        QCOMPARE(readFile(source + QStringLiteral("/SetupRunner.exe")), "runner v2");
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(result).constData(), &info), 0);
        // A folder the call made itself gets mode 0700; a folder that already existed keeps its
        // own mode and is not checked.
        if (!existed && !dirPath.isEmpty())
            QCOMPARE(info.st_mode & 07777, mode_t(0700));
    }

    // Without a host-given folder, every hand-off copies the launcher into a folder made for it
    // under a random name: nothing planted where a copy went before (a library the launcher would
    // load) is ever beside it. Copies older than a day go; a link among them is only removed.
    void defaultCopyIsFresh()
    {
        const QString source = makeLauncherSource();
        const QString folder = WorkingFolder::path();
        const QString planted = QStringLiteral("/AUTHZ.dll");
        // A library is planted in the plain copy name, in a recent and an old copy, and in an
        // unrelated folder; no new copy may be any of them.
        for (const QString &name : { QStringLiteral("InstallerProcess"),
                                     QStringLiteral("InstallerProcess-recent"),
                                     QStringLiteral("InstallerProcess-old"),
                                     QStringLiteral("elsewhere") }) {
            QVERIFY(QDir().mkpath(folder + u'/' + name));
            QVERIFY(writeFile(folder + u'/' + name + planted, "planted"));
        }
        // The old link points at elsewhere; it must be removed as a link while elsewhere and its
        // planted file stay.
        QVERIFY(QFile::link(folder + QStringLiteral("/elsewhere"),
                            folder + QStringLiteral("/InstallerProcess-oldlink")));
        // Two days back is 2 * 24 * 3600 = 172800 seconds ago, past the one-day limit.
        const qint64 twoDaysAgo = QDateTime::currentSecsSinceEpoch() - 2 * 24 * 3600;
        const struct timeval old[2] = { { twoDaysAgo, 0 }, { twoDaysAgo, 0 } };
        // lutimes dates the link itself, not its target, so elsewhere stays recent.
        for (const char *name : { "/InstallerProcess-old", "/InstallerProcess-oldlink" })
            QCOMPARE(::lutimes(QFile::encodeName(folder + QLatin1String(name)).constData(), old),
                     0);

        const QString first = InstallHandoff::getInstallatePath(source, QString());
        const QString second = InstallHandoff::getInstallatePath(source, QString());
        // Two calls in a row must give two different folders.
        QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
        // Six word characters after InstallerProcess-, the random part of each name, directly in
        // the working folder.
        const QRegularExpression fresh(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(folder) + QStringLiteral("/InstallerProcess-\\w{6}")));
        for (const QString &copy : { first, second }) {
            QVERIFY2(fresh.match(copy).hasMatch(), qPrintable(copy));
            QStringList entries = QDir(copy).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            entries.sort();
            // Only the launcher's two entries; no planted AUTHZ.dll.
            QCOMPARE(entries, QStringList({ "SetupRunner.exe", "platforms" }));
            struct stat info = {};
            QCOMPARE(::lstat(QFile::encodeName(copy).constData(), &info), 0);
            QCOMPARE(info.st_mode & 07777, mode_t(0700));
        }
        // The old copy is gone and the old link is no longer a link, while elsewhere, which the
        // link named, and the recent copy keep their planted files.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/InstallerProcess-old")));
        QVERIFY(!QFileInfo(folder + QStringLiteral("/InstallerProcess-oldlink")).isSymLink());
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/elsewhere") + planted));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/InstallerProcess-recent") + planted));
    }

    void unsafeCopyFolderIsRefused_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("problem");
        // planted is an octal mode for the target folder, "parent 0777" for an open parent with no
        // target, or "nobody" for a target owned by uid 65534; the sticky bit does not make the
        // copy folder itself acceptable.
        QTest::newRow("open to everyone") << "0777"
                                          << "others may write to it";
        QTest::newRow("sticky and open to everyone") << "1777"
                                                     << "others may write to it";

        QTest::newRow("missing, in a folder open to everyone") << "parent 0777"
                                                               << "others may write to it";
        // The remaining rows chown, which only root may do.
        if (geteuid() != 0)
            return;
        QTest::newRow("made by another user first") << "nobody"
                                                    << "belongs to user 65534";
        QTest::newRow("open to another group") << "0770"
                                               << "its group 65534 may write to it";
    }

    // What another user could change in the launcher's copy, or in a folder above it, could load
    // its own code into the launcher.
    void unsafeCopyFolderIsRefused()
    {
        QFETCH(QString, planted);
        QFETCH(QString, problem);
        const QString source = makeLauncherSource();
        const QString base = tmp(QStringLiteral("copies/") + QString(planted).replace(u' ', u'-'));
        QVERIFY(QDir().mkpath(base));
        QString target = base + QStringLiteral("/copy");
        const QByteArray targetName = QFile::encodeName(target);
        // The target is left missing and its parent opened to everyone, so the folder above must
        // be checked too.
        if (planted.startsWith(QLatin1String("parent")))
            QCOMPARE(::chmod(QFile::encodeName(base).constData(), 0777), 0);
        else {
            QVERIFY(QDir().mkdir(target));
            const bool foreign = planted == QLatin1String("nobody");
            // The tag is read as octal, so "1777" becomes 01777, that is 1023, and "0770" becomes
            // 0770.
            QCOMPARE(::chmod(targetName.constData(), foreign ? 0777 : planted.toUInt(nullptr, 8)),
                     0);
            // uid_t(-1) leaves the owner as it is while the group becomes 65534.
            if (foreign || planted == QLatin1String("0770"))
                QCOMPARE(::chown(targetName.constData(), foreign ? 65534 : uid_t(-1), 65534), 0);
        }
        QVERIFY2(InstallHandoff::prepareCopyFolder(target).contains(problem),
                 qPrintable(InstallHandoff::prepareCopyFolder(target)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The launcher folder is not copied"));
        QCOMPARE(InstallHandoff::getInstallatePath(source, target), QString());
        // Nothing is copied into a refused folder.
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/SetupRunner.exe")));
    }

    void linksToTheCopyFolder_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("problem");
        // Links are "name>text", or "name>text>nobody" for one of that user's. Beside them: real
        // (ours, 0700), open (0777), sticky (1777) and theirs (nobody's, when run as root).
        QTest::newRow("a link to a folder of ours")
            << "link" << QStringList { "link>real" } << QString();
        // Link text starting with / is made absolute under this row's base in the test function,
        // so "/real" becomes base/real.
        QTest::newRow("missing, below an absolute link to a folder of ours")
            << "link/copy" << QStringList { "link>/real" } << QString();
        QTest::newRow("below a link to a link to a folder of ours")
            << "outer/copy" << QStringList { "outer>inner", "inner>real" } << QString();
        QTest::newRow("a link in a folder open to everyone")
            << "open/link" << QStringList { "open/link>/real" } << "others may write to it";
        QTest::newRow("a link to a folder open to everyone")
            << "link" << QStringList { "link>open" } << "others may write to it";
        QTest::newRow("a link to a folder of ours in a folder open to everyone")
            << "link" << QStringList { "link>open/inner" } << "others may write to it";
        // real/../real reaches the same folder but is refused for its step up.
        QTest::newRow("a link stepping up")
            << "link" << QStringList { "link>real/../real" } << "steps up";
        // one and two name each other, so following them never ends and must be stopped.
        QTest::newRow("a loop of links")
            << "one/copy" << QStringList { "one>two", "two>one" } << "a loop?";
        // The remaining rows need lchown or chown to uid 65534, which only root may do.
        if (geteuid() != 0)
            return;
        QTest::newRow("another user's link in a sticky folder")
            << "sticky/link" << QStringList { "sticky/link>/real>nobody" }
            << "symbolic link of user 65534";
        QTest::newRow("a link to another user's folder")
            << "link/copy" << QStringList { "link>theirs" } << "belongs to user 65534";
    }

    // A link on the way to the copy folder (a /home that is a link) is followed when nobody else
    // can change it, and where it leads is checked as the rest of the chain.
    void linksToTheCopyFolder()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, links);
        QFETCH(QString, problem);
        const QString source = makeLauncherSource();
        // Each row works in its own folder named by its data tag, so links from earlier rows
        // cannot collide.
        const QString base = tmp(QStringLiteral("links/%1").arg(QTest::currentDataTag()));
        const auto at = [&base](const QString &name) {
            return QFile::encodeName(base + u'/' + name);
        };
        // mkpath of open/inner also makes open, which is then opened to everyone while inner keeps
        // its default mode.
        for (const char *folder : { "real", "open/inner", "sticky", "theirs" })
            QVERIFY(QDir().mkpath(base + u'/' + QLatin1String(folder)));
        QCOMPARE(::chmod(at(QStringLiteral("real")).constData(), 0700), 0);
        QCOMPARE(::chmod(at(QStringLiteral("open")).constData(), 0777), 0);
        QCOMPARE(::chmod(at(QStringLiteral("sticky")).constData(), 01777), 0);
        if (geteuid() == 0)
            QCOMPARE(::chown(at(QStringLiteral("theirs")).constData(), 65534, 65534), 0);
        // parts[0] is the link's name, parts[1] its text, and a third part makes the link belong
        // to uid 65534; lchown changes the link rather than what it points at.
        for (const QString &link : links) {
            const QStringList parts = link.split(u'>');
            const QString text = parts[1].startsWith(u'/') ? base + parts[1] : parts[1];
            QCOMPARE(::symlink(QFile::encodeName(text).constData(), at(parts[0]).constData()), 0);
            if (parts.size() > 2)
                QCOMPARE(::lchown(at(parts[0]).constData(), 65534, 65534), 0);
        }

        const QString copy = base + u'/' + target;
        // An empty result means no problem; when one is expected, the call below must also log the
        // warning.
        const QString found = InstallHandoff::prepareCopyFolder(copy);
        if (!problem.isEmpty()) {
            QVERIFY2(found.contains(problem), qPrintable(found));
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("The launcher folder is not copied"));
        }
        // An accepted folder is returned as given, spelt with its links, and receives the
        // launcher.
        QCOMPARE(InstallHandoff::getInstallatePath(source, copy),
                 problem.isEmpty() ? copy : QString());
        QCOMPARE(QFileInfo::exists(copy + QStringLiteral("/SetupRunner.exe")), problem.isEmpty());
    }

    void launcherArguments_data()
    {
        // count is six arguments, or seven when isAdmini is false, which adds the isAdmini flag. A
        // hostPid of 0 leaves hostPid out of the hand-off.
        QTest::addColumn<bool>("isAdmini");
        QTest::addColumn<qint64>("hostPid");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("installerArguments");
        QTest::addColumn<bool>("restartHost");
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<QVariantMap>("handOff");

        const QString host = QStringLiteral("C:/Program Files/App/App.exe");
        const QString md5 = QStringLiteral("0d5f2c3b4a6e7f8091a2b3c4d5e6f708");
        QTest::newRow("isAdmini true: six")
            << true << qint64(4242) << 6 << QStringList {} << true << QVariantMap {}
            << QVariantMap { { "exeFile", host }, { "md5", md5 }, { "hostPid", 4242 } };
        QTest::newRow("isAdmini false: seven")
            << false << qint64(4242) << 7 << QStringList {} << true << QVariantMap {}
            << QVariantMap { { "exeFile", host }, { "md5", md5 }, { "hostPid", 4242 } };
        QTest::newRow("host process unknown: no hostPid")
            << true << qint64(0) << 6 << QStringList {} << true << QVariantMap {}
            << QVariantMap { { "exeFile", host }, { "md5", md5 } };
        // The extra map's keys are merged into the hand-off object beside exeFile, md5 and
        // hostPid.
        const QVariantMap record { { "readyFile", "/tmp/Updater-1000/launcher-ready.json" },
                                   { "outcomeFile", "/tmp/Updater-1000/install-outcome.json" },
                                   { "from", "1.0.0" },
                                   { "to", "1.1.0" },
                                   { "road", "dialogs" },
                                   { "bucket", 7 } };
        QVariantMap withRecord = record;
        withRecord.insert(QVariantMap { { "exeFile", host }, { "md5", md5 }, { "hostPid", 4242 } });
        QTest::newRow("ready and outcome files, versions, road and bucket: in the hand-off")
            << true << qint64(4242) << 6 << QStringList {} << true << record << withRecord;
        // Installer arguments go over as a JSON list, and restartHost false is written out, while
        // true is left out of the hand-off.
        QTest::newRow("installer arguments and no restart: in the hand-off")
            << true << qint64(4242) << 6 << QStringList { "/S", "/D=C:\\Acme Notes" } << false
            << QVariantMap {}
            << QVariantMap { { "exeFile", host },
                             { "md5", md5 },
                             { "hostPid", 4242 },
                             { "installerArguments", QVariantList { "/S", "/D=C:\\Acme Notes" } },
                             { "restartHost", false } };
    }

    void launcherArguments()
    {
        QFETCH(bool, isAdmini);
        QFETCH(qint64, hostPid);
        QFETCH(QStringList, installerArguments);
        QFETCH(bool, restartHost);
        QFETCH(QVariantMap, extra);
        // The digest goes over in lower case, however the server wrote it.
        const QStringList args = InstallHandoff::launcherArguments(
            QStringLiteral("/tmp/App2.0.exe"), QStringLiteral("0D5F2C3B4A6E7F8091A2B3C4D5E6F708"),
            QStringLiteral("C:/Program Files/App/App.exe"), hostPid, QStringLiteral("zh_CN"),
            65000, isAdmini, QString(), QString(), installerArguments, restartHost, extra);
        QTEST(int(args.size()), "count");
        QCOMPARE(args.at(0), QStringLiteral("/tmp/App2.0.exe"));
        QCOMPARE(args.at(1), QStringLiteral("C:/Program Files/App/App.exe"));
        // The style stays behind: the launcher only logs it, and a long one broke the start.
        QCOMPARE(decodeBase64Json(args.at(2)), QVariantMap());
        // The empty object encodes to a short string, kept under 16 characters.
        QVERIFY(args.at(2).size() < 16);
        QCOMPARE(args.at(3), QStringLiteral("zh_CN"));
        // The md5 expected in the hand-off is lower case, though the call passes it in upper case.
        QTEST(decodeBase64Json(args.at(4)), "handOff");
        QCOMPARE(args.at(5), QStringLiteral("65000"));
        if (!isAdmini)
            QCOMPARE(args.at(6), QStringLiteral("isAdmini"));
    }
    void hostProcessId_data()
    {
        QTest::addColumn<QString>("host"); // what exePath names
        QTest::addColumn<bool>("sent"); // the host sent its id
        QTest::addColumn<QString>("waitedFor"); // "sent", "parent" or "none"
        // The id comes from the parent when exePath resolves to the parent's executable, even
        // through a link, and from the host's message when it sent one; otherwise it is 0.
        QTest::newRow("the parent runs the host") << "parent's executable" << false << "parent";
        QTest::newRow("the parent runs the host, through a link")
            << "link to the parent's executable" << false << "parent";
        QTest::newRow("the parent is a helper, not the host") << "another file" << false << "none";
        QTest::newRow("no exePath") << "" << false << "none";
        QTest::newRow("the host sent its id") << "another file" << true << "sent";
    }

    // The parent, a real process started here, is waited for by id only when it runs the host.
    void hostProcessId()
    {
        QFETCH(QString, host);
        QFETCH(bool, sent);
        QFETCH(QString, waitedFor);
        // sleep 30 plays the parent long enough for the call; the scope guard kills it on every
        // exit, including a failed QVERIFY.
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleep.isEmpty());
        QProcess parent;
        parent.start(sleep, { QStringLiteral("30") });
        QVERIFY(parent.waitForStarted());
        const auto stop = qScopeGuard([&parent] {
            parent.kill();
            parent.waitForFinished();
        });
        QString exePath;
        if (host == QLatin1String("parent's executable")) {
            exePath = sleep;
        } else if (host == QLatin1String("link to the parent's executable")) {
            // Removed first, since QFile::link fails when a link from an earlier row is still
            // there.
            exePath = tmp(QStringLiteral("host-link"));
            QFile::remove(exePath);
            QVERIFY(QFile::link(sleep, exePath));
        } else if (host == QLatin1String("another file")) {
            exePath = tmp(QStringLiteral("Host.exe"));
            QVERIFY(writeFile(exePath, "host"));
        }
        // 4242 is just a nonzero id; 0 means the host sent none.
        const qint64 sentPid = sent ? 4242 : 0;
        const qint64 expected = waitedFor == QLatin1String("parent") ? parent.processId()
            : waitedFor == QLatin1String("sent")                     ? sentPid
                                                                     : 0;
        QCOMPARE(InstallHandoff::hostProcessId(sentPid, exePath, parent.processId()), expected);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_InstallHandoff)
#include "tst_installhandoff.moc"
