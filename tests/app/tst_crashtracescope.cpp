/*
 * Checks the global list of open trace scopes that crashTraceList() exposes: entries appear outer
 * first while their scopes live, each scope removes only its own entry even when ending out of
 * order, and equal texts stay separate entries.
 */
#include "diagnostics/crashtracescope.h"

#include <QtTest>

class tst_CrashTraceScope : public QObject
{
    Q_OBJECT

private:
    // The list holds pointers to each scope's label, so the texts are copied out for comparison.
    static QStringList labels()
    {
        QStringList out;
        for (const QString *label : crashTraceList())
            out << *label;
        return out;
    }

private slots:
    void nestedScopesListOuterFirst()
    {
        const QStringList before = labels();
        {
            CrashTraceScope outer(QStringLiteral("outer"));
            {
                CrashTraceScope inner(QStringLiteral("inner"));
                QCOMPARE(labels(), before + (QStringList() << "outer" << "inner"));
            }
            QCOMPARE(labels(), before + QStringList{"outer"});
        }
        QCOMPARE(labels(), before);
    }

    void outOfOrderEndRemovesOnlyItsOwnEntry()
    {
        // Heap allocation lets first end while second, made after it, is still alive.
        auto *first = new CrashTraceScope(QStringLiteral("first"));
        CrashTraceScope second(QStringLiteral("second"));
        delete first;
        QCOMPARE(labels(), QStringList{"second"});
    }

    void sameLabelTextTwiceKeepsBothEntries()
    {
        CrashTraceScope a(QStringLiteral("same"));
        {
            CrashTraceScope b(QStringLiteral("same"));
            QCOMPARE(crashTraceList().size(), 2);
        }
        QCOMPARE(crashTraceList().size(), 1);
        QCOMPARE(*crashTraceList().constFirst(), QStringLiteral("same"));
    }
};

QTEST_APPLESS_MAIN(tst_CrashTraceScope)
#include "tst_crashtracescope.moc"
