// How the windows look: the Japanese fonts the font dialogs offer and the
// stand-ins for stored Windows font names, and tool buttons under a dark palette.
#include "core/settings/inifile.h"
#include "support/uifixture.h"
#include "ui/common/fontchooser.h"
#include "ui/common/fonts.h"
#include "ui/settings/customizedialog.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <utility>

using namespace sheaf;
using namespace sheaf::test;

namespace {

bool japanese(const QString& family)
{
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese);
}

bool latinOfOneWidth(const QFont& font)
{
    const QFontMetricsF m(font);
    return m.horizontalAdvance(QStringLiteral("iiii")) == m.horizontalAdvance(QStringLiteral("MMMM"));
}

// The family that draws a font.
QString drawn(const QFont& font)
{
    return QFontInfo(font).family();
}

} // namespace

// The set-up installs IPA Gothic, yet the fixed-pitch font list left it out:
// fontconfig gives Japanese gothic fonts "dual" spacing, not "mono".
TEST(Fonts, theFontListsOfferTheInstalledJapaneseFonts)
{
    const QStringList fixed = ui::offeredFontFamilies(true);
    const QStringList any = ui::offeredFontFamilies(false);
    const QString gothic = drawn(ui::makeFont(u8("ＭＳ ゴシック"), 10));
    const QString uiGothic = drawn(ui::makeFont(QStringLiteral("MS UI Gothic"), 10));
    ASSERT_TRUE(japanese(gothic)) << "the stored Windows default draws with a Japanese font: " << gothic.toStdString();
    ASSERT_TRUE(japanese(uiGothic)) << uiGothic.toStdString();
    EXPECT_TRUE(latinOfOneWidth(ui::makeFont(u8("ＭＳ ゴシック"), 10))) << "the editors' default is of fixed pitch";
    EXPECT_FALSE(latinOfOneWidth(ui::makeFont(QStringLiteral("MS UI Gothic"), 10))) << "the tree's default is not";

    EXPECT_TRUE(fixed.contains(gothic)) << fixed.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(fixed.contains(uiGothic));
    EXPECT_FALSE(fixed.contains(QStringLiteral("DejaVu Sans")));
    EXPECT_TRUE(fixed.contains(QStringLiteral("DejaVu Sans Mono")));
    EXPECT_TRUE(any.contains(gothic));
    EXPECT_TRUE(any.contains(uiGothic));
    for (const QString& family : any)
        EXPECT_FALSE(QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol)) << family.toStdString();

    // Under a Japanese desktop the database spells the family "IPAゴシック".
    const QStringList localized { QStringLiteral("DejaVu Sans"), u8("IPAゴシック") };
    EXPECT_EQ(ui::familyIndexFor(localized, QStringLiteral("IPAGothic")), 1);
    EXPECT_EQ(ui::familyIndexFor(localized, u8("ＭＳ ゴシック")), 1);
}

TEST(Fonts, theFontDialogStartsOnTheCurrentFont)
{
    struct Case {
        const char* name;
        QString family;
        int size;
        bool fixedPitchOnly;
    };
    const Case cases[] = {
        { "the editors' stored Windows default", u8("ＭＳ ゴシック"), 12, true },
        { "the tree's stored Windows default", QStringLiteral("MS UI Gothic"), 10, false },
        { "an installed Latin font", QStringLiteral("DejaVu Sans Mono"), 9, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::FontChooser chooser(nullptr, ui::makeFont(c.family, c.size), c.fixedPitchOnly);
        auto* list = chooser.findChild<QListWidget*>(QStringLiteral("lstFontFamily"));
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(drawn(QFont(list->currentItem()->text())), drawn(ui::makeFont(c.family, c.size)));
        EXPECT_EQ(chooser.findChild<QComboBox*>(QStringLiteral("cmbFontSize"))->currentText(), QString::number(c.size));
        const QFont chosen = chooser.selectedFont();
        EXPECT_EQ(drawn(chosen), drawn(ui::makeFont(c.family, c.size)));
        EXPECT_EQ(chosen.pointSize(), c.size);
    }
}

// Under a Japanese desktop the font database names the IPA fonts in Japanese,
// and the stand-ins for the stored Windows names were never made: both
// Windows names then drew with the fixed-pitch gothic.
TEST(Fonts, theStandInsAreMadeUnderAJapaneseDesktopToo)
{
    if (qEnvironmentVariable("LANG").startsWith(QLatin1String("ja")))
        GTEST_SKIP() << "this run is the Japanese one";
    const std::string command = "LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 QT_QPA_PLATFORM=offscreen /proc/"
        + std::to_string(::getpid())
        + "/exe --gtest_filter='Fonts.theFontListsOfferTheInstalledJapaneseFonts:"
          "Fonts.theFontDialogStartsOnTheCurrentFont' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

namespace {

// A dark palette as desktops give it to Fusion.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53), base(42, 42, 42), text(238, 238, 236);
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::Base, base);
        for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
            p.setColor(group, role, group == QPalette::Disabled ? QColor(128, 128, 128) : text);
    }
    return p;
}

// The lightness of the brightest opaque pixel (the ink on a dark face) and
// the mean lightness of the opaque pixels.
std::pair<int, int> inkAndMean(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    int ink = 0;
    long sum = 0, n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() > 200) {
                ink = std::max(ink, c.lightness());
                sum += c.lightness();
                ++n;
            }
    return { ink, n ? int(sum / n) : 0 };
}

} // namespace

// Under a dark palette disabled tool buttons looked enabled (white symbolic
// icons), and a disabled mark button's badge came out lighter, so more
// prominent, than an enabled one.
TEST_F(UiTest, disabledToolButtonsLookDisabledUnderADarkPalette)
{
    const QPalette light = QApplication::palette();
    const QStringList searchPaths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths(searchPaths + QStringList { QStringLiteral("/usr/share/icons") });
    QApplication::setPalette(darkPalette());
    start({ q(writeProject(home, "Dark", { { 0, "a" }, { 0, "b" } })) });
    window->action("mnuPop1Mark1")->trigger();
    auto* bar = widget<QToolBar>("ToolBar1");
    struct Case {
        const char* name;
        QWidget* enabled;
        QWidget* disabled;
    };
    const Case cases[] = {
        { "mark buttons", widget<QToolButton>("tbMark1"), widget<QToolButton>("tbMark2") },
        { "command buttons", bar->widgetForAction(window->action("actEditAdd")),
            bar->widgetForAction(window->action("actEditBackward")) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.enabled->isEnabled());
        ASSERT_FALSE(c.disabled->isEnabled());
        const auto [enabledInk, enabledMean] = inkAndMean(c.enabled->grab().toImage());
        const auto [disabledInk, disabledMean] = inkAndMean(c.disabled->grab().toImage());
        EXPECT_GT(enabledInk, 200) << "the enabled ink reads on the dark face";
        EXPECT_LT(disabledInk, enabledInk - 60) << "the disabled ink is dimmed";
        EXPECT_LE(disabledMean, enabledMean + 3) << "a disabled button stands out no more than an enabled one";
    }
    window->close();
    window.reset();
    QApplication::setPalette(light);
    QIcon::setThemeSearchPaths(searchPaths);
}
