#include "hostlink/pluginhelp.h"
#include "update/download.h"

#include <QtTest>

// The four plug-ins as shipped in bin/PublicPlugin, found and wired by the real loader.
class tst_ShippedPlugins : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void loaderFindsAllFourAndHandsTheLocaleOn()
    {
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("^QmlViewFactoryPlugin: views use the "
                                                "locale \"\\w+\"$"));
        PluginHelp *loader = PluginHelp::getInstance(QString(), QList<QString>());
        QVERIFY(loader->getBulkFetchPlugin());
        QVERIFY(loader->getTaskRelayInterface());
        QVERIFY(loader->getLocaleInterface());
        QVERIFY(loader->getQmlViewFactoryInterface());
        QCOMPARE(loader->getLocaleInterface()->localeName(), QLocale().name());
    }

    void downloadTaskBindsToTheRealPlugin()
    {
        // A signature text that the plug-in does not match would be logged as a warning.
        QTest::failOnWarning(QRegularExpression("."));
        Download task("http://127.0.0.1:9/package.exe", QDir::tempPath() + "/package.exe", 1);
        QVERIFY(PluginHelp::getInstance(QString(), QList<QString>())->getBulkFetchPlugin());
    }
};

QTEST_GUILESS_MAIN(tst_ShippedPlugins)
#include "tst_shippedplugins.moc"
