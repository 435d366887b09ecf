// Settings files as the windows read them: the project's HTML settings file
// when it cannot be read, and stored window bounds beyond the screen.
#include "core/settings/inifile.h"
#include "support/uifixture.h"
#include "ui/common/windowposition.h"
#include "ui/settings/customizedialog.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include <cstring>

#include <filesystem>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

// A settings file that is there but cannot be read was taken as missing: the
// pages were converted with the default head lines, and the customize dialog
// wrote its sections over it.
TEST_F(UiTest, anHtmlSettingsFileThatCannotBeReadIsReportedAndNothingConverted)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    stdfs::create_directory(home.file("P.ini"));
    start({ q(path) });
    const QString said = u8("HTML 化用初期化ファイルを読み込めません。\n") + q(home.file("P.ini"));

    trigger("actFileHtml");
    QStringList texts = script->takeTexts();
    ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts[0].startsWith(said)) << texts[0].toStdString();
    EXPECT_FALSE(stdfs::exists(home.file("html/P0000001.htm")));

    pages()->setCurrentIndex(1); // the HTML tab converts the page
    texts = script->takeTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(said)) << texts[0].toStdString();
    EXPECT_FALSE(stdfs::exists(home.file("html/P0000001.htm")));
    pages()->setCurrentIndex(0);

    bool applied = false;
    script->dialogs.push_back([&](QDialog& d) {
        static_cast<ui::CustomizeDialog&>(d).btnOKClick();
        applied = d.result() == QDialog::Accepted;
        return d.result();
    });
    trigger("actCustomize");
    texts = script->takeTexts();
    ASSERT_EQ(texts.size(), 2) << "on opening and on apply";
    EXPECT_TRUE(texts[0].startsWith(said));
    EXPECT_FALSE(applied);
    EXPECT_FALSE(settings::IniFile(home.file("settings/Sheaf3.ini")).sectionExists("Customize")) << "nothing written";
    EXPECT_TRUE(stdfs::is_directory(home.file("P.ini")));
}

// Stored bounds of 99999 x 99999 opened a window of the window system's
// largest size (gigabytes of backing store) and were saved back as they were.
TEST_F(UiTest, storedWindowBoundsAreFittedToTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        const char* stored;
        QRect expected;
    };
    const Case cases[] = {
        { "fits: kept", "100,100,360,150", QRect(100, 100, 360, 150) },
        { "too large", "0,0,99999,99999", screen },
        { "too large, placed off the screen", "5000,-40,99999,300",
            QRect(screen.x(), screen.y(), screen.width(), 300) },
        { "off the right and bottom edges", "99990,99990,360,150",
            QRect(screen.right() + 1 - 360, screen.bottom() + 1 - 150, 360, 150) },
    };
    const std::string iniPath = home.file("settings/Sheaf3.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings::IniFile(iniPath).writeString("FormPosition", "SearchTreeForm", c.stored);
        QDialog dialog;
        ui::WindowPosition(iniPath).readFormPosition(&dialog, "FormPosition", "SearchTreeForm", 100, 100, 360, 150);
        EXPECT_EQ(QRect(dialog.pos(), dialog.size()), c.expected);
    }

    // The main window's bounds come from the project file and go back into it.
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    std::string data = readBytes(path);
    const std::int32_t huge = 99999;
    for (int offset : { 12, 16 })
        data.replace(static_cast<std::size_t>(offset), 4, reinterpret_cast<const char*>(&huge), 4);
    writeBytes(path, data);
    start({ q(path) });
    EXPECT_LE(window->width(), screen.width());
    EXPECT_LE(window->height(), screen.height());
    window->close();
    std::int32_t width = 0, height = 0;
    data = readBytes(path);
    std::memcpy(&width, data.data() + 12, 4);
    std::memcpy(&height, data.data() + 16, 4);
    EXPECT_LE(width, screen.width());
    EXPECT_LE(height, screen.height());
}
