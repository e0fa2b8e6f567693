/*
 * Tests the plug-in loader PluginHelp. It builds folder layouts of copied test plug-ins in
 * temporary folders, runs the loader over them and compares the shared pluginObjectTbl, which maps
 * keys to loaded root objects, as sorted "key=what" lines. The loader is one instance per process:
 * the first getInstance call with a base folder loads the PublicPlugin folder under it, and later
 * calls return that instance. So the slot that makes it must run first, and slots run in the order
 * they are declared. A message handler records every log line and its type, for the checks on what
 * the loader logs.
 */
#include "hostlink/calltrace.h"
#include "hostlink/pluginhelp.h"

#include <QtTest>

// Layout entries read "<built folder>/<built base name>:<path in the layout>", for example
// "second/TaskRelayPlugin:a/TaskRelayPlugin.so"; "text:<path>" writes a file that is no library.
using Layout = QStringList;

// pluginFileName of an empty name gives just the platform's library suffix, which is appended to
// build plug-in file names.
static const QString suffix = PluginHelp::pluginFileName(QString());

// A built plug-in copied to path; its base name is the one of path unless given.
static QString plugin(const QString &folder, const QString &path, QString base = QString())
{
    // With a base given, plugin("main", "TaskRelay" + suffix, "TaskRelayPlugin") yields
    // "main/TaskRelayPlugin:TaskRelay" plus the suffix. This copies the built relay under a file
    // name the loader should refuse.
    if (base.isEmpty())
        base = QFileInfo(path).baseName();
    return folder + QLatin1Char('/') + base + QLatin1Char(':') + path;
}

class tst_PluginHelp : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_firstBase;
    QList<QtMsgType> m_types;
    QStringList m_messages;

    // Both are static because the installed handler is a plain function with no object. current is
    // set in initTestCase before the handler goes in.
    static QtMessageHandler previousHandler;
    static tst_PluginHelp *current;

    static void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        current->m_types << type;
        current->m_messages << text;
        // Passes each message on, so the test output still shows the loader's log.
        previousHandler(type, context, text);
    }

    static bool makeLayout(const QString &root, const Layout &layout)
    {
        for (const QString &entry : layout) {
            // Only the text before the first colon names the build, and everything after it is the
            // target path.
            const QString built = entry.section(QLatin1Char(':'), 0, 0);
            const QString target = root + QLatin1Char('/') + entry.section(QLatin1Char(':'), 1);
            // Stops at the first failing entry and leaves whatever was already made. Callers take
            // false as a failed layout.
            if (!QDir().mkpath(QFileInfo(target).path()))
                return false;
            if (built == QLatin1String("text")) {
                QFile file(target);
                if (!file.open(QIODevice::WriteOnly) || file.write("not a library\n") < 0)
                    return false;
                continue;
            }
            // For example "main/TaskRelayPlugin" becomes the library of that name in the folder
            // where the test plug-ins are built.
            const QString source = QStringLiteral(TEST_PLUGIN_DIR "/") + built + suffix;
            if (!QFile::copy(source, target))
                return false;
        }
        return true;
    }

    // "key=what" for every table entry, sorted, where "what" tells which plug-in sits there.
    static QStringList describeTable()
    {
        QStringList out;
        const auto &table = pluginObjectTbl();
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            out << it.key() + QLatin1Char('=') + describe(it.value());
        // Sorting makes the comparison independent of the table's own order.
        out.sort();
        return out;
    }

    // A relay answers with the name it was built with ("first" or "second"). A null entry is a
    // file whose load failed, and "other" is a root object with none of the interfaces.
    static QString describe(QObject *object)
    {
        if (!object)
            return QStringLiteral("null");
        if (auto *relay = qobject_cast<TaskRelayInterface *>(object))
            return relay->relayName();
        if (qobject_cast<LocaleInterface *>(object))
            return QStringLiteral("locale");
        if (qobject_cast<QmlViewFactoryInterface *>(object))
            return QStringLiteral("factory");
        if (qobject_cast<BulkFetchInterface *>(object))
            return QStringLiteral("bulkfetch");
        return QStringLiteral("other");
    }

    // Runs scanPluginDir on a fresh table; the loader itself never clears it.
    QStringList scan(const Layout &layout, const QList<QString> &names)
    {
        // The layout exists only for the length of the scan, because the temporary folder is
        // removed when this function returns.
        QTemporaryDir dir;
        if (!makeLayout(dir.path(), layout))
            return { QStringLiteral("layout failed") };
        pluginObjectTbl().clear();
        // Empty arguments fetch the existing instance, whose scan is pointed at this layout alone.
        PluginHelp::getInstance({}, {})->scanPluginDir(dir.path(), names);
        return describeTable();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        current = this;
        previousHandler = qInstallMessageHandler(capture);
        // Built before any slot runs, so the first getInstance call finds the loader's usual
        // folder name with one file of each kind, the relay one level down.
        QVERIFY(makeLayout(m_firstBase.path() + QLatin1String("/PublicPlugin"),
                           { plugin("main", "LocalePlugin" + suffix),
                             plugin("main", "QmlViewFactoryPlugin" + suffix),
                             plugin("main", "nested/TaskRelayPlugin" + suffix),
                             plugin("main", "BulkFetchPlugin" + suffix) }));
    }

    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    void init()
    {
        m_types.clear();
        m_messages.clear();
    }

    // Must run first: it makes the process's one instance.
    void firstInstanceLoadsAllAndWiresLocale()
    {
        // This is the first call in the process, so its base folder is the one loaded.
        PluginHelp *help = PluginHelp::getInstance(m_firstBase.path(), {});
        QVERIFY(help);
        QCOMPARE(describeTable(),
                 QStringList({ "BulkFetchPlugin=bulkfetch", "LocalePlugin=locale",
                               "QmlViewFactoryPlugin=factory", "TaskRelayPlugin=first" }));
        // The property is set only by setLocaleInterface, so this proves the loader passed the
        // locale plug-in to the factory.
        QCOMPARE(help->getPlugin("QmlViewFactoryPlugin")->property("localeName").toString(),
                 QStringLiteral("test-locale"));
        QVERIFY(help->getBulkFetchPlugin());
        QCOMPARE(help->getTaskRelayInterface()->relayName(), QStringLiteral("first"));

        // The loader logs its table between these two marker lines.
        QVERIFY(m_messages.contains("pluginObjectTbl------------------------------------"));
        QVERIFY(m_messages.contains("---------------------------------------------------"));

        char buffer[256];
        // Every trace scope the loader opened while loading has closed again, so its channel dumps
        // nothing.
        QCOMPARE(callTraceDump(callTraceLoaderChannel, buffer, sizeof buffer), 0);
    }

    void laterGetInstanceIsIgnored()
    {
        const QStringList before = describeTable();
        QTemporaryDir other;
        QVERIFY(makeLayout(other.path() + QLatin1String("/PublicPlugin"),
                           { plugin("second", "TaskRelayPlugin" + suffix) }));
        PluginHelp *first = PluginHelp::getInstance({}, {});
        // The other folder holds the "second" relay, yet the call returns the first instance and
        // the table still names "first".
        QCOMPARE(PluginHelp::getInstance(other.path(), { "TaskRelayPlugin" + suffix }), first);
        QCOMPARE(describeTable(), before);
    }

    void scanRules_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QList<QString>>("names");
        QTest::addColumn<QStringList>("table");

        // The upper-cased suffix, the file whose name lacks "Plugin" and the ".bak" copy are all
        // left out. Only the first file is loaded.
        QTest::newRow("only names ending in Plugin plus a library suffix")
            << Layout { plugin("main", "TaskRelayPlugin" + suffix),
                        plugin("main", "TaskRelayPlugin" + suffix.toUpper()),
                        plugin("main", "TaskRelay" + suffix, "TaskRelayPlugin"),
                        plugin("main", "TaskRelayPlugin" + suffix + ".bak") }
            << QList<QString>() << QStringList { "TaskRelayPlugin=first" };
        // Both text files are tried as plug-ins and kept with null objects. The expected keys show
        // ".dll" dropped from the key and ".dylib" kept in it. "Notes" is skipped because its name
        // does not end in Plugin.
        QTest::newRow(".dll and .dylib files are plug-in files; a broken one is kept as null")
            << Layout { "text:BrokenPlugin.dll", "text:OtherPlugin.dylib", "text:Notes" + suffix }
            << QList<QString>() << QStringList { "BrokenPlugin=null", "OtherPlugin.dylib=null" };
        QTest::newRow("name list admits only listed file names")
            << Layout { plugin("main", "TaskRelayPlugin" + suffix),
                        plugin("main", "LocalePlugin" + suffix) }
            << QList<QString> { "TaskRelayPlugin" + suffix }
            << QStringList { "TaskRelayPlugin=first" };
        QTest::newRow("name list compares case-sensitively")
            << Layout { plugin("main", "TaskRelayPlugin" + suffix) }
            << QList<QString> { "taskrelayplugin" + suffix } << QStringList();
        QTest::newRow("sub-folders are scanned")
            << Layout { plugin("main", "a/b/LocalePlugin" + suffix) } << QList<QString>()
            << QStringList { "LocalePlugin=locale" };
        // Both files give the key TaskRelayPlugin, so the one scanned last replaces the other: b
        // comes after a, so "second" stays.
        QTest::newRow("later folder wins")
            << Layout { plugin("main", "a/TaskRelayPlugin" + suffix),
                        plugin("second", "b/TaskRelayPlugin" + suffix) }
            << QList<QString>() << QStringList { "TaskRelayPlugin=second" };
        // Sorted without case, "a" comes before "B", so the "first" build in B is loaded last and
        // stays.
        QTest::newRow("folders sort without regard to case")
            << Layout { plugin("main", "B/TaskRelayPlugin" + suffix),
                        plugin("second", "a/TaskRelayPlugin" + suffix) }
            << QList<QString>() << QStringList { "TaskRelayPlugin=first" };
        // Everything under a, including a/z, is scanned before b, so b's "second" is loaded last.
        QTest::newRow("depth-first at the folder's place in the order")
            << Layout { plugin("main", "a/z/TaskRelayPlugin" + suffix),
                        plugin("second", "b/TaskRelayPlugin" + suffix) }
            << QList<QString>() << QStringList { "TaskRelayPlugin=second" };
        QTest::newRow("missing folder loads nothing")
            << Layout {} << QList<QString>() << QStringList();
    }

    void scanRules()
    {
        QFETCH(Layout, layout);
        QFETCH(QList<QString>, names);
        QFETCH(QStringList, table);
        QCOMPARE(scan(layout, names), table);
    }

    void getPluginRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("logged");

        QTest::newRow("plug-in key") << "TaskRelayPlugin"
                                     << "first" << false;
        // A name ending in Interface is looked up with Plugin in its place.
        QTest::newRow("Interface looks up Plugin") << "TaskRelayInterface"
                                                   << "first" << false;
        QTest::newRow("LocaleInterface") << "LocaleInterface"
                                         << "locale" << false;
        // A key that is present with a null object gives null without the lookup-failure log line.
        QTest::newRow("entry whose load failed") << "BrokenPlugin"
                                                 << "null" << false;
        QTest::newRow("unknown plug-in") << "MissingPlugin"
                                         << "null" << true;
        QTest::newRow("keys are case-sensitive") << "taskrelayplugin"
                                                 << "null" << true;
        QTest::newRow("neither Plugin nor Interface") << "TaskRelay"
                                                      << "null" << true;
    }

    void getPluginRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, found);
        QFETCH(bool, logged);

        scan({ plugin("main", "TaskRelayPlugin" + suffix), plugin("main", "LocalePlugin" + suffix),
               "text:BrokenPlugin" + suffix },
             {});
        // A key without either ending points at the test object itself. The lookup must still give
        // null, showing such names are never looked up as they stand.
        pluginObjectTbl().insert(QStringLiteral("TaskRelay"), this);
        m_messages.clear();

        QCOMPARE(describe(PluginHelp::getInstance({}, {})->getPlugin(name)), found);
        // The loader logs this line, quoting the name, only when a lookup fails.
        const QString line = "getPlugin---------------------------------------- \"" + name + '"';
        QCOMPARE(!m_messages.filter(line).isEmpty(), logged);
    }

    void wrongInterfaceCountsAsMissing()
    {
        // The "wrong" build's root object implements none of the interfaces, so it is described as
        // "other".
        QCOMPARE(scan({ plugin("wrong", "TaskRelayPlugin" + suffix) }, {}),
                 QStringList { "TaskRelayPlugin=other" });
        PluginHelp *help = PluginHelp::getInstance({}, {});
        QVERIFY(help->getPlugin("TaskRelayPlugin"));
        // The object is found under its key, but the typed getter finds no relay interface on it,
        // gives null and logs a warning.
        QCOMPARE(help->getTaskRelayInterface(), nullptr);
        QVERIFY(m_types.contains(QtWarningMsg));
    }

    void missingPluginsGiveNull()
    {
        // With an empty table every typed getter has nothing to find.
        pluginObjectTbl().clear();
        PluginHelp *help = PluginHelp::getInstance({}, {});
        QCOMPARE(help->getBulkFetchPlugin(), nullptr);
        QCOMPARE(help->getTaskRelayInterface(), nullptr);
        QCOMPARE(help->getLocaleInterface(), nullptr);
        QCOMPARE(help->getQmlViewFactoryInterface(), nullptr);
    }
};

QtMessageHandler tst_PluginHelp::previousHandler = nullptr;
tst_PluginHelp *tst_PluginHelp::current = nullptr;

QTEST_GUILESS_MAIN(tst_PluginHelp)
#include "tst_pluginhelp.moc"
