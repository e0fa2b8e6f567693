/*
 * Checks the compiled translation catalogues in two ways. Each language file must hold the
 * expected number of messages and a usable translation for every entry of the table below, and the
 * English catalogue must match the table's wording. An installed catalogue must also change what
 * the application shows: a single lookup, the loading view's text and the remaining-time texts.
 * The entry table drives the per-catalogue checks. Each test that installs a translator removes it
 * again at the end of a passing row, so the next row starts from the untranslated source texts.
 */
#include "chrome/languagecatalogue.h"
#include "qmlui/loadingbox.h"
#include "qmlui/rectangleitem.h"
#include "update/versionupdate.h"

#include <QQuickItem>
#include <QQuickWidget>
#include <QtEndian>
#include <QtTest>

namespace {

// One lookup key, context plus source text, paired with the English catalogue's answer for it.
struct Entry
{
    // The context the lookup is made under; the same source text under another context is a
    // separate message, as contextsAreKeptApart shows.
    const char *context;
    // The text as the program passes it; QCoreApplication::translate returns it unchanged when no
    // installed catalogue holds the key.
    const char *source;
    const char *english;
};

// Every text the program hands to the translation lookup, with the English catalogue's wording.
const Entry entries[] = {
    { "FramelessWindow", "Vantor toolkit", "Vantor toolkit" },
    { "LoadingBox", "Cancel", "Cancel" },
    { "LoadingBox", "Checking for updatable version", "Check for Updates" },
    { "ProgressBox", "Cancel", "Cancel" },
    { "ProgressBox", "Downloading...", "Downloading..." },
    { "ProgressBox", "Time left ", "Time remaining" },
    { "QObject", "Already the latest version", "You are using the latest version" },
    { "QObject", "Continue", "Continue" },
    { "QObject", "Current version", "Current version" },
    { "QObject", "Download Complete!", "Download complete!" },
    { "QObject", "Download failed!", "Download failed!" },
    { "QObject", "Installation requires a restart of the program, do you want to continue?",
      "Installation requires a program restart, are you sure you want to continue?" },
    { "QObject", "Later", "Later" },
    { "QObject", "OK", "OK" },
    { "QObject", "Please make sure your network connection is working and try again.",
      "Network connection failed. Please check your network connection." },
    { "QObject", "Quit", "Quit" },
    { "QObject", "Retry", "Try Again" },
    { "QObject", "The update could not be verified. Nothing was installed.",
      "The update could not be verified. Nothing was installed." },
    { "QObject", "The installer could not be started. Nothing was changed.",
      "The installer could not be started. Nothing was changed." },
    { "QObject", "The last update could not be installed.",
      "The last update could not be installed." },
    { "QObject", "The last update was installed, but the program did not start.",
      "The last update was installed, but the program did not start." },
    { "TrayWidget", "Home", "Home" },
    { "TrayWidget", "Quit", "Quit" },
    { "UpdateInfoBox", "A new version is available.", "A new version is available." },
    { "UpdateInfoBox", "Close", "Close" },
    { "UpdateInfoBox", "Released Date", "Release Date" },
    { "UpdateInfoBox", "Software updata", "Software Update" },
    { "UpdateInfoBox", "Update", "Update" },
    { "UpdateInfoBox", "Version", "Version" },
    { "VersionUpdate", "%1 minutes", "%1 minute(s)" },
    { "VersionUpdate", "%1 seconds", "%1 second(s)" },
    { "VersionUpdate", "1 minute", "1 minute" },
    { "VersionUpdate", "1 second", "1 second" },
    { "VersionUpdate", "about %1 hours", "about %1 hour(s)" },
    { "VersionUpdate", "about one hour", "about one hour" },
};

// Whether any item of the view shows exactly this text.
bool showsText(const QQuickItem *item, const QString &text)
{
    // A property the item lacks converts to an empty string, so only non-empty texts make this a
    // meaningful search; every caller passes one.
    if (item->property("text").toString() == text)
        return true;
    // Depth-first over the visual children, stopping at the first item that shows the text.
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(),
                       [&](const QQuickItem *child) { return showsText(child, text); });
}

// The window title is the only entry some catalogues leave out, so the checks below handle it
// apart from the rest.
bool isTitle(const Entry &entry)
{
    return qstrcmp(entry.context, "FramelessWindow") == 0;
}

// Number of messages in a compiled catalogue: its hash table holds one 8-byte row per message.
int messageCount(const QByteArray &qm)
{
    // The compiled file starts with a 16-byte header, followed by sections; each section is a
    // one-byte tag, a four-byte big-endian length and that many payload bytes. A hashes section
    // 280 bytes long gives 280 / 8 = 35 messages.
    const int magicSize = 16;
    const quint8 hashesTag = 0x42;
    int pos = magicSize;
    // At least the five header bytes of a section must remain; a truncated header ends the walk.
    while (pos + 5 <= qm.size()) {
        const auto tag = quint8(qm.at(pos));
        const auto length = int(qFromBigEndian<quint32>(qm.constData() + pos + 1));
        if (tag == hashesTag)
            return length / 8;
        // Skips this section's header and payload to reach the next tag.
        pos += 5 + length;
    }
    // No hashes section found; -1 never equals an expected count, so the test fails.
    return -1;
}

} // namespace

// Each private slot is one Qt Test function; a slot ending in _data supplies the rows that QFETCH
// reads in the slot of the same name without the suffix.
class tst_LanguageCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Points standard locations at test folders, so the run leaves the user's own settings and
        // caches alone.
        QStandardPaths::setTestModeEnabled(true);
        // Done once before any test builds a LoadingBox whose view must reach the Ready status.
        RectangleItem::registerType();
    }

    // One row per catalogue code; hasTitle is false for the ten codes whose catalogue leaves out
    // the title entry.
    void everyCatalogueHoldsItsEntries_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("hasTitle");
        const QStringList withoutTitle
            = { "cz", "hi", "id", "it", "kr", "my", "nl", "se", "th", "tr" };
        // "test" is a marking catalogue, checked further in
        // testCatalogueMarksEverythingButTheTitle.
        const QStringList codes
            = { "ar", "br", "cn", "cz", "de", "en", "es",   "fr", "hi", "id", "it",
                "jp", "kr", "my", "nl", "ru", "se", "test", "th", "tr", "tw" };
        for (const QString &code : codes)
            QTest::newRow(qPrintable(code)) << code << !withoutTitle.contains(code);
    }

    // The table has 35 entries, one of them the title, so a catalogue holds 35 messages with the
    // title and 34 without.
    void everyCatalogueHoldsItsEntries()
    {
        QFETCH(QString, code);
        QFETCH(bool, hasTitle);

        // The raw file is read here only to count its messages; the QTranslator load below is a
        // separate open of the same path.
        QFile file(LanguageCatalogue::path(code));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QCOMPARE(messageCount(file.readAll()), hasTitle ? 35 : 34);

        QTranslator translator;
        QVERIFY(translator.load(LanguageCatalogue::path(code)));
        for (const Entry &entry : entries) {
            const QString text = translator.translate(entry.context, entry.source);
            const QString where = QStringLiteral("%1 / %2").arg(entry.context, entry.source);
            // The title is either kept as the source text itself or absent; QTranslator reports an
            // absent key as an empty string, not as the source.
            if (isTitle(entry)) {
                QCOMPARE(text, hasTitle ? QString::fromUtf8(entry.source) : QString());
                continue;
            }
            // A translation made only of whitespace counts as missing.
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(where));
            // The %1 placeholder must survive translation exactly when the source has one, or the
            // later arg() call would have nowhere to put its number.
            QVERIFY2(QByteArray(entry.source).contains("%1") == text.contains("%1"),
                     qPrintable(where + " -> " + text));
        }
    }

    // QTranslator::translate on its own gives an empty string for a key it lacks, so the two empty
    // results show that "Retry" and "Home" are found only under their own contexts.
    void contextsAreKeptApart()
    {
        QTranslator translator;
        QVERIFY(translator.load(LanguageCatalogue::path("de")));
        QCOMPARE(translator.translate("QObject", "Retry"), QStringLiteral("Erneut versuchen"));
        QCOMPARE(translator.translate("UpdateInfoBox", "Retry"), QString());
        QCOMPARE(translator.translate("QObject", "Home"), QString());
    }

    // Compares every entry, the title included, so the English catalogue must hold all 35 messages
    // with the table's exact wording.
    void englishUsesTheTableWording()
    {
        QTranslator translator;
        QVERIFY(translator.load(LanguageCatalogue::path("en")));
        for (const Entry &entry : entries)
            QCOMPARE(translator.translate(entry.context, entry.source),
                     QString::fromUtf8(entry.english));
    }

    // Every translation in the marking catalogue ends with '#' except the title's. The size check
    // rules out a bare "#" and an empty title.
    void testCatalogueMarksEverythingButTheTitle()
    {
        QTranslator translator;
        QVERIFY(translator.load(LanguageCatalogue::path("test")));
        for (const Entry &entry : entries) {
            const QString text = translator.translate(entry.context, entry.source);
            QCOMPARE(text.endsWith('#'), !isTitle(entry));
            QVERIFY(text.size() > 1);
        }
    }

    // Codes without a catalogue make install return false: an unknown code, the empty code, and a
    // known code with a suffix. The application lookup then falls back to the source text.
    void installedCatalogueTranslatesTheApplication_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("loadingText");
        const QString source = QStringLiteral("Checking for updatable version");
        QTest::newRow("en") << "en" << true << "Check for Updates";
        QTest::newRow("cn") << "cn" << true << "正在检查更新...";
        QTest::newRow("unknown code") << "xx" << false << source;
        QTest::newRow("empty code") << "" << false << source;
        QTest::newRow("code with a suffix") << "cn_x" << false << source;
    }

    // QCoreApplication::translate consults every installed translator, so this checks the
    // installation itself, not just the file.
    void installedCatalogueTranslatesTheApplication()
    {
        QFETCH(QString, code);
        QFETCH(bool, installed);
        QFETCH(QString, loadingText);

        QTranslator translator;
        QCOMPARE(LanguageCatalogue::install(translator, code), installed);
        QCOMPARE(QCoreApplication::translate("LoadingBox", "Checking for updatable version"),
                 loadingText);
        // Removing the translator means later rows and tests start with no translator installed.
        QCoreApplication::removeTranslator(&translator);
    }

    void loadingViewShowsTheCatalogueText_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << "en"
                            << "Check for Updates";
        QTest::newRow("jp") << "jp"
                            << "アップデートを確認しています...";
        QTest::newRow("code without a catalogue") << "xx"
                                                  << "Checking for updatable version";
    }

    // The result of install is ignored on purpose: for a code without a catalogue the view must
    // still come up and show the source text.
    void loadingViewShowsTheCatalogueText()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);

        QTranslator translator;
        LanguageCatalogue::install(translator, code);
        LoadingBox box;
        // The box builds its QML view inside itself; the expected text may sit anywhere in that
        // view's item tree.
        auto *view = box.findChild<QQuickWidget *>();
        QVERIFY(view);
        QCOMPARE(view->status(), QQuickWidget::Ready);
        QVERIFY(showsText(view->rootObject(), expected));
        QCoreApplication::removeTranslator(&translator);
    }

    // The Czech catalogue lacks the title, so that lookup falls back to the source text, while
    // another Czech text still comes back translated.
    void titleMissingFromCzechStillReadsAsSource()
    {
        QTranslator translator;
        QVERIFY(LanguageCatalogue::install(translator, "cz"));
        QCOMPARE(QCoreApplication::translate("FramelessWindow", "Vantor toolkit"),
                 QStringLiteral("Vantor toolkit"));
        QCOMPARE(QCoreApplication::translate("QObject", "Retry"), QStringLiteral("Zkusit znovu"));
        QCoreApplication::removeTranslator(&translator);
    }

    // The expected texts imply the rounding used. 5400 s shows as 90 minutes and 7200 s as 120
    // minutes, so whole hours are not used there. 70 s rounds to the singular minute and 1.5 s up
    // to 2 seconds. 7201 s gives about 2 hours, and 10000 s, about 2.78 h, gives about 3.
    void remainingTimeTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("de minutes") << "de" << 5400.0 << "90 Minuten";
        QTest::newRow("de one minute") << "de" << 70.0 << "1 Minute";
        QTest::newRow("de seconds") << "de" << 1.5 << "2 Sekunden";
        QTest::newRow("de hours") << "de" << 7201.0 << "etwa 2 Stunden";
        QTest::newRow("jp minutes") << "jp" << 7200.0 << "120 分";
        QTest::newRow("jp one second") << "jp" << 1.4 << "1 秒";
        QTest::newRow("jp hours") << "jp" << 10000.0 << "約 3 時間";
        // Without a catalogue the source forms show; 90 s is 1.5 minutes and rounds to "2
        // minutes".
        QTest::newRow("no catalogue") << "xx" << 90.0 << "2 minutes";
    }

    // remainingTimeText goes through the installed translator, so the catalogue decides both the
    // wording and the placeholder's place.
    void remainingTimeTexts()
    {
        QFETCH(QString, code);
        QFETCH(double, seconds);
        QFETCH(QString, expected);

        QTranslator translator;
        LanguageCatalogue::install(translator, code);
        QCOMPARE(VersionUpdate::remainingTimeText(seconds), expected);
        QCoreApplication::removeTranslator(&translator);
    }
};

// Creates a full application object before the tests run, as the widget-based loading view needs.
QTEST_MAIN(tst_LanguageCatalogue)
#include "tst_languagecatalogue.moc"
