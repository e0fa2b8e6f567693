// Draws the program's own icons with QPainter so they stay crisp at the sizes the views use.
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <functional>

namespace {

const QColor accent(0x83, 0x72, 0xFF);
const QColor glyph(0xD8, 0xD8, 0xDA);

using Painter = std::function<void(QPainter &, qreal unit)>;

// Paints on a transparent canvas of size × scale pixels; unit is one logical pixel.
bool save(const QString &path, int size, int scale, const Painter &paint)
{
    QImage image(size * scale, size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, scale);
    painter.end();
    const bool ok = image.save(path);
    QTextStream(stdout) << (ok ? "wrote " : "FAILED ") << path << '\n';
    return ok;
}

// A bright quarter arc over a faint ring; it looks the same at every rotation step.
void spinner(QPainter &p, qreal unit)
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal width = 3 * unit;
    const qreal inset = width / 2 + unit;
    const QRectF ring(inset, inset, 30 * unit - 2 * inset, 30 * unit - 2 * inset);

    QColor track = accent;
    track.setAlphaF(0.3);
    p.setPen(QPen(track, width));
    p.drawEllipse(ring);

    p.setPen(QPen(accent.lighter(125), width, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, 90 * 16, -100 * 16);
}

// Tray icon: a play triangle on a rounded accent tile.
void play(QPainter &p, qreal unit)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(2 * unit, 2 * unit, 28 * unit, 28 * unit), 7 * unit, 7 * unit);

    QPainterPath triangle;
    triangle.moveTo(12.5 * unit, 9 * unit);
    triangle.lineTo(23 * unit, 16 * unit);
    triangle.lineTo(12.5 * unit, 23 * unit);
    triangle.closeSubpath();
    p.setBrush(Qt::white);
    p.setPen(QPen(Qt::white, 1.5 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(triangle);
}

// Window buttons: 10 × 10 glyphs centred on a 24 × 24 button, one logical pixel thick, on the
// pixel grid so the straight edges stay sharp.
QPen glyphPen(qreal unit)
{
    return QPen(glyph, unit, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

void minimize(QPainter &p, qreal unit)
{
    p.fillRect(QRectF(7 * unit, 12 * unit, 10 * unit, unit), glyph);
}

void maximize(QPainter &p, qreal unit)
{
    p.setPen(glyphPen(unit));
    p.drawRect(QRectF(7.5 * unit, 7.5 * unit, 9 * unit, 9 * unit));
}

void restore(QPainter &p, qreal unit)
{
    p.setPen(glyphPen(unit));
    p.drawRect(QRectF(7.5 * unit, 9.5 * unit, 7 * unit, 7 * unit));
    QPainterPath back;
    back.moveTo(9.5 * unit, 9.5 * unit);
    back.lineTo(9.5 * unit, 7.5 * unit);
    back.lineTo(16.5 * unit, 7.5 * unit);
    back.lineTo(16.5 * unit, 14.5 * unit);
    back.lineTo(14.5 * unit, 14.5 * unit);
    p.drawPath(back);
}

void close(QPainter &p, qreal unit)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(glyph, 1.25 * unit, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7.5 * unit, 7.5 * unit), QPointF(16.5 * unit, 16.5 * unit));
    p.drawLine(QPointF(16.5 * unit, 7.5 * unit), QPointF(7.5 * unit, 16.5 * unit));
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: draw-icons <src folder>\n";
        return 2;
    }
    const QDir src(QString::fromLocal8Bit(argv[1]));
    bool ok = save(src.filePath(QStringLiteral("img/loading@2x.png")), 30, 2, spinner);
    ok &= save(src.filePath(QStringLiteral("img/play.png")), 32, 2, play);
    const QList<std::pair<QString, Painter>> buttons = {
        { QStringLiteral("minimize"), minimize },
        { QStringLiteral("maximize"), maximize },
        { QStringLiteral("restore"), restore },
        { QStringLiteral("close"), close },
    };
    for (const auto &[name, paint] : buttons) {
        const QString base = src.filePath(QStringLiteral("images/icon_window_") + name);
        ok &= save(base + QStringLiteral(".png"), 24, 1, paint);
        ok &= save(base + QStringLiteral("@2x.png"), 24, 2, paint);
    }
    return ok ? 0 : 1;
}
