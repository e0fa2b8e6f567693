// Renders each dialog, filled as the update flow fills it, to PNG files for a person to look at:
//   render-dialogs <output folder> [language code] [--unstyled] [--product <name>]
// --product shows that name and a drawn icon file in the title strips (pictures <lang>-product-*).
// Run offscreen (scripts/render-dialogs.sh does), or on a display: under wine for the Windows build.
#include "qmlui/imagesmodule.h"
#include "qmlui/loadingbox.h"
#include "qmlui/messageboxes.h"
#include "qmlui/messagetipbox.h"
#include "qmlui/progressbox.h"
#include "qmlui/quickwidget.h"
#include "qmlui/rectangleitem.h"
#include "qmlui/updateinfobox.h"
#include "style/appfont.h"
#include "style/darkstyle.h"
#include "style/globalstyle.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {

// Multi-line notes with numbered items, headings, bullets and HTML-like markup characters, so the
// info box picture shows how long text wraps and scrolls and how the markup comes out.
const QString releaseNotes = QStringLiteral(
    "What's new in this version\n"
    "\n"
    "1. Projects now open up to twice as fast, and large drawings scroll without stutter.\n"
    "2. A new export dialog remembers the last folder and file format you chose.\n"
    "3. Keyboard shortcuts can be changed under Settings > Keys; conflicts are shown at once.\n"
    "4. Dark mode covers every panel, including the print preview.\n"
    "5. Text markup such as <b>bold</b> and &amp; is shown as typed, never interpreted.\n"
    "\n"
    "Fixed\n"
    "- The program no longer freezes when a network drive disappears while a file is open.\n"
    "- Undo after a paste restores the selection as it was.\n"
    "- Long file names are shortened in the middle instead of being cut off at the end.\n"
    "- Fixed a crash on start-up when the settings file was empty.\n"
    "\n"
    "Thanks to everyone who sent us reports and ideas.");

// Runs a local event loop for ms milliseconds and returns when the timer quits it, so pending
// layout, QML loading and painting happen before a grab.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The dialog as the user sees it: on a plain desktop-like backdrop, so the shadow band shows.
bool savePicture(MessageTipBase *dialog, const QString &path)
{
    // The dialog must be shown before grabbing; the 400 ms settle gives the QML view time to
    // render its first frames.
    dialog->show();
    settle(400);
    const QPixmap grabbed = dialog->grab();
    // The backdrop reaches 24 px beyond each edge, so a 400x200 grab becomes a 448x248 picture
    // with the dialog at (24, 24).
    const int pad = 24;
    QImage picture(grabbed.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    // The gradient runs top to bottom and fills the whole picture, so none of the image's
    // uninitialised pixels remain.
    QLinearGradient backdrop(0, 0, 0, picture.height());
    backdrop.setColorAt(0.0, QColor(0x9A, 0xA4, 0xB0));
    backdrop.setColorAt(1.0, QColor(0x6E, 0x78, 0x86));
    painter.fillRect(picture.rect(), backdrop);
    painter.drawPixmap(pad, pad, grabbed);
    painter.end();
    // Hidden again after each picture, so callers that want another picture of the same box show
    // it first (saveFocusPictures and main do).
    dialog->hide();
    // QImage::save picks the format from the suffix, so every path passed here ends in .png.
    const bool ok = picture.save(path);
    qInfo().noquote() << (ok ? "wrote" : "FAILED to write") << path;
    return ok;
}

// Moves the pointer over a button of the view, as a person about to click it would.
void hover(MessageTipBase *dialog, const QString &button)
{
    // The first QuickWidget child of the dialog; button is the objectName of an item under its
    // root object.
    auto *view = dialog->findChild<QuickWidget *>();
    QQuickItem *item = view->rootObject()->findChild<QQuickItem *>(button);
    // The button's centre in scene coordinates is used as the event's local position and mapped to
    // global for its screen position.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // A move with no buttons pressed, so only the hover state changes and nothing is clicked.
    QMouseEvent move(QEvent::MouseMove, centre, view->mapToGlobal(centre), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
}

// Gives a button of the view the keyboard focus, as Tab would.
void focusButton(MessageTipBase *dialog, const QString &button)
{
    auto *view = dialog->findChild<QuickWidget *>();
    QQuickItem *item = view->rootObject()->findChild<QQuickItem *>(button);
    // The focus goes to the button's child named keyTarget, not to the button item itself.
    item->findChild<QQuickItem *>(QStringLiteral("keyTarget"))->forceActiveFocus();
}

// A picture of the dialog with the keyboard focus on each of the buttons in turn.
bool saveFocusPictures(MessageTipBase *dialog, const QString &prefix,
                       const QList<std::pair<QString, QString>> &buttons)
{
    bool ok = true;
    // Set once before the loop and left on, so the dialog accepts keyboard focus for every
    // picture.
    dialog->setTakesFocus(true);
    for (const auto &[button, name] : buttons) {
        // Shown on each pass because savePicture hides it, and the focus is given only once the
        // view is showing.
        dialog->show();
        focusButton(dialog, button);
        // For example, prefix ".../en-updateinfo" and name "close" give
        // ".../en-updateinfo-focus-close.png".
        ok &= savePicture(dialog, prefix + QStringLiteral("-focus-") + name + QStringLiteral(".png"));
    }
    return ok;
}

void applyHostStyle()
{
    // The JSON object becomes a QVariantMap and goes to GlobalStyle in a single applyStyle call.
    QFile file(QStringLiteral(":/render-dialogs/host-style.json"));
    file.open(QIODevice::ReadOnly);
    GlobalStyle::getInstance()->applyStyle(
        QJsonDocument::fromJson(file.readAll()).toVariant().toMap());
}

// The product's name and an icon file drawn for it, as a host's style would name them.
void applyProduct(const QString &name, const QString &iconPath)
{
    // A 64x64 transparent image with a green rounded square inset 2 px (60x60, corner radius 14)
    // and a bold white 40 px letter centred on it.
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2F, 0xB5, 0x8C));
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(icon.rect(), Qt::AlignCenter, QStringLiteral("A"));
    painter.end();
    // The file must exist when the style names it; main keeps its temporary folder alive until it
    // returns.
    icon.save(iconPath);
    GlobalStyle::getInstance()->applyStyle(
        { { GlobalStyle::productNameKey, name }, { GlobalStyle::productIconKey, iconPath } });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // At least the output folder is needed; a usage error exits with 2, a failed picture with 1.
    if (args.size() < 2) {
        qWarning("usage: render-dialogs <output folder> [language code] [--unstyled] "
                 "[--product <name>]");
        return 2;
    }
    const QDir out(args.at(1));
    // mkpath(".") creates the output folder and any missing parents.
    out.mkpath(QStringLiteral("."));
    // The second argument is the language only when it is not an option, so "render-dialogs out
    // --unstyled" renders in "en".
    const QString language = args.size() > 2 && !args.at(2).startsWith(QLatin1String("--"))
        ? args.at(2)
        : QStringLiteral("en");

    QTranslator translator;
    // Without a matching .qm resource no translator is installed and the dialogs keep their
    // untranslated texts.
    if (translator.load(QStringLiteral("://resources/languages/%1.qm").arg(language)))
        app.installTranslator(&translator);
    registerImagesModule();
    QApplication::setFont(applicationFont());
    // QApplication takes ownership of the style object.
    QApplication::setStyle(new DarkStyle);
    // The back end the updater selects unless the host asks for OpenGL (on Windows, Qt's own
    // default would be Direct3D).
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Registered before the first box below is constructed.
    RectangleItem::registerType();
    // With --unstyled the dialogs keep their default look, without the host's style.
    if (!args.contains(QLatin1String("--unstyled")))
        applyHostStyle();
    QString prefix = language + QLatin1Char('-');
    // Index 0 is the program itself, so a match is above 0; a trailing "--product" with no name
    // after it is ignored and the prefix stays as it was.
    const qsizetype product = args.indexOf(QLatin1String("--product"));
    // Lives until main returns, so the drawn icon stays on disk while every dialog is rendered.
    QTemporaryDir iconDir;
    if (product > 0 && product + 1 < args.size()) {
        applyProduct(args.at(product + 1), iconDir.filePath(QStringLiteral("product.png")));
        // For example "de-" becomes "de-product-", so product pictures do not overwrite plain
        // ones.
        prefix += QLatin1String("product-");
    }
    // Each savePicture result is ANDed in, so one unwritten file makes the exit code 1 while the
    // other pictures are still written.
    bool ok = true;

    {
        // Each box lives in its own block and is destroyed before the next one is built.
        LoadingBox box;
        MessageBoxes::setUpLoading(box);
        ok &= savePicture(&box, out.filePath(prefix + QStringLiteral("loading.png")));
    }
    {
        ProgressBox box;
        MessageBoxes::setUpProgress(box);
        box.setProgressValue(0.42);
        // Translated in the "VersionUpdate" context, so the time text follows the chosen language
        // like the dialog's other texts.
        box.setTimeRemaining(QCoreApplication::translate("VersionUpdate", "%1 minutes").arg(3));
        ok &= savePicture(&box, out.filePath(prefix + QStringLiteral("progress.png")));
    }
    {
        UpdateInfoBox box;
        MessageBoxes::setUpUpdateInfo(
            box,
            { { QStringLiteral("Version"), QStringLiteral("3.2.1.40") },
              { QStringLiteral("Release Date"), QStringLiteral("Thu, 12 Sep 2019 10:56:06 GMT") },
              { QStringLiteral("What's News"), releaseNotes } });
        ok &= savePicture(&box, out.filePath(prefix + QStringLiteral("updateinfo.png")));
        // The right button is focused first; each picture's name comes from the second member of
        // its pair.
        ok &= saveFocusPictures(&box, out.filePath(prefix + QStringLiteral("updateinfo")),
                                { { QStringLiteral("buttonRight"), QStringLiteral("update") },
                                  { QStringLiteral("buttonLeft"), QStringLiteral("close") } });
    }
    {
        MessageTipBox box;
        MessageBoxes::setUpDownloadFailed(box);
        ok &= savePicture(&box, out.filePath(prefix + QStringLiteral("message-failed.png")));
    }
    {
        MessageTipBox box;
        MessageBoxes::setUpDownloadComplete(box);
        ok &= savePicture(&box, out.filePath(prefix + QStringLiteral("message-complete.png")));
        // Shown again because savePicture hid it; hover needs the view on screen, and the next
        // savePicture's settle lets the hover state paint.
        box.show();
        hover(&box, QStringLiteral("buttonLeft"));
        ok &= savePicture(&box,
                          out.filePath(prefix + QStringLiteral("message-complete-hover.png")));
    }
    {
        // A new box, so the hover state from the block above is not in these focus pictures.
        MessageTipBox box;
        MessageBoxes::setUpDownloadComplete(box);
        ok &= saveFocusPictures(&box, out.filePath(prefix + QStringLiteral("message-complete")),
                                { { QStringLiteral("buttonRight"), QStringLiteral("continue") },
                                  { QStringLiteral("buttonLeft"), QStringLiteral("later") } });
    }
    {
        MessageTipBox box;
        MessageBoxes::setUpLatestVersion(box, QStringLiteral("3.2.1"));
        ok &= savePicture(&box, out.filePath(prefix + QStringLiteral("message-latest.png")));
    }
    // 0 only when every picture was written.
    return ok ? 0 : 1;
}
