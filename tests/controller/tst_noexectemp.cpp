/*
 * Checks that an update still reaches its installer launcher when the temporary folder cannot run
 * programs. main hands worker-mode runs to runWorkerMode, then mounts a noexec tmpfs in a private
 * mount namespace while the process is still single-threaded, and only then builds the
 * QApplication and runs the test object. initTestCase skips every test when no mount was made, and
 * otherwise points TMPDIR at the mount. The single test drives a direct installation and checks
 * that the launcher copy landed under the user's cache folder and that none is left in the working
 * folder. cleanupTestCase unmounts the tmpfs and removes its folder.
 */
#include "controllerharness.h"
#include "flowfixture.h"
#include "logcapture.h"

#include "update/workingfolder.h"

#include <QStandardPaths>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
// A tmpfs mounted noexec, in this process's own mount namespace; empty when there is none.
QString noexecFolder;
// The reason handed to QSKIP when noexecFolder stays empty; whichever step of mountNoexecTemp gave
// up sets it.
QString noexecMissing;

// Runs before any thread exists: a mount namespace is per thread until then.
void mountNoexecTemp()
{
    // unshare(CLONE_NEWNS) and mount need privileges an ordinary user lacks, so a non-root run
    // skips instead of failing.
    if (geteuid() != 0) {
        noexecMissing = QStringLiteral("mounting a noexec tmpfs needs root");
        return;
    }
    // mkdtemp fills in the six X characters in place, so once it returns, folder names the
    // directory it created.
    char folder[] = "/tmp/noexec-XXXXXX";
    // The steps run in order and stop at the first failure. They create the mount point, leave the
    // shared mount namespace, and make every mount below / private so the tmpfs does not propagate
    // to other namespaces. Last, they mount the tmpfs without exec, setuid or device files; mode
    // 1777 makes it writable by all, with the sticky bit set as on a usual /tmp.
    if (!mkdtemp(folder) || unshare(CLONE_NEWNS) != 0
        || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || mount("tmpfs", folder, "tmpfs", MS_NOEXEC | MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
        // errno still holds the code of the call that failed, since nothing runs between that call
        // and strerror.
        noexecMissing = QStringLiteral("no noexec tmpfs in a mount namespace of our own: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    noexecFolder = QString::fromLocal8Bit(folder);
}
} // namespace

// A temporary folder mounted noexec: the launcher is copied into the user's cache folder, where
// it can run, and the update goes on.
class tst_NoexecTemp : public QObject, private FlowFixture
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (noexecFolder.isEmpty())
            QSKIP(qPrintable(noexecMissing));
        setUpFlow(QStringLiteral("tst_noexectemp"));
        // From here on, lookups of the temporary folder land on the noexec mount; the test asserts
        // that the working folder does.
        qputenv("TMPDIR", QFile::encodeName(noexecFolder));
        QVERIFY(writeFile(hostPath(), "host"));
    }
    void init() { removeLeftovers(); }
    void cleanup() { closeDialogs(); }
    void cleanupTestCase()
    {
        if (noexecFolder.isEmpty())
            return;
        // Unmount first: a directory that is still a mount point cannot be removed.
        umount(QFile::encodeName(noexecFolder).constData());
        QDir().rmdir(noexecFolder);
    }

    void launcherRunsFromTheCacheFolder()
    {
        const LogCapture log;
        Controller controller(m_launcherSource);
        controller.driver.press(QStringLiteral("UpdateInfoBox"), QStringLiteral("buttonRight"));
        QVERIFY(controller.connected());
        QVariantMap command = updateCommand(m_server.updateAddress());
        command.insert(QStringLiteral("isDirectInstallation"), true);
        controller.host.send(command);

        QTRY_VERIFY_WITH_TIMEOUT(controller.host.codes().contains(QStringLiteral("closeApp")),
                                 60000);
        QCOMPARE(launcherStarts().size(), 1);
        // Guards the premise: with the working folder off the noexec mount, the launcher could run
        // there and the cache fallback would go untested.
        QVERIFY(WorkingFolder::path().startsWith(noexecFolder));
        const QString cache
            = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        // The fallback folder is named after the effective user id, e.g. Updater-1000 under the
        // generic cache location.
        const QDir cacheFolder(cache + QStringLiteral("/Updater-%1").arg(geteuid()));
        const QStringList copies
            = cacheFolder.entryList({ QStringLiteral("InstallerProcess-*") }, QDir::Dirs);
        QCOMPARE(copies.size(), 1);
        QVERIFY(QFile::exists(cacheFolder.filePath(copies.first() + QStringLiteral("/SetupRunner"))));
        // The noexec working folder keeps no launcher copy of its own.
        QVERIFY(QDir(WorkingFolder::path())
                    .entryList({ QStringLiteral("InstallerProcess*") }, QDir::Dirs)
                    .isEmpty());
        // The fallback is logged exactly once.
        QCOMPARE(LogCapture::count(QStringLiteral("The installer launcher cannot run from the "
                                                  "working folder")),
                 1);
    }
};

int main(int argc, char *argv[])
{
    // Worker-mode runs return here without touching the mount namespace. unshare(CLONE_NEWNS)
    // refuses to act in a multithreaded process, and QApplication may start threads, so the mount
    // comes first.
    if (processMode(argc, argv) == ProcessMode::Worker)
        return runWorkerMode(argc, argv);
    mountNoexecTemp();
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    tst_NoexecTemp test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_noexectemp.moc"
