/*
 * Tests the file log that a LogManager starts with InitLog: each test writes through Qt's message
 * macros or a JotMessageLogger and reads the file back. All tests share m_dir, so each picks its
 * own log name, and appendsToAnExistingFile depends on the folder keeping the file between its two
 * managers. The checks cover the line form, the level names, lines being readable at once, line
 * breaks kept inside one line, whole lines under several threads, capture ending with the manager,
 * and appending to an existing file.
 */
#include <jotmessagelogger.h>
#include <logger.h>
#include <logmanager.h>

#include <QtTest>

#include <QThread>

class tst_Jotter : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole test object, removed when the object is destroyed.
    QTemporaryDir m_dir;

    QStringList logLines(const QString &name) const
    {
        QFile file(m_dir.filePath(name + QLatin1String(".log")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // Splitting leaves an empty piece after the final line break; removing empty strings drops
        // it and any blank line.
        lines.removeAll(QString());
        return lines;
    }

    // "<date> <time> [<level>] <source> | <text>"
    static QRegularExpression lineForm()
    {
        // Group 1 is the level word, group 2 the source up to the first " | " (lazy, so a later
        // separator stays in the text), group 3 the message.
        return QRegularExpression(
            QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(\w+)\] (.+?) \| (.*)$)"));
    }

private slots:
    // Test mode moves the standard locations to test folders, so nothing lands in the user's real
    // ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void debugStreamLinesReachTheFileAtOnce_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("level");

        QTest::newRow("debug") << int(QtDebugMsg) << "Debug";
        QTest::newRow("info") << int(QtInfoMsg) << "Info";
        QTest::newRow("warning") << int(QtWarningMsg) << "Warning";
        // A critical message is written with the level name Error.
        QTest::newRow("critical") << int(QtCriticalMsg) << "Error";
    }

    void debugStreamLinesReachTheFileAtOnce()
    {
        QFETCH(int, type);
        QFETCH(QString, level);

        const QString name = QStringLiteral("levels_") + level;
        LogManager manager;
        // The folder lies two levels below m_dir and does not exist yet, so InitLog must create
        // it.
        QVERIFY(manager.InitLog(m_dir.filePath(QStringLiteral("sub/folder")), name, true));
        switch (QtMsgType(type)) {
        case QtDebugMsg:
            qDebug() << "text" << 1;
            break;
        case QtInfoMsg:
            qInfo() << "text" << 1;
            break;
        case QtWarningMsg:
            qWarning() << "text" << 1;
            break;
        default:
            qCritical() << "text" << 1;
            break;
        }

        // Read while the log is still open: each line is handed to the system as written.
        QFile file(m_dir.filePath(QStringLiteral("sub/folder/") + name + QLatin1String(".log")));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        // The row's own log name means the file holds just this one line; trimming removes its
        // line break.
        const QString line = QString::fromUtf8(file.readAll()).trimmed();
        const QRegularExpressionMatch match = lineForm().match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        QCOMPARE(match.captured(1), level);
        // The source is the bare file name with its line number, followed by the function name
        // checked next.
        QVERIFY2(match.captured(2).startsWith(QLatin1String("tst_jotter.cpp:")), qPrintable(line));
        QVERIFY(match.captured(2).contains(QLatin1String("debugStreamLinesReachTheFileAtOnce")));
        QCOMPARE(match.captured(3), QStringLiteral("text 1"));
    }

    void recordWritesOneLinePerStream()
    {
        LogManager manager;
        QVERIFY(manager.InitLog(m_dir.path(), QStringLiteral("records"), false));
        // Level 4 is written as Error and level 2 as Info; the directory part of the file name is
        // dropped and the function name follows the line number.
        JotMessageLogger(loggerInstance(), 4, "some/dir/origin.cpp", 12, "void origin()", nullptr)
                .write()
                .noquote()
            << "first"
            << "record";
        {
            // Two write() calls on one logger give two lines, each ended when its stream ends;
            // with no function name the source is just file:line.
            JotMessageLogger record(loggerInstance(), 2, "origin.cpp", 13, nullptr, nullptr);
            record.write() << "second";
            record.write() << "third";
        }
        const QStringList lines = logLines(QStringLiteral("records"));
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).endsWith(
                     QLatin1String("[Error] origin.cpp:12 void origin() | first record")),
                 qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).endsWith(QLatin1String("[Info] origin.cpp:13 | second")),
                 qPrintable(lines.at(1)));
        QVERIFY(lines.at(2).endsWith(QLatin1String("| third")));
    }

    void lineBreaksStayInOneLine()
    {
        LogManager manager;
        QVERIFY(manager.InitLog(m_dir.path(), QStringLiteral("breaks"), true));
        // Both "\n" and "\r\n" become the two characters backslash and n, so the message stays one
        // line.
        qDebug().noquote() << "one\ntwo\r\nthree";
        const QStringList lines = logLines(QStringLiteral("breaks"));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith(QLatin1String("| one\\ntwo\\nthree")));
    }

    void concurrentWritersKeepLinesWhole()
    {
        constexpr int threads = 4;
        // Each line carries 200 x characters, long enough that a torn or interleaved write would
        // break the pattern below.
        constexpr int perThread = 300;
        LogManager manager;
        QVERIFY(manager.InitLog(m_dir.path(), QStringLiteral("threads"), true));
        QList<QThread *> workers;
        for (int t = 0; t < threads; ++t) {
            workers << QThread::create([t] {
                for (int i = 0; i < perThread; ++i)
                    qDebug().noquote() << QStringLiteral("thread %1 line %2 %3")
                                              .arg(t)
                                              .arg(i)
                                              .arg(QString(200, QLatin1Char('x')));
            });
            workers.last()->start();
        }
        for (QThread *worker : workers) {
            QVERIFY(worker->wait(30000));
            delete worker;
        }

        const QStringList lines = logLines(QStringLiteral("threads"));
        QCOMPARE(lines.size(), threads * perThread);
        const QRegularExpression text(QStringLiteral(R"(\| thread (\d) line (\d+) x{200}$)"));
        // A counter per thread checks that each thread's lines arrive whole and in the order it
        // wrote them; lines of different threads may interleave.
        QList<int> next(threads, 0);
        for (const QString &line : lines) {
            const QRegularExpressionMatch match = text.match(line);
            QVERIFY2(match.hasMatch() && lineForm().match(line).hasMatch(), qPrintable(line));
            const int thread = match.captured(1).toInt();
            QCOMPARE(match.captured(2).toInt(), next[thread]++);
        }
    }

    void endedManagerStopsCapturing()
    {
        {
            LogManager manager;
            QVERIFY(manager.InitLog(m_dir.path(), QStringLiteral("ended"), true));
            qDebug() << "inside";
        }
        // The manager has ended, so this message must not reach the file.
        qDebug() << "outside";
        const QStringList lines = logLines(QStringLiteral("ended"));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith(QLatin1String("| inside")));
    }

    void appendsToAnExistingFile()
    {
        // Two managers one after another on the same name: the second must append, not truncate,
        // giving two lines.
        for (const char *text : { "run one", "run two" }) {
            LogManager manager;
            QVERIFY(manager.InitLog(m_dir.path(), QStringLiteral("appended"), true));
            qDebug() << text;
        }
        QCOMPARE(logLines(QStringLiteral("appended")).size(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_Jotter)
#include "tst_jotter.moc"
