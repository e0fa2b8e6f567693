/*
 * Tests GlobalStyle, the shared style dictionary, and DarkStyle, the dark palette. applyStyle
 * stores each value as text. For keys containing the colour word it also derives _gradientColor1,
 * _gradientColor2 and _orientation entries, taking them either from a "c1,c2,orientation" value or
 * from one plain colour. GlobalStyle is a singleton, so rows and test functions build on the
 * dictionary that earlier ones left behind. One row depends on this order because it replaces a
 * key set by an earlier row. The product icon key also derives a URL entry, which is filled only
 * for a readable local image. The DarkStyle tests check every colour role in each palette group,
 * and check that DarkStyle installs as a proxy over Fusion.
 */
#include "style/darkstyle.h"
#include "style/globalstyle.h"
#include "testfiles.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

using Expected = QMap<QString, QString>;

class tst_Styles : public QObject
{
    Q_OBJECT

private slots:
    // Keeps anything the style writes through QStandardPaths out of the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void applyStyle_data();
    void applyStyle();
    void laterCallsDeriveOnlyFromHostKeys();
    void gettersFallBackWithoutInserting();
    void productIcon_data();
    void productIcon();
    void darkPalette_data();
    void darkPalette();
    void darkStyleIsTheApplicationPalette();
};

// Each row applies one style to the dictionary as it stands and checks stored texts; an
// empty expected text means the key must be absent.
void tst_Styles::applyStyle_data()
{
    QTest::addColumn<QVariantMap>("style");
    QTest::addColumn<Expected>("expected");

    QTest::newRow("one colour") << QVariantMap { { "标题颜色", "#8372FF" } }
                                << Expected { { "标题颜色", "#8372FF" },
                                              { "标题颜色_gradientColor1", "#8372FF" },
                                              { "标题颜色_gradientColor2", "#8372FF" },
                                              { "标题颜色_orientation", "vertical" } };
    QTest::newRow("horizontal gradient")
        << QVariantMap { { "进度条填充块颜色", "#8372FF,#2E2F30,horizontal" } }
        << Expected { { "进度条填充块颜色", "#8372FF,#2E2F30,horizontal" },
                      { "进度条填充块颜色_gradientColor1", "#8372FF" },
                      { "进度条填充块颜色_gradientColor2", "#2E2F30" },
                      { "进度条填充块颜色_orientation", "horizontal" } };
    QTest::newRow("vertical gradient")
        << QVariantMap { { "对话框背景颜色", "#111111,#222222,vertical" } }
        << Expected { { "对话框背景颜色_gradientColor1", "#111111" },
                      { "对话框背景颜色_gradientColor2", "#222222" },
                      { "对话框背景颜色_orientation", "vertical" } };
    // The third part is neither exact orientation name, so the whole text counts as one colour:
    // both gradient colours get the full string and the orientation defaults to vertical.
    QTest::newRow("three parts without an orientation are one colour")
        << QVariantMap { { "分割线颜色", "#111111,#222222,diagonal" } }
        << Expected { { "分割线颜色_gradientColor1", "#111111,#222222,diagonal" },
                      { "分割线颜色_gradientColor2", "#111111,#222222,diagonal" },
                      { "分割线颜色_orientation", "vertical" } };
    // Only lowercase orientation names split the value; "Vertical" leaves it as one colour.
    QTest::newRow("orientation is case-sensitive")
        << QVariantMap { { "内容颜色", "#111111,#222222,Vertical" } }
        << Expected { { "内容颜色_gradientColor1", "#111111,#222222,Vertical" },
                      { "内容颜色_orientation", "vertical" } };
    QTest::newRow("two parts are one colour")
        << QVariantMap { { "副标题颜色", "#111111,#222222" } }
        << Expected { { "副标题颜色_gradientColor2", "#111111,#222222" },
                      { "副标题颜色_orientation", "vertical" } };
    // The key lacks the colour word, so the number 6 is stored as the text "6" and no derived keys
    // appear.
    QTest::newRow("key without colour gets no derived keys")
        << QVariantMap { { "对话框边框圆角", 6 } }
        << Expected { { "对话框边框圆角", "6" },
                      { "对话框边框圆角_gradientColor1", "" },
                      { "对话框边框圆角_orientation", "" } };
    // Applies to the key the first row set, so this row only holds when the rows run in order.
    QTest::newRow("a later value replaces an earlier one")
        << QVariantMap { { "标题颜色", "#000000,#FFFFFF,horizontal" } }
        << Expected { { "标题颜色", "#000000,#FFFFFF,horizontal" },
                      { "标题颜色_gradientColor1", "#000000" },
                      { "标题颜色_orientation", "horizontal" } };
}

void tst_Styles::applyStyle()
{
    QFETCH(QVariantMap, style);
    QFETCH(Expected, expected);

    GlobalStyle *globalStyle = GlobalStyle::getInstance();
    globalStyle->applyStyle(style);
    const QVariantMap variants = globalStyle->variants();
    // Only the listed keys are checked; other entries left by earlier rows are ignored.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (it.value().isEmpty())
            QVERIFY2(!variants.contains(it.key()), qPrintable(it.key()));
        else
            QCOMPARE(variants.value(it.key()).toString(), it.value());
    }
}

void tst_Styles::laterCallsDeriveOnlyFromHostKeys()
{
    GlobalStyle *style = GlobalStyle::getInstance();
    style->applyStyle({ { QStringLiteral("文本框边框颜色"), QStringLiteral("#123456") } });
    // Counts the entries after one colour key has been derived. The empty apply that follows must
    // not add any, even though derivation runs again over the whole dictionary.
    const qsizetype entries = style->variants().size();
    style->applyStyle({});

    // The derived keys contain the colour word too, yet are not derived from again: that would
    // multiply the entries on every style command.
    const QVariantMap variants = style->variants();
    QCOMPARE(variants.size(), entries);
    QVERIFY(!variants.contains(QStringLiteral("文本框边框颜色_orientation_gradientColor1")));
    QCOMPARE(variants.value(QStringLiteral("文本框边框颜色_gradientColor1")).toString(),
             QStringLiteral("#123456"));
}

void tst_Styles::gettersFallBackWithoutInserting()
{
    GlobalStyle *style = GlobalStyle::getInstance();
    const QVariantMap before = style->variants();

    // Each getter returns its fallback for a missing key; getColor's fallback is an invalid
    // QColor.
    QCOMPARE(style->getVariant(QStringLiteral("absent key"), 42), QVariant(42));
    QCOMPARE(style->getFontSize(QStringLiteral("TextButton_textSize"), 12), 12);
    QCOMPARE(style->getColor(QStringLiteral("absent")), QColor());
    QCOMPARE(style->getImgPath(QStringLiteral("absent"), QStringLiteral(":/x.png")),
             QStringLiteral(":/x.png"));
    // A lookup with a fallback must not write that fallback into the dictionary.
    QCOMPARE(style->variants(), before);

    style->setVariant(QStringLiteral("font"), QStringLiteral("Noto Sans"));
    style->setFontSize(QStringLiteral("size"), 14);
    style->setColor(QStringLiteral("colour"), Qt::red);
    style->setImgPath(QStringLiteral("path"), QStringLiteral(":/y.png"));
    QCOMPARE(style->getVariant(QStringLiteral("font"), QString()).toString(),
             QStringLiteral("Noto Sans"));
    // Keys match case-sensitively, so "FONT" misses "font" and returns the fallback.
    QCOMPARE(style->getVariant(QStringLiteral("FONT"), QStringLiteral("case")).toString(),
             QStringLiteral("case"));
    QCOMPARE(style->getFontSize(QStringLiteral("size")), 14);
    QCOMPARE(style->getColor(QStringLiteral("colour")), QColor(Qt::red));
    QCOMPARE(style->getImgPath(QStringLiteral("path")), QStringLiteral(":/y.png"));
}

// The views show the icon only from the address the dictionary derives: a local image that can
// be read, else nothing (%1 stands for the test's folder).
void tst_Styles::productIcon_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("url");

    QTest::newRow("absolute path") << "%1/icon.png"
                                   << "file://%1/icon.png";
    QTest::newRow("file address") << "file://%1/icon.png"
                                  << "file://%1/icon.png";
    QTest::newRow("resource") << "qrc:/img/play.png"
                              << "qrc:/img/play.png";
    QTest::newRow("missing file") << "%1/absent.png"
                                  << "";
    QTest::newRow("no image") << "%1/notes.txt"
                              << "";
    QTest::newRow("relative path") << "icon.png"
                                   << "";
    // Opening a named pipe waits for a writer that never comes: refused, not waited on.
    QTest::newRow("named pipe") << "%1/pipe.png"
                                << "";
    QTest::newRow("link to a named pipe") << "%1/pipe-link.png"
                                          << "";
    QTest::newRow("link to the icon") << "%1/icon-link.png"
                                      << "file://%1/icon-link.png";
    QTest::newRow("folder") << "%1"
                            << "";
    QTest::newRow("image larger than 1 MiB") << "%1/big.png"
                                             << "";
    QTest::newRow("network address") << "https://example.com/icon.png"
                                     << "";
    QTest::newRow("none") << ""
                          << "";
}

// Builds the candidate files in a fresh folder: a readable 32x32 PNG, a text file, a named pipe,
// links to the pipe and to the PNG, and an oversized file.
void tst_Styles::productIcon()
{
    QFETCH(QString, icon);
    QFETCH(QString, url);
    QTemporaryDir dir;
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(dir.filePath(QStringLiteral("icon.png"))));
    QFile notes(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not an image");
    notes.close();
    // mkfifo needs a POSIX system; mode 0600 lets only the owner read and write the pipe.
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.png"))).constData(), 0600),
             0);
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("pipe.png")),
                        dir.filePath(QStringLiteral("pipe-link.png"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("icon.png")),
                        dir.filePath(QStringLiteral("icon-link.png"))));
    QFile big(dir.filePath(QStringLiteral("big.png")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // The icon's bytes followed by 1 MiB of zeros: the file still begins as a PNG but is larger
    // than the 1 MiB limit in its row.
    big.write(readFile(dir.filePath(QStringLiteral("icon.png"))) + QByteArray(1024 * 1024, '\0'));
    big.close();
    if (icon.contains(QLatin1String("%1")))
        icon = icon.arg(dir.path());
    if (url.contains(QLatin1String("%1")))
        url = url.arg(dir.path());

    GlobalStyle *style = GlobalStyle::getInstance();
    // Setting the icon key derives the URL key in the same call.
    style->applyStyle({ { GlobalStyle::productIconKey, icon } });
    // The fallback "unset" is never expected, so the URL key is written in every row, and is empty
    // when the icon is refused.
    QCOMPARE(style->getVariant(GlobalStyle::productIconUrlKey, QStringLiteral("unset")).toString(),
             url);
    if (!url.isEmpty())
        style->applyStyle({ { GlobalStyle::productIconKey, QString() } });
    QCOMPARE(style->getVariant(GlobalStyle::productIconUrlKey, QStringLiteral("unset")).toString(),
             QString());
}

void tst_Styles::darkPalette_data()
{
    QTest::addColumn<QPalette::ColorGroup>("group");
    QTest::addColumn<QPalette::ColorRole>("role");
    QTest::addColumn<QColor>("color");

    // Text-like roles turn this grey in the Disabled group; most other roles keep their active
    // colour.
    const QColor disabled(127, 127, 127);
    const struct
    {
        const char *tag;
        QPalette::ColorRole role;
        QColor active;
        QColor inDisabledGroup;
    } rows[] = {
        { "Window", QPalette::Window, QColor(53, 53, 53), QColor(53, 53, 53) },
        { "WindowText", QPalette::WindowText, Qt::white, disabled },
        { "Base", QPalette::Base, QColor(42, 42, 42), QColor(42, 42, 42) },
        { "AlternateBase", QPalette::AlternateBase, QColor(66, 66, 66), QColor(66, 66, 66) },
        { "ToolTipBase", QPalette::ToolTipBase, Qt::white, Qt::white },
        { "ToolTipText", QPalette::ToolTipText, QColor(53, 53, 53), QColor(53, 53, 53) },
        { "Text", QPalette::Text, Qt::white, disabled },
        { "Dark", QPalette::Dark, QColor(35, 35, 35), QColor(35, 35, 35) },
        { "Shadow", QPalette::Shadow, QColor(0x2E, 0x2F, 0x30), QColor(0x2E, 0x2F, 0x30) },
        { "Button", QPalette::Button, QColor(53, 53, 53), QColor(53, 53, 53) },
        { "ButtonText", QPalette::ButtonText, Qt::white, disabled },
        { "BrightText", QPalette::BrightText, Qt::red, Qt::red },
        { "Link", QPalette::Link, QColor(42, 130, 218), QColor(42, 130, 218) },
        { "Highlight", QPalette::Highlight, QColor(42, 42, 42, 12), QColor(80, 80, 80) },
        { "HighlightedText", QPalette::HighlightedText, Qt::white, disabled },
    };
    // Three rows per role, and Active and Inactive share a colour: 15 roles give 45 rows.
    for (const auto &row : rows) {
        QTest::addRow("%s active", row.tag) << QPalette::Active << row.role << row.active;
        QTest::addRow("%s inactive", row.tag) << QPalette::Inactive << row.role << row.active;
        QTest::addRow("%s disabled", row.tag)
            << QPalette::Disabled << row.role << row.inDisabledGroup;
    }
}

void tst_Styles::darkPalette()
{
    QFETCH(QPalette::ColorGroup, group);
    QFETCH(QPalette::ColorRole, role);
    QFETCH(QColor, color);

    DarkStyle style;
    QPalette palette;
    // polish() fills a plain palette directly, so the colours can be checked without changing the
    // application style.
    style.polish(palette);

    QCOMPARE(palette.color(group, role), color);
    // Every role must be a plain solid brush, not a gradient or texture.
    QCOMPARE(palette.brush(group, role).style(), Qt::SolidPattern);
}

void tst_Styles::darkStyleIsTheApplicationPalette()
{
    // QApplication takes ownership of the new style and deletes it when the style is replaced;
    // installing the style also sets the application palette checked below.
    QApplication::setStyle(new DarkStyle);
    auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    QVERIFY(proxy);
    QCOMPARE(proxy->baseStyle()->name().toLower(), QStringLiteral("fusion"));
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(53, 53, 53));
    QCOMPARE(QApplication::palette().color(QPalette::Disabled, QPalette::Text),
             QColor(127, 127, 127));

    // A second style shares the Fusion base; replacing the first must leave it usable.
    QStyle *const fusion = proxy->baseStyle();
    QApplication::setStyle(new DarkStyle);
    // The second DarkStyle must wrap the same Fusion object, not a new one. Its name is still read
    // after the first proxy was deleted, so deleting a proxy must not delete the shared base.
    QCOMPARE(qobject_cast<QProxyStyle *>(QApplication::style())->baseStyle(), fusion);
    QCOMPARE(fusion->name().toLower(), QStringLiteral("fusion"));
    QCOMPARE(QApplication::palette().color(QPalette::Base), QColor(42, 42, 42));
}

QTEST_MAIN(tst_Styles)
#include "tst_styles.moc"
