#include "common/icons.h"

#include "common/colors.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace sheaf::ui {
namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48};

// A one-colour (symbolic) icon drawn in another colour: every pixel keeps
// its coverage and takes the colour.
QIcon tinted(const QIcon& icon, const QColor& color)
{
    QIcon result;
    for (int size : kIconSizes) {
        QPixmap pixmap = icon.pixmap(size, size);
        if (pixmap.isNull())
            continue;
        QPainter p(&pixmap);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(pixmap.rect(), color);
        p.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace

QIcon badgeIcon(const QString& text)
{
    // The light badge of a light desktop; under a dark palette, the palette's
    // button colours, so that it neither glares nor vanishes.
    const QPalette palette = QApplication::palette();
    const bool dark = paletteIsDark(palette);
    const QColor ink = dark ? palette.color(QPalette::ButtonText) : QColor(0x2e, 0x34, 0x36);
    const QColor face = dark ? palette.color(QPalette::Button) : QColor(0xf6, 0xf5, 0xf4);
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ink, size / 16.0));
        p.setBrush(face);
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(text.size() > 1 ? size * 7 / 16 : size * 10 / 16);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(pixmap.rect(), Qt::AlignCenter, text);
        p.end();
        icon.addPixmap(pixmap);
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
        return paletteIsDark() ? tinted(icon, QApplication::palette().color(QPalette::ButtonText)) : icon;
    }
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return badgeIcon(badgeText);
}

} // namespace sheaf::ui
