#include "qmlui/imagesmodule.h"
#include "qmlui/imagestore.h"
#include "qmlui/qkiteimageprovider.h"
#include "qmlui/qkiteimagesbackend.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class tst_ImageModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void versionsFollowTheImage();
    void innerSlashIsPartOfTheId();
    void equalImageKeepsItsVersion();
    void refusedIds_data();
    void refusedIds();
    void unreadableFileLeavesStoreAlone();
    void providerScaling_data();
    void providerScaling();
    void providerUnknownId();
    void providerIsInstalledOnce();
    void qmlLoadsThroughTheSingleton();

private:
    // Writes an ARGB32 image filled with color (8x6 unless a size is given) into m_dir under name
    // and returns the full path.
    QString writeImage(const QString &name, const QColor &color, const QSize &size = { 8, 6 });

    // Lives as long as the test object, so the written files stay on disk for every test.
    QTemporaryDir m_dir;
    // One backend serves all tests. The versions it returns depend on earlier calls made with the
    // same id.
    QKiteImagesBackend m_backend;
};

void tst_ImageModule::initTestCase()
{
    // Test mode redirects the standard locations to test directories.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    registerImagesModule();
}

QString tst_ImageModule::writeImage(const QString &name, const QColor &color, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = m_dir.filePath(name);
    image.save(path);
    return path;
}

void tst_ImageModule::versionsFollowTheImage()
{
    const QString red = writeImage(QStringLiteral("red.png"), Qt::red);
    const QString blue = writeImage(QStringLiteral("blue.png"), Qt::blue);

    QCOMPARE(m_backend.load(QStringLiteral("logo"), red), QStringLiteral("image://tessel/logo/1"));
    // Loaded ids are not read again, even from another file.
    QCOMPARE(m_backend.load(QStringLiteral("logo"), blue), QStringLiteral("image://tessel/logo/1"));
    // The stored pixel is still red, so the second load did not touch the store.
    QCOMPARE(storedImage(QStringLiteral("logo")).pixelColor(0, 0), QColor(Qt::red));

    m_backend.release(QStringLiteral("logo"));
    QVERIFY(storedImage(QStringLiteral("logo")).isNull());
    // After release, the id has neither an image nor a URL.
    QCOMPARE(urlFor(QStringLiteral("logo")), QString());

    // The reloaded id gets version 3, not 1. Numbering for an id carries on after release, so the
    // new URL differs from the old one, and this time the blue file is read.
    QCOMPARE(m_backend.load(QStringLiteral("logo"), blue), QStringLiteral("image://tessel/logo/3"));
    QCOMPARE(storedImage(QStringLiteral("logo")).pixelColor(0, 0), QColor(Qt::blue));
}

void tst_ImageModule::innerSlashIsPartOfTheId()
{
    const QString green = writeImage(QStringLiteral("green.png"), Qt::green);
    const QString url = m_backend.load(QStringLiteral("icons/app"), green);
    // The inner slash stays in the id, and the version follows after one more slash.
    QCOMPARE(url, QStringLiteral("image://tessel/icons/app/1"));

    QKiteImageProvider provider;
    QSize size;
    const QImage served
        = provider.requestImage(url.mid(QStringLiteral("image://tessel/").size()), &size, QSize());
    QCOMPARE(served.pixelColor(0, 0), QColor(Qt::green));
    // size reports the stored image's dimensions: 8x6, the writeImage default.
    QCOMPARE(size, QSize(8, 6));
}

void tst_ImageModule::equalImageKeepsItsVersion()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    QImage sameContent(4, 4, QImage::Format_ARGB32);
    sameContent.fill(Qt::yellow);

    // storeImage compares content, not the object: a separate image with equal pixels keeps
    // version 1, while one changed pixel moves it to version 2.
    QCOMPARE(storeImage(QStringLiteral("same"), image), QStringLiteral("image://tessel/same/1"));
    QCOMPARE(storeImage(QStringLiteral("same"), sameContent),
             QStringLiteral("image://tessel/same/1"));
    sameContent.setPixelColor(0, 0, Qt::black);
    QCOMPARE(storeImage(QStringLiteral("same"), sameContent),
             QStringLiteral("image://tessel/same/2"));
}

// Ids with a slash at either end are refused with exactly these warning texts.
void tst_ImageModule::refusedIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("warning");

    QTest::newRow("leading slash") << "/lead"
                                   << R"(Unexpected prefix '/' in "/lead")";
    QTest::newRow("trailing slash") << "trail/"
                                    << R"(Unexpected suffix '/' in "trail/")";
}

void tst_ImageModule::refusedIds()
{
    QFETCH(QString, id);
    QFETCH(QString, warning);

    const QString path = writeImage(QStringLiteral("any.png"), Qt::gray);
    // ignoreMessage expects the warning once and fails the test if it does not appear.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QCOMPARE(m_backend.load(id, path), QString());
    // release refuses the same id with the same warning, so the warning is expected a second time.
    // Nothing ends up stored.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    m_backend.release(id);
    QVERIFY(storedImage(id).isNull());
}

void tst_ImageModule::unreadableFileLeavesStoreAlone()
{
    const QString notAnImage = m_dir.filePath(QStringLiteral("notes.png"));
    QFile file(notAnImage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    // A file that is not an image and a path that does not exist both give an empty URL. A valid
    // file under the same id still gets version 1, so the failed loads left no entry or version
    // behind.
    QCOMPARE(m_backend.load(QStringLiteral("broken"), notAnImage), QString());
    QCOMPARE(
        m_backend.load(QStringLiteral("broken"), m_dir.filePath(QStringLiteral("missing.png"))),
        QString());
    const QString ok = writeImage(QStringLiteral("ok.png"), Qt::cyan);
    QCOMPARE(m_backend.load(QStringLiteral("broken"), ok),
             QStringLiteral("image://tessel/broken/1"));
}

// The stored image is 8x6. Invalid or negative requests get it unscaled; any other valid size is
// served exactly, even when that changes the aspect ratio.
void tst_ImageModule::providerScaling_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("served");

    QTest::newRow("invalid request: stored size") << QSize() << QSize(8, 6);
    QTest::newRow("negative width: stored size") << QSize(-1, 3) << QSize(8, 6);
    QTest::newRow("equal request: unscaled") << QSize(8, 6) << QSize(8, 6);
    QTest::newRow("other size: exactly that, aspect ignored") << QSize(20, 5) << QSize(20, 5);
}

void tst_ImageModule::providerScaling()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, served);

    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    // Every row stores the same magenta 8x6 image again. Equal content keeps version 1, so
    // scaled/1 stays valid for all rows.
    storeImage(QStringLiteral("scaled"), image);

    QKiteImageProvider provider;
    QSize size;
    const QImage result = provider.requestImage(QStringLiteral("scaled/1"), &size, requested);
    QCOMPARE(result.size(), served);
    // size reports the stored 8x6 in every row, whatever size was served.
    QCOMPARE(size, QSize(8, 6));
    // The bottom-right pixel checks that the scaled output is still the stored colour up to its
    // edge.
    QCOMPARE(result.pixelColor(result.width() - 1, result.height() - 1), QColor(Qt::magenta));
}

void tst_ImageModule::providerUnknownId()
{
    QKiteImageProvider provider;
    QSize size(1, 1);
    // An unknown id gives a null image and leaves size untouched. An id with no version, asked
    // with a null size pointer, must also give a null image.
    QVERIFY(provider.requestImage(QStringLiteral("nobody/7"), &size, QSize()).isNull());
    QCOMPARE(size, QSize(1, 1));
    QVERIFY(provider.requestImage(QStringLiteral("nobody"), nullptr, QSize(3, 3)).isNull());
}

void tst_ImageModule::providerIsInstalledOnce()
{
    QQmlEngine engine;
    installImageProvider(&engine);
    QQmlImageProviderBase *first = engine.imageProvider(QStringLiteral("tessel"));
    QVERIFY(first);
    // A second install keeps the first provider object in place instead of replacing it.
    installImageProvider(&engine);
    QCOMPARE(engine.imageProvider(QStringLiteral("tessel")), first);
}

void tst_ImageModule::qmlLoadsThroughTheSingleton()
{
    const QString path = writeImage(QStringLiteral("qml.png"), Qt::darkGreen, { 16, 12 });
    QQmlEngine engine;
    installImageProvider(&engine);
    QQmlComponent component(&engine);
    // QtImages.load from the QtKite.Images module returns the URL, and the Image then fetches it
    // through the tessel provider installed above.
    component.setData(QStringLiteral("import QtQuick\n"
                                     "import QtKite.Images 1.0\n"
                                     "Image { source: QtImages.load(\"views/badge\", \"%1\") }")
                          .arg(path)
                          .toUtf8(),
                      QUrl());
    std::unique_ptr<QObject> image(component.create());
    QVERIFY2(image, qPrintable(component.errorString()));

    QCOMPARE(image->property("source").toUrl(),
             QUrl(QStringLiteral("image://tessel/views/badge/1")));
    QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
    // sourceSize matches the 16x12 written above, so the file's pixels reached the Image.
    QCOMPARE(image->property("sourceSize").toSize(), QSize(16, 12));
}

QTEST_MAIN(tst_ImageModule)
#include "tst_imagemodule.moc"
