#pragma once
#include "core/settings/colorset.h"

#include <QColor>

class QPalette;

namespace sheaf::ui {

// A stored colour as the widgets show it; system colours follow the palette.
QColor toQColor(settings::TColor color);

// Tells whether a palette is dark: its base (the background of text) darker
// than its text. Without an argument, the application's palette.
bool paletteIsDark();
bool paletteIsDark(const QPalette& palette);
// The contrast ratio of two colours as the web's accessibility guidelines
// define it, from 1 (none) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// The text colour fore lightened, keeping its hue, until it reads on the
// dark background back with a contrast of at least 4.5:1; unchanged when
// it already does or when back is not dark.
QColor readableOnDark(const QColor& fore, const QColor& back);
// The colour a text colour is drawn in on a background: under a dark
// palette, lightened as readableOnDark says; under a light one as stored.
QColor displayForeground(const QColor& fore, const QColor& back);

} // namespace sheaf::ui
