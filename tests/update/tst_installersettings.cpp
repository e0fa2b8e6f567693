/*
 * Tests InstallerSettings::load on Updater.ini files written into a temporary folder. iniLines
 * writes one value into both argument keys of the [Update] section and expects the same split list
 * from each. Its rows cover quoting, escaped quotes, runs of spaces, comments, commas and
 * non-ASCII text. keysAreSeparateAndRestartIsOff checks that the two keys are read independently,
 * that a missing file or another section yields empty lists, and that RestartAfterInstallOnQuit is
 * true for "true" and false for "maybe" or when absent.
 */
#include "update/installersettings.h"

#include <QTemporaryDir>
#include <QtTest>

// The installer's arguments as a vendor writes them into Updater.ini, read back the way the
// hand-off passes them on.
class tst_InstallerSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Every call writes the same Updater.ini, replacing what an earlier row left there. It returns
    // the path, or an empty string when the file cannot be opened or written, which callers catch
    // with QVERIFY.
    QString writeIni(const QByteArray &content) const
    {
        const QString path = m_dir.filePath(QStringLiteral("Updater.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
            return {};
        return path;
    }

private slots:
    void iniLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("arguments");

        // Unquoted switches split on spaces just as quoted ones do.
        QTest::newRow("plain switches")
            << QByteArray("/S /NORESTART") << QStringList { "/S", "/NORESTART" };
        // The outer quotes are removed and their content is still split on spaces, so quoting the
        // whole value does not make it one argument.
        QTest::newRow("quoted value")
            << QByteArray("\"/S /NORESTART\"") << QStringList { "/S", "/NORESTART" };
        QTest::newRow("runs of spaces")
            << QByteArray("\"  --quiet    --yes \"") << QStringList { "--quiet", "--yes" };
        // In the file, backslash-quote around the path keeps its space inside one argument, and
        // each doubled backslash becomes a single one.
        QTest::newRow("argument with a space")
            << QByteArray("\"/VERYSILENT \\\"/DIR=C:\\\\Program Files\\\\Acme\\\"\"")
            << QStringList { "/VERYSILENT", "/DIR=C:\\Program Files\\Acme" };
        // Three escaped quotes on each side of the word give one literal quote in the argument.
        QTest::newRow("literal quote") << QByteArray("\"--title=\\\"\\\"\\\"Acme\\\"\\\"\\\"\"")
                                       << QStringList { "--title=\"Acme\"" };
        QTest::newRow("semicolon inside quotes")
            << QByteArray("\"--log=a;b\"") << QStringList { "--log=a;b" };
        // Outside quotes, a semicolon starts a comment and ends the value; the row above shows
        // that inside quotes it is kept.
        QTest::newRow("unquoted semicolon starts a comment")
            << QByteArray("--quiet ;--yes") << QStringList { "--quiet" };
        QTest::newRow("unquoted commas stay")
            << QByteArray("--components=a,b,c") << QStringList { "--components=a,b,c" };
        // The non-ASCII letter survives decoding, and the unescaped space still splits the quoted
        // value into two arguments.
        QTest::newRow("non-ASCII") << QByteArray("\"--dir=/opt/Äcme Notes\"")
                                   << QStringList { "--dir=/opt/Äcme", "Notes" };
        QTest::newRow("the guide's example")
            << QByteArray("\"/S /NORESTART \\\"/LOG=C:\\\\Temp\\\\Acme Notes.log\\\"\"")
            << QStringList { "/S", "/NORESTART", "/LOG=C:\\Temp\\Acme Notes.log" };
        // An empty value gives no arguments, not one empty argument.
        QTest::newRow("empty") << QByteArray("") << QStringList {};
    }

    void iniLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, arguments);
        // The same line goes into both keys, so each row checks that both are parsed alike.
        const QString ini = writeIni("[Update]\nInstallerArguments=" + line
                                     + "\nSilentInstallerArguments=" + line + "\n");
        QVERIFY(!ini.isEmpty());
        const InstallerSettings settings = InstallerSettings::load(ini);
        QCOMPARE(settings.arguments, arguments);
        QCOMPARE(settings.silentArguments, arguments);
    }

    void keysAreSeparateAndRestartIsOff_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("silentArguments");
        QTest::addColumn<bool>("restart");

        // An empty content means no file is written, so load() is given a path that does not
        // exist.
        QTest::newRow("no file") << QByteArray() << QStringList {} << QStringList {} << false;
        QTest::newRow("each key its own")
            << QByteArray("[Update]\nInstallerArguments=--ask\nSilentInstallerArguments=\"--quiet "
                          "--yes\"\nRestartAfterInstallOnQuit=true\n")
            << QStringList { "--ask" } << QStringList { "--quiet", "--yes" } << true;
        // Keys outside [Update] are not read, the restart flag included.
        QTest::newRow("other section ignored")
            << QByteArray("[Other]\nInstallerArguments=--ask\nRestartAfterInstallOnQuit=true\n")
            << QStringList {} << QStringList {} << false;
        // Only a yes value turns restart on; any other text leaves it off.
        QTest::newRow("restart not a yes")
            << QByteArray("[Update]\nRestartAfterInstallOnQuit=maybe\n") << QStringList {}
            << QStringList {} << false;
    }

    void keysAreSeparateAndRestartIsOff()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, silentArguments);
        QFETCH(bool, restart);
        // absent.ini is never created, so the "no file" row reads a missing path.
        QString ini = m_dir.filePath(QStringLiteral("absent.ini"));
        if (!content.isEmpty())
            ini = writeIni(content);
        const InstallerSettings settings = InstallerSettings::load(ini);
        QCOMPARE(settings.arguments, arguments);
        QCOMPARE(settings.silentArguments, silentArguments);
        QCOMPARE(settings.restartAfterInstallOnQuit, restart);
    }
};

// Runs without a GUI application object, because nothing here needs one.
QTEST_GUILESS_MAIN(tst_InstallerSettings)
#include "tst_installersettings.moc"
