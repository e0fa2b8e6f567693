/*
 * Provides a proxy style over Fusion whose palette polish swaps in a fixed set of dark colours.
 * Every DarkStyle wraps the same process-wide Fusion instance. QProxyStyle makes its base a child,
 * so the destructor detaches that shared base first; otherwise the first DarkStyle destroyed would
 * delete it for every other one.
 */
#include "style/darkstyle.h"

#include <QStyleFactory>

namespace {

// Shared by every DarkStyle and kept for the whole process.
QStyle *fusionStyle()
{
    // Created once, on the first call, and never deleted. Every DarkStyle's constructor passes
    // this same pointer to QProxyStyle.
    static QStyle *const style = QStyleFactory::create(QStringLiteral("Fusion"));
    return style;
}

} // namespace

DarkStyle::DarkStyle()
    : QProxyStyle(fusionStyle())
{
}

DarkStyle::~DarkStyle()
{
    // QProxyStyle adopts its base as a child; hand the shared base back before it is deleted.
    if (fusionStyle()->parent() == this)
        fusionStyle()->setParent(nullptr);
}

// Only the colour roles set here change; any other role keeps the value it had in the palette
// passed in.
void DarkStyle::polish(QPalette &palette)
{
    const QColor window(53, 53, 53);
    const QColor disabledText(127, 127, 127);

    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Base, QColor(42, 42, 42));
    palette.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    // The window colour doubles as tooltip text, so tooltips show dark grey text on white.
    palette.setColor(QPalette::ToolTipText, window);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Dark, QColor(35, 35, 35));
    palette.setColor(QPalette::Shadow, QColor(QStringLiteral("#2E2F30")));
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, QColor(42, 130, 218));
    // An alpha of 12 out of 255 makes an enabled selection barely tint the dark base. Disabled
    // selections get an opaque grey instead.
    palette.setColor(QPalette::Highlight, QColor(42, 42, 42, 12));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
}

void DarkStyle::polish(QApplication *) { }
