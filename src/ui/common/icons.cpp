#include "ui/common/icons.h"

#include "ui/common/colors.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <utility>

namespace sheaf::ui {
namespace {

constexpr int kIconSizes[] = { 16, 22, 24, 32, 48 };

// The ink of a disabled button: most of the way from the ink to the face,
// so that it reads as greyed out on a dark palette as on a light one. The
// style's own disabled look lightens dark pixels, which on a dark palette
// makes a disabled badge stand out more than an enabled one.
QColor disabledInk(const QColor& ink, const QColor& face)
{
    const auto mix = [](int a, int b) { return (a * 2 + b * 3) / 5; };
    return QColor(mix(ink.red(), face.red()), mix(ink.green(), face.green()), mix(ink.blue(), face.blue()));
}

// A one-colour (symbolic) icon drawn in another colour, enabled and disabled:
// every pixel keeps its coverage and takes the colour.
QIcon tinted(const QIcon& icon, const QColor& color, const QColor& disabledColor)
{
    QIcon result;
    for (int size : kIconSizes) {
        const QPixmap source = icon.pixmap(size, size);
        if (source.isNull())
            continue;
        for (const auto& [mode, ink] :
            { std::pair { QIcon::Normal, color }, std::pair { QIcon::Disabled, disabledColor } }) {
            QPixmap pixmap = source;
            QPainter p(&pixmap);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(pixmap.rect(), ink);
            p.end();
            result.addPixmap(pixmap, mode);
        }
    }
    return result;
}

} // namespace

QIcon badgeIcon(const QString& text)
{
    // The light badge of a light desktop; under a dark palette, the palette's
    // button colours, so that it neither glares nor vanishes. A disabled badge
    // keeps its face and dims its ink and frame.
    const QPalette palette = QApplication::palette();
    const bool dark = paletteIsDark(palette);
    const QColor ink = dark ? palette.color(QPalette::ButtonText) : QColor(0x2e, 0x34, 0x36);
    const QColor face = dark ? palette.color(QPalette::Button) : QColor(0xf6, 0xf5, 0xf4);
    QIcon icon;
    for (int size : { 16, 24, 32 }) {
        for (const auto& [mode, pen] :
            { std::pair { QIcon::Normal, ink }, std::pair { QIcon::Disabled, disabledInk(ink, face) } }) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(pen, size / 16.0));
            p.setBrush(face);
            p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setBold(true);
            font.setPixelSize(text.size() > 1 ? size * 7 / 16 : size * 10 / 16);
            p.setFont(font);
            p.setPen(pen);
            p.drawText(pixmap.rect(), Qt::AlignCenter, text);
            p.end();
            icon.addPixmap(pixmap, mode);
        }
    }
    return icon;
}

QIcon toolIcon(const char* themeName, const QString& badgeText)
{
    const QString name = QString::fromLatin1(themeName);
    const QString symbolic = name + QStringLiteral("-symbolic");
    // Symbolic icons are drawn dark grey for light desktops; under a dark
    // palette they take the palette's text colour.
    if (QIcon::hasThemeIcon(symbolic)) {
        const QIcon icon = QIcon::fromTheme(symbolic);
        if (!paletteIsDark())
            return icon;
        const QPalette palette = QApplication::palette();
        const QColor ink = palette.color(QPalette::ButtonText);
        return tinted(icon, ink, disabledInk(ink, palette.color(QPalette::Button)));
    }
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return badgeIcon(badgeText);
}

} // namespace sheaf::ui
