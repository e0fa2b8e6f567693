#include "style/globalstyle.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <future>
#include <iterator>
#include <thread>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// An icon larger than this is no title-strip icon.
constexpr qint64 MaxIconSize = 1024 * 1024;
// How long the GUI thread waits for the icon file (a hung network share never answers).
constexpr std::chrono::milliseconds IconReadTimeout(3000);

struct IconFile
{
    QByteArray bytes;
    // Why the file is not taken; empty when it is.
    QString problem;
};

// The file's bytes when it is a regular file of at most MaxIconSize bytes. It is opened without
// blocking and checked as opened, so a named pipe or a device (or a link to one) is refused
// instead of waited on.
IconFile readIconFile(const QString &path)
{
#ifdef Q_OS_WIN
    // No named pipe or device has a file name that a plain path leads to on Windows.
    if (!QFileInfo(path).isFile())
        return { {}, QStringLiteral("not a regular file") };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { {}, file.errorString() };
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return { {}, QString::fromLocal8Bit(::strerror(errno)) };
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return { {}, QStringLiteral("not a regular file") };
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return { {}, file.errorString() };
    }
#endif
    if (file.size() > MaxIconSize)
        return { {}, QStringLiteral("larger than %1 bytes").arg(MaxIconSize) };
    QByteArray bytes = file.read(MaxIconSize + 1);
    if (bytes.size() > MaxIconSize)
        return { {}, QStringLiteral("larger than %1 bytes").arg(MaxIconSize) };
    return { bytes, QString() };
}

// readIconFile on a thread of its own, waited for at most IconReadTimeout; a thread still stuck
// in the file system is left behind, and the icon is not shown.
IconFile readIconFileInTime(const QString &path)
{
    std::packaged_task<IconFile()> task([path] { return readIconFile(path); });
    std::future<IconFile> result = task.get_future();
    std::thread(std::move(task)).detach();
    if (result.wait_for(IconReadTimeout) != std::future_status::ready)
        return { {}, QStringLiteral("it did not open within %1 ms").arg(IconReadTimeout.count()) };
    return result.get();
}

// Why the icon cannot be shown; empty when it can.
QString iconProblem(const QString &file)
{
    if (file.isEmpty())
        return QStringLiteral("not a file path");
    QImageReader reader;
    QBuffer buffer;
    if (file.startsWith(QLatin1Char(':'))) {
        reader.setFileName(file);
    } else {
        IconFile icon = readIconFileInTime(file);
        if (!icon.problem.isEmpty())
            return icon.problem;
        buffer.setData(icon.bytes);
        reader.setDevice(&buffer);
    }
    return reader.canRead() ? QString() : reader.errorString();
}

} // namespace

const QString GlobalStyle::productNameKey = QStringLiteral("产品名称");
const QString GlobalStyle::productIconKey = QStringLiteral("产品图标文件路径");
const QString GlobalStyle::productIconUrlKey = QStringLiteral("产品图标文件路径_url");

GlobalStyle *GlobalStyle::getInstance()
{
    // Never destroyed: dialogs that live until the process ends bind their colours to it, and
    // destroyed at exit it would turn null under every one of those bindings.
    static auto *instance = new GlobalStyle;
    return instance;
}

QColor GlobalStyle::getColor(const QString &name, const QColor &color) const
{
    return m_colors.value(name, color);
}

void GlobalStyle::setColor(const QString &name, const QColor &color)
{
    m_colors.insert(name, color);
}

int GlobalStyle::getFontSize(const QString &name, int val) const
{
    return m_fontSizes.value(name, val);
}

void GlobalStyle::setFontSize(const QString &name, int val)
{
    m_fontSizes.insert(name, val);
}

QString GlobalStyle::getImgPath(const QString &name, const QString &path) const
{
    return m_imgPaths.value(name, path);
}

void GlobalStyle::setImgPath(const QString &name, const QString &path)
{
    m_imgPaths.insert(name, path);
}

QVariant GlobalStyle::getVariant(const QString &name, const QVariant &var) const
{
    return m_variants.value(name, var);
}

void GlobalStyle::setVariant(const QString &name, const QVariant &var)
{
    m_variants.insert(name, var);
}

void GlobalStyle::applyStyle(const QVariantMap &style)
{
    for (auto it = style.cbegin(); it != style.cend(); ++it)
        m_variants.insert(it.key(), it.value());
    if (style.contains(productIconKey))
        m_variants.insert(productIconUrlKey,
                          productIconUrl(style.value(productIconKey).toString()));

    // A colour is one colour, or "colour1,colour2,orientation" for a gradient; the views read
    // the three derived keys either way.
    // Derived keys contain the colour word too; deriving from them again would multiply the
    // entries by four on every style command, until memory runs out.
    static const QLatin1String derivedSuffixes[]
        = { QLatin1String("_gradientColor1"), QLatin1String("_gradientColor2"),
            QLatin1String("_orientation") };
    QVariantMap derived;
    for (auto it = m_variants.cbegin(); it != m_variants.cend(); ++it) {
        if (!it.key().contains(QStringLiteral("颜色")))
            continue;
        if (std::any_of(std::begin(derivedSuffixes), std::end(derivedSuffixes),
                        [&it](QLatin1String suffix) { return it.key().endsWith(suffix); }))
            continue;
        const QString text = it.value().toString();
        const QStringList parts = text.split(QLatin1Char(','));
        const bool gradient = parts.size() == 3
            && (parts.at(2) == QLatin1String("vertical")
                || parts.at(2) == QLatin1String("horizontal"));
        derived.insert(it.key() + QLatin1String("_gradientColor1"), gradient ? parts.at(0) : text);
        derived.insert(it.key() + QLatin1String("_gradientColor2"), gradient ? parts.at(1) : text);
        derived.insert(it.key() + QLatin1String("_orientation"),
                       gradient ? parts.at(2) : QStringLiteral("vertical"));
    }
    for (auto it = derived.cbegin(); it != derived.cend(); ++it)
        m_variants.insert(it.key(), it.value());
}

// Only a local image that can be read: the views never fetch an icon from the network, and an
// image they cannot load would only leave a warning and a gap. The host's style command is
// handled on the GUI thread, which a file that blocks on open must never hold.
QString GlobalStyle::productIconUrl(const QString &icon)
{
    if (icon.isEmpty())
        return QString();
    const QUrl url = QFileInfo(icon).isAbsolute() ? QUrl::fromLocalFile(icon) : QUrl(icon);
    QString file;
    if (url.isLocalFile())
        file = url.toLocalFile();
    else if (url.scheme() == QLatin1String("qrc"))
        file = QLatin1Char(':') + url.path();
    const QString problem = iconProblem(file);
    if (!problem.isEmpty()) {
        qWarning().noquote() << QStringLiteral("The product icon \"%1\" is no local image that can "
                                               "be read (%2); the dialogs show none.")
                                    .arg(icon, problem);
        return QString();
    }
    return url.toString();
}
