/*
 * Checks that mapToJsonText and jsonTextToMap undo each other for empty, non-ASCII, nested and
 * list-holding maps, and that the written text has one fixed form.
 */
#include "hostlink/jsontext.h"

#include <QtTest>

class tst_JsonText : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::newRow("empty") << QVariantMap();
        QTest::newRow("style dictionary") << QVariantMap { { "标题颜色", "#8372FF" },
                                                           { "font", "" },
                                                           { "是否开启旋转动画", true } };
        QTest::newRow("nested") << QVariantMap { { "exeFile", "C:/Program Files/Host/host.exe" },
                                                 { "inner", QVariantMap { { "n", 3 } } },
                                                 { "list", QVariantList { "a", 1.5 } } };
    }

    void roundTrip()
    {
        QFETCH(QVariantMap, map);
        // Each row is written and read back, so any lost key, altered string or reshaped nested
        // value fails it.
        QCOMPARE(jsonTextToMap(mapToJsonText(map)), map);
    }

    // The launcher and the host read the text, so its form matters: indented, keys sorted.
    void textIsIndentedWithSortedKeys()
    {
        const QString text = mapToJsonText({ { "value", "true" }, { "code", "isUpdateReminder" } });
        // The input lists "value" before "code", but the text puts "code" first. Keys come out
        // sorted and indented by four spaces, with a trailing newline.
        QCOMPARE(text,
                 QStringLiteral("{\n    \"code\": \"isUpdateReminder\",\n"
                                "    \"value\": \"true\"\n}\n"));
    }
};

QTEST_APPLESS_MAIN(tst_JsonText)
#include "tst_jsontext.moc"
