/*
 * Exercises the call trace, where each named channel holds a stack of text entries. CallTraceScope
 * pushes onto callTraceLoaderChannel when made and pops when it ends. callTraceDump writes the
 * entries, outermost first and each ended by a newline, into a buffer of a given size.
 */
#include "hostlink/calltrace.h"

#include <QtTest>

class tst_CallTrace : public QObject
{
    Q_OBJECT

private:
    static QByteArray dump(const char *channel, int size)
    {
        QByteArray buffer(size, '\0');
        // callTraceDump returns how many bytes it wrote, so left() cuts off the zero-filled rest
        // of the buffer.
        return buffer.left(callTraceDump(channel, buffer.data(), size));
    }

private slots:
    void scopesNestAndUnwind()
    {
        {
            CallTraceScope outer("outer()");
            {
                CallTraceScope inner("inner()");
                QCOMPARE(dump(callTraceLoaderChannel, 100), QByteArray("outer()\ninner()\n"));
            }
            QCOMPARE(dump(callTraceLoaderChannel, 100), QByteArray("outer()\n"));
        }
        // Once both scopes have ended the channel is empty again, so the dump writes nothing.
        QCOMPARE(dump(callTraceLoaderChannel, 100), QByteArray());
    }

    void dumpSkipsWhatDoesNotFit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("text");

        QTest::newRow("all fit") << 100 << QByteArray("a\nlonger entry\nb\n");
        // With size 5, "a\n" takes 2 bytes. "longer entry\n" needs 13 and is skipped whole. "b\n"
        // still fits and brings the total to 4.
        QTest::newRow("long entry skipped, later one kept") << 5 << QByteArray("a\nb\n");
        // 2 + 13 + 2 = 17, so the whole stack fits with no byte to spare.
        QTest::newRow("exact fit") << 17 << QByteArray("a\nlonger entry\nb\n");
        QTest::newRow("nothing fits") << 1 << QByteArray();
    }

    void dumpSkipsWhatDoesNotFit()
    {
        QFETCH(int, size);
        QFETCH(QByteArray, text);

        const char channel[] = "TEST_DUMP";
        callTracePush(channel, "a");
        callTracePush(channel, "longer entry");
        callTracePush(channel, "b");
        QCOMPARE(dump(channel, size), text);
        // Each data row pushes onto the same channel, so all three entries are popped to leave it
        // empty for the next row.
        for (int i = 0; i < 3; ++i)
            callTracePop(channel);
    }

    void channelsAreSeparate()
    {
        // An entry pushed straight on the shared object under a second channel name, which must
        // not show in the loader's channel.
        callTraceFunctions.push("TEST_OTHER", "elsewhere");
        CallTraceScope scope("loader()");
        QCOMPARE(dump("TEST_OTHER", 100), QByteArray("elsewhere\n"));
        QCOMPARE(dump(callTraceLoaderChannel, 100), QByteArray("loader()\n"));
        callTraceFunctions.pop("TEST_OTHER");
        QCOMPARE(dump("TEST_OTHER", 100), QByteArray());
    }
};

QTEST_APPLESS_MAIN(tst_CallTrace)
#include "tst_calltrace.moc"
