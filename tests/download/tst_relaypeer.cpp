#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Listens where a worker may look for its updater, both as an abstract socket and as a socket file
// at that path, and records how many bytes the first caller sent before it hung up.
const char listenerScript[] = R"(
use Socket;
my ($path, $record) = @ARGV;
sub note { open(my $r, '>>', $record) or die; print $r "$_[0]\n"; close $r; }
socket(my $abstract, PF_UNIX, SOCK_STREAM, 0) or die;
bind($abstract, pack_sockaddr_un("\0$path")) or die "abstract: $!";
listen($abstract, 4) or die;
socket(my $file, PF_UNIX, SOCK_STREAM, 0) or die;
bind($file, pack_sockaddr_un($path)) or die "file: $!";
listen($file, 4) or die;
chmod(0777, $path);
note("listening");
my $ready = '';
vec($ready, fileno($abstract), 1) = 1;
vec($ready, fileno($file), 1) = 1;
select(my $out = $ready, undef, undef, 60) or exit 1;
accept(my $caller, vec($out, fileno($abstract), 1) ? $abstract : $file) or die;
my ($got, $buffer) = ('', '');
while (1) {
    my $wait = '';
    vec($wait, fileno($caller), 1) = 1;
    last unless select(my $in = $wait, undef, undef, 3);
    last unless sysread($caller, $buffer, 4096);
    $got .= $buffer;
}
note("received " . length($got) . " bytes");
)";
} // namespace

// The download worker runs jobs for its updater only: a listener at the endpoint it is given,
// whether another user's or another process of the same user, never sees its token and never
// hands it a job.
class tst_RelayPeer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString recordPath() const { return m_dir.filePath(QStringLiteral("shared/record.txt")); }

    QStringList recorded() const
    {
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        // A temporary folder that everyone may write to, without the sticky bit.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("shared"))));
        QCOMPARE(
            ::chmod(QFile::encodeName(m_dir.filePath(QStringLiteral("shared"))).constData(), 0777),
            0);
    }

    void workerTalksOnlyToItsUpdater_data()
    {
        QTest::addColumn<bool>("asNobody");
        QTest::newRow("another user's listener") << true;
        QTest::newRow("another process of this user") << false;
    }

    void workerTalksOnlyToItsUpdater()
    {
        QFETCH(bool, asNobody);
        if (asNobody && geteuid() != 0)
            QSKIP("Playing the user nobody needs root (CI runs as root).");
        QFile::remove(recordPath());
        // A short name: a socket address holds about 107 bytes, and this test's temporary folder
        // lies deep inside the build folder.
        const QString endpoint
            = m_dir.filePath(QStringLiteral("shared/relay-%1").arg(asNobody ? "nobody" : "same"));
        QFile::remove(endpoint);
        QProcess listener;
        listener.setProcessChannelMode(QProcess::ForwardedChannels);
        const QStringList perl { QStringLiteral("perl"), QStringLiteral("-e"),
                                 QString::fromLatin1(listenerScript), endpoint, recordPath() };
        if (asNobody)
            listener.start(QStringLiteral("setpriv"),
                           QStringList { QStringLiteral("--reuid=nobody"),
                                         QStringLiteral("--regid=nogroup"),
                                         QStringLiteral("--clear-groups"), QStringLiteral("--") }
                               + perl);
        else
            listener.start(perl.first(), perl.mid(1));
        QVERIFY(listener.waitForStarted());
        QTRY_COMPARE(recorded(), QStringList { QStringLiteral("listening") });

        // The worker as the updater starts it: the updater's process id is this test's.
        QProcess worker;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("shared")));
        worker.setProcessEnvironment(env);
        worker.setProcessChannelMode(QProcess::ForwardedChannels);
        worker.start(QCoreApplication::applicationDirPath() + QStringLiteral("/Updater"),
                     { QStringLiteral("BulkFetchPlugin"), endpoint, QStringLiteral("2"),
                       QString::number(QCoreApplication::applicationPid()) });
        QVERIFY(worker.waitForStarted());
        worker.write("0123456789abcdef\n");
        worker.closeWriteChannel();
        QVERIFY(worker.waitForFinished(30000));
        QCOMPARE(worker.exitCode(), 2); // the link is lost: no job was ever taken
        QVERIFY(listener.waitForFinished(30000));
        QCOMPARE(recorded(),
                 QStringList({ QStringLiteral("listening"), QStringLiteral("received 0 bytes") }));
    }
};

QTEST_GUILESS_MAIN(tst_RelayPeer)
#include "tst_relaypeer.moc"
