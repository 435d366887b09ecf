// The main window: start-up, project commands, pages, the HTML and preview
// tabs, line colouring and settings.
#include "core/project/projectfile.h"
#include "core/project/projectlock.h"
#include "core/settings/inifile.h"
#include "support/uifixture.h"
#include "ui/common/colors.h"
#include "ui/common/linelexer.h"
#include "ui/common/qtext.h"
#include "ui/common/statuspanels.h"
#include "ui/main/newprojectdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

// A dark palette as desktops give it to Fusion.
QPalette darkPalette()
{
    // Only the Active and Inactive groups get the dark colours, and of the Disabled group only its
    // Text role is set. The rest of the Disabled group keeps the default-constructed palette's
    // values.
    QPalette p;
    const QColor window(53, 53, 53), base(42, 42, 42), text(238, 238, 236);
    for (auto group : { QPalette::Active, QPalette::Inactive }) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText })
            p.setColor(group, role, text);
        p.setColor(group, QPalette::Highlight, QColor(42, 130, 218));
    }
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    return p;
}

// The mean colour of an icon's opaque pixels.
QColor inkOf(const QIcon& icon)
{
    // Rendering at 16 by 16 and converting to ARGB32 gives pixelColor a known format with a real
    // alpha channel, whatever form the icon's own pixmap takes.
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() > 200) {
                r += c.red();
                g += c.green();
                b += c.blue();
                ++n;
            }
    // An icon without a single such pixel yields an invalid QColor, so the division by n only
    // happens when n is at least 1.
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}
} // namespace

// Each case states whether readableOnDark must change the foreground. When it does, the result
// must reach at least 4.5:1 against the background, stay under 5.5:1, and keep the hue within 2
// degrees.
TEST(Colours, aDarkBackgroundGetsALighterVariantOfTheSameHue)
{
    const QColor dark(42, 42, 42);
    struct Case {
        const char* name;
        QColor fore, back;
        bool changes;
    };
    // Black on black counts as changing because a black background is dark. Silver already reads
    // on 42,42,42, and a 160 grey background is not treated as dark, so navy is kept there and on
    // white.
    const Case cases[] = {
        { "navy on dark", QColor(0, 0, 128), dark, true },
        { "green on dark", QColor(0, 128, 0), dark, true },
        { "grey on dark", QColor(128, 128, 128), dark, true },
        { "black on black", QColor(0, 0, 0), QColor(0, 0, 0), true },
        { "silver reads on dark already", QColor(192, 192, 192), dark, false },
        { "navy on white stays", QColor(0, 0, 128), QColor(255, 255, 255), false },
        { "navy on a mid grey is not a dark background", QColor(0, 0, 128), QColor(160, 160, 160), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor shown = ui::readableOnDark(c.fore, c.back);
        EXPECT_EQ(shown != c.fore, c.changes) << shown.name().toStdString();
        if (c.changes) {
            EXPECT_GE(ui::contrastRatio(shown, c.back), 4.5);
            EXPECT_LT(ui::contrastRatio(shown, c.back), 5.5) << "the nearest variant that reads, not white";
            // hslHue is -1 for achromatic colours such as the grey and black cases, so the hue
            // check only runs for chromatic foregrounds.
            if (c.fore.hslHue() >= 0)
                EXPECT_NEAR(shown.hslHue(), c.fore.hslHue(), 2);
        }
    }
    // Black on white is the largest ratio the usual contrast formula can give, 21:1, which checks
    // the scale contrastRatio works on.
    EXPECT_NEAR(ui::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
}

TEST_F(UiTest, aDarkPaletteKeepsTheLineColoursReadableAndTheIconsLight)
{
    // The palette at entry is put back at the end, so later tests in the process run with the
    // light one.
    const QPalette light = QApplication::palette();
    // The offscreen platform names no icon folders; a desktop's does.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    // Adding the system icon folder lets the theme lookup find symbolic icons, whose colour is
    // expected to follow the palette below.
    QIcon::setThemeSearchPaths(searchPaths + QStringList { QStringLiteral("/usr/share/icons") });
    ASSERT_TRUE(QIcon::hasThemeIcon(QStringLiteral("document-save-symbolic"))) << "the set-up installs the icon theme";
    // Read afresh each time because the lexer belongs to the current window's text editor, and the
    // window is rebuilt between the two starts.
    const auto lineColours = [&] {
        ui::LineLexer* lexer = textEditor()->lineLexer();
        return std::vector<std::pair<QColor, QColor>> { { lexer->color(ui::LineLexer::Keyword),
                                                            lexer->paper(ui::LineLexer::Keyword) },
            { lexer->color(ui::LineLexer::AtMark), lexer->paper(ui::LineLexer::AtMark) },
            { lexer->color(ui::LineLexer::Search), lexer->paper(ui::LineLexer::Search) },
            { lexer->color(ui::LineLexer::LineEnd), lexer->paper(ui::LineLexer::LineEnd) } };
    };

    // First run on the light palette: the keyword colour is the stored navy, and the save-all icon
    // is dark, with lightness under 100.
    start();
    EXPECT_EQ(textEditor()->lineLexer()->color(ui::LineLexer::Keyword), QColor(0, 0, 128))
        << "as stored on a light desktop";
    EXPECT_LT(inkOf(window->action("actFileSaveAll")->icon()).lightness(), 100);
    // The window is closed and destroyed before the palette changes. The second start then builds
    // its editor, lexer, tree and icons from the dark palette rather than keeping light ones.
    window->close();
    window.reset();

    QApplication::setPalette(darkPalette());
    // A one-item project gives the tree a first row whose tag-3 colour can be read back.
    start({ q(writeProject(home, "Dark", { { 0, "a" } })) });
    EXPECT_EQ(textEditor()->paper(), QColor(42, 42, 42)) << "the editor follows the palette";
    // After the tag-3 command, the first row's foreground role must carry a colour that still
    // reaches 4.5:1 on the dark base.
    trigger("actPop1Tag3");
    const QColor tag3 = tree()->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>();
    EXPECT_GE(ui::contrastRatio(tag3, QColor(42, 42, 42)), 4.5)
        << "the tree's tag-3 green " << tag3.name().toStdString();
    // A green channel more than 60 above red shows the lightened colour kept its green hue instead
    // of drifting to grey or white.
    EXPECT_GT(tag3.green(), tag3.red() + 60) << "still green";
    // Each of the four lexer styles is checked against its own paper colour, since a style may
    // draw on a background other than the editor's.
    for (const auto& [fore, back] : lineColours())
        EXPECT_GE(ui::contrastRatio(fore, back), 4.5)
            << fore.name().toStdString() << " on " << back.name().toStdString();
    // Above 180 here against under 100 on the light palette shows the save-all icon was re-tinted
    // for the dark palette.
    EXPECT_GT(inkOf(window->action("actFileSaveAll")->icon()).lightness(), 180) << "icons follow the palette";
    // The mark button's badge is expected dark (lightness under 128), drawn from the palette's
    // button colours rather than plain white.
    EXPECT_LT(inkOf(widget<QToolButton>("tbMark1")->icon()).lightness(), 128)
        << "a badge of the palette's buttons, not a white one";
    window->close();
    window.reset();
    // Both the palette and the icon search paths return to their state at entry.
    QApplication::setPalette(light);
    QIcon::setThemeSearchPaths(searchPaths);
}

TEST_F(UiTest, theFunctionKeyCaptionsFitTheirButtons)
{
    start();
    // 870 is the width a fresh window opens at, as startsWithoutAProject checks. 640 makes the
    // captions fit in narrower buttons, and at 1400 the buttons must not shrink the font at all.
    for (int width : { 870, 640, 1400 }) {
        SCOPED_TRACE(width);
        window->resize(width, 600);
        // Processing events lets the resize lay the buttons out before their widths are measured.
        QApplication::processEvents();
        for (int k = 1; k <= 12; ++k) {
            auto* button = widget<QPushButton>(QStringLiteral("btnFuncKey%1").arg(k).toLatin1().constData());
            QStyleOptionButton option;
            option.initFrom(button);
            // The room is the style's contents rectangle, which leaves out the frame and padding.
            // A caption whose advance exceeds it would be clipped.
            const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
            EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text()), room)
                << button->text().toStdString();
            // At 1400 pixels every caption fits at the window font, so the window must not have
            // changed any button's font.
            if (width == 1400)
                EXPECT_EQ(button->font(), window->font()) << "a wide window keeps its font";
        }
    }
}

TEST_F(UiTest, startsWithoutAProject)
{
    start();
    // Without a project the title is only the application name, and the editor holds a prompt to
    // create or open an SHF3 file.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Sheaf"));
    EXPECT_EQ(textEditor()->text(),
        u8("メニュー [ファイル] の [SHF3 ファイルを新規作成] または [既存の SHF3 ファイルを開く] を選択してください。"));
    EXPECT_FALSE(widget<QToolButton>("tbMark1")->isEnabled());
    EXPECT_EQ(widget<QToolButton>("tbMark2")->toolTip(), u8("マーク２にジャンプ"));
    EXPECT_FALSE(window->action("actEditBackward")->isEnabled());
    EXPECT_EQ(window->geometry().width(), 870);
    // An empty caption still yields "Temp - Sheaf3", so setCaption falls back to a fixed name
    // rather than leaving the title bare.
    window->setCaption({});
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Temp - Sheaf3"));
    // The file type is registered at every start.
    EXPECT_TRUE(stdfs::exists(home.file("data/applications/duvoror.shf3.desktop")));
    EXPECT_TRUE(stdfs::exists(home.file("data/mime/packages/duvoror.shf3.xml")));
}

TEST_F(UiTest, theFileTypeIsThePackagesOneAndNotRegisteredTwice)
{
    // A system data folder that maps .shf3 to some program, as an installed package does.
    ::setenv("XDG_DATA_DIRS", home.file("system").c_str(), 1);
    // Writes, into the folder XDG_DATA_DIRS points at, a glob line mapping *.shf3 to the project
    // MIME type and a desktop entry whose Exec runs the given program.
    const auto installSystemEntry = [&](const std::string& program) {
        // The glob file follows the shared MIME database's weight:type:pattern layout, with a
        // comment line first that a reader has to skip.
        writeBytes(home.file("system/mime/globs2"), "# comment\n50:application/x-sheaf3-project:*.shf3\n");
        writeBytes(home.file("system/applications/sheaf3.desktop"),
            "[Desktop Entry]\nType=Application\nName=Sheaf3\nExec=" + program
                + " %f\nMimeType=application/x-sheaf3-project;\n");
    };
    const std::string userEntry = home.file("data/applications/duvoror.shf3.desktop");
    const std::string userMime = home.file("data/mime/packages/duvoror.shf3.xml");

    // A system entry for a different program does not stop the home registration: both the MIME
    // package and the desktop entry are still written.
    installSystemEntry("/usr/bin/some-other-build");
    start();
    EXPECT_NE(readBytes(userMime).find("type=\"application/x-sheaf3-project\""), std::string::npos)
        << readBytes(userMime);
    EXPECT_NE(readBytes(userEntry).find("MimeType=application/x-sheaf3-project;\n"), std::string::npos);
    // Ending the first run lets the next start register again, this time against the changed
    // system entry.
    window->close();
    window.reset();

    // The system's entry starts this very program: the home folder's
    // registration would list it twice, so it is taken away.
    installSystemEntry("\"" + QCoreApplication::applicationFilePath().toStdString() + "\"");
    start();
    EXPECT_FALSE(stdfs::exists(userEntry));
    EXPECT_FALSE(stdfs::exists(userMime));
    // Taking the home registration away is silent: no message text is recorded.
    EXPECT_TRUE(script->messages.empty()) << "no warning";
    ::unsetenv("XDG_DATA_DIRS");
}

TEST_F(UiTest, commandLineProjectIsChecked)
{
    // Renaming to an upper-case extension shows that the extension check ignores case.
    const std::string good = writeProject(home, "Good", { { 0, "a" } });
    stdfs::rename(good, home.file("Good.SHF3"));
    // a.txt has the right first bytes but the wrong extension, and bad.shf3 has the right
    // extension but wrong first bytes, so each check is met on its own.
    writeBytes(home.file("a.txt"), "SHF3");
    writeBytes(home.file("bad.shf3"), "XHF3......");
    struct Case {
        const char* name;
        std::string arg;
        QString message;
        bool opens;
    };
    const Case cases[] = {
        { "extension without regard to case", home.file("Good.SHF3"), QString(), true },
        { "wrong extension", home.file("a.txt"), u8("Sheaf3 用ファイルではありません"), false },
        { "wrong start", home.file("bad.shf3"), u8("正しい Sheaf3 用ファイルではありません"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a new window with the path as its only argument, and the window is
        // destroyed at the end of the loop, so the cases share no state.
        start({ q(c.arg) });
        const QStringList texts = script->takeTexts();
        if (c.message.isEmpty())
            EXPECT_TRUE(texts.isEmpty()) << texts.join(QLatin1Char('|')).toStdString();
        else
            EXPECT_TRUE(texts.contains(c.message)) << texts.join(QLatin1Char('|')).toStdString();
        // Only the accepted file yields an outline, of its single item. A rejected file leaves the
        // window with no project.
        EXPECT_EQ(window->project().outline.size(), c.opens ? 1u : 0u);
        window->close();
        window.reset();
    }
}

TEST_F(UiTest, newProjectWritesFilesFoldersAndLauncher)
{
    start();
    // The queued handler plays the user's part: it fills in the name and folder, expects the
    // shortcut box ticked by default, and accepts.
    script->dialogs.push_back([&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("edtShfFileName"))->setText(QStringLiteral("Manual"));
        // The folder doc receives the page folder Manual beside html and html/images, as the loop
        // below checks.
        d.findChild<QLineEdit*>(QStringLiteral("edtFolderName"))->setText(q(home.file("doc") + "/"));
        EXPECT_TRUE(d.findChild<QCheckBox*>(QStringLiteral("chkShortcut"))->isChecked());
        d.accept();
        return int(QDialog::Accepted);
    });
    trigger("actFileNew");
    EXPECT_TRUE(script->takeTexts().isEmpty());
    for (const char* folder : { "doc/Manual", "doc/html", "doc/html/images" })
        EXPECT_TRUE(stdfs::is_directory(home.file(folder))) << folder;
    // A new project's first page holds only its own serial name, P0000001, as its title line.
    EXPECT_EQ(readBytes(home.file("doc/Manual/P0000001.txt")), "P0000001");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Manual - Sheaf3"));
    EXPECT_EQ(window->applicationTitle(), QStringLiteral("Manual"));
    // The counter stands at 2 both in the window and in the file read back below.
    EXPECT_EQ(window->project().nextSerial, 2);
    EXPECT_EQ(textEditor()->text(), QStringLiteral("P0000001"));

    project::ItemList items;
    project::ProjectReader reader(items, home.file("doc/Manual.shf3"));
    ASSERT_TRUE(reader.readAllRecords(true));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->nSerial, 2);
    EXPECT_EQ(reader.nNextSerial(), 2);
    // The launcher lands on the desktop because the shortcut box stayed ticked. The lock file
    // exists while the project is open.
    EXPECT_TRUE(stdfs::exists(home.file("Desktop/Manual.desktop")));
    EXPECT_TRUE(stdfs::exists(project::ProjectLock::lockPath(home.file("doc/Manual.shf3"))));
    // The dialog's position and size are stored in the settings file under NewProjectForm.
    EXPECT_NE(readBytes(home.file("settings/Sheaf3.ini")).find("NewProjectForm=100,100,550,200"), std::string::npos);

    // Closing alone, before the window is destroyed, must remove the lock file.
    window->close();
    EXPECT_FALSE(stdfs::exists(project::ProjectLock::lockPath(home.file("doc/Manual.shf3"))))
        << "the lock goes with the window";
}

TEST_F(UiTest, legacyProjectIsSavedAsShf3Beside)
{
    // A legacy file: header to 160, packed tags, no keyword strings.
    std::string data = "SHF ";
    // put appends the four bytes of a 32-bit integer in host byte order.
    auto put = [&](std::int32_t v) { data.append(reinterpret_cast<const char*>(&v), 4); };
    for (std::int32_t v : { 50, 60, 700, 400, 150, 5, 1 })
        put(v);
    for (int k = 0; k < 3; ++k) {
        put(0);
        put(0);
    }
    // The header is padded with zeros to 160 bytes, where the item record begins.
    data.resize(160, '\0');
    // The record stores the page's full path after its length. The title read back from the new
    // file comes from the page's first line, "Legacy page", as checked at the end.
    const std::string page = home.file("old/P0000001.txt");
    writeBytes(page, "Legacy page\r\n");
    data += std::string("\x01\x04\x00", 3);
    put(0);
    put(3);
    put(static_cast<std::int32_t>(page.size()));
    data += page;
    put(6);
    data += "Legacy";
    writeBytes(home.file("old.shf"), data);

    start({ q(home.file("old.shf")) });
    ASSERT_EQ(window->project().outline.size(), 1u);
    // The item must load with tag 3 on from the record's packed tags.
    EXPECT_EQ(node(0)->data->bTag3, 1);
    // Saving must leave the legacy file byte for byte as written and put the converted project
    // beside it as old.shf3.
    trigger("actFileSaveAll");
    EXPECT_EQ(readBytes(home.file("old.shf")), data);
    project::ItemList items;
    ASSERT_TRUE(project::ProjectReader(items, home.file("old.shf3")).readAllRecords(true));
    EXPECT_EQ(items[0]->sTitle, "Legacy page");
    EXPECT_EQ(items[0]->bTag3, 1);
}

TEST_F(UiTest, selectingItemsKeepsEveryByteOfThePages)
{
    const std::string path = writeProject(home, "P", { { 0, "first" }, { 0, "second" } });
    // A page holding every two-byte sequence, lone CR and LF, NUL and invalid bytes.
    std::string nasty = "Title\r\n";
    // Every ordered pair of byte values appears once, so a decode and re-encode of the page, or
    // any change to its line ends, would alter the file.
    for (int lead = 0; lead < 256; ++lead)
        for (int trail = 0; trail < 256; ++trail) {
            nasty.push_back(static_cast<char>(lead));
            nasty.push_back(static_cast<char>(trail));
        }
    // The extra byte makes the length odd: 7 + 131072 + 1 = 131080 bytes. The last byte has no
    // partner.
    nasty += "\x82";
    const std::string nastyPath = home.file("P/P0000001.txt");
    writeBytes(nastyPath, nasty);
    const std::string plain = readBytes(home.file("P/P0000002.txt"));
    start({ q(path) });
    // Leaving and re-entering each page several times must not write back a page the user never
    // edited. Otherwise any conversion of its text would show in the bytes.
    for (int round = 0; round < 2; ++round) {
        window->selectNode(node(1));
        window->selectNode(node(0));
    }
    window->selectNode(node(1));
    // EXPECT_TRUE on == keeps the 128 KB strings out of the failure message.
    EXPECT_TRUE(readBytes(nastyPath) == nasty) << "the page was changed";
    EXPECT_EQ(readBytes(home.file("P/P0000002.txt")), plain);
    // No message box reports the invalid bytes.
    EXPECT_TRUE(script->takeTexts().isEmpty());
}

TEST_F(UiTest, leavingAnItemWritesThePageAndTakesTheTitle)
{
    const std::string path = writeProject(home, "P", { { 0, "first" }, { 0, "second" } });
    start({ q(path) });
    // The title line has ideographic spaces at both ends. The file keeps them, while the stored
    // title and the tree label are trimmed.
    textEditor()->setText(u8("\u3000新しい題\u3000\r\n本文\r\n"));
    window->selectNode(node(1));
    // The page is written in the encoding sjis::sj yields, with the CRLF line ends as typed.
    EXPECT_EQ(readBytes(home.file("P/P0000001.txt")), sjis::sj("\u3000新しい題\u3000\r\n本文\r\n"));
    EXPECT_EQ(title(0), sjis::sj("新しい題"));
    EXPECT_EQ(tree()->model()->index(0, 0).data().toString(), u8("新しい題"));
}

TEST_F(UiTest, missingPageIsReplaced)
{
    const std::string path = writeProject(home, "P", { { 0, "first" }, { 0, "second" } });
    // With page 2's file gone before the start, selecting item 2 finds no page to load.
    stdfs::remove(home.file("P/P0000002.txt"));
    start({ q(path) });
    window->selectNode(node(1));
    const QStringList texts = script->takeTexts();
    // Exactly one message appears, naming the missing path and pointing to the load-from-file
    // command.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(
        u8("このページのファイルは\n    ") + q(home.file("P/P0000002.txt")) + QStringLiteral("\n")));
    EXPECT_TRUE(texts[0].contains(u8("「ファイルから読み込む」機能を利用してください。")));
    // The next free name after the serial counter (4): P0000004.txt, which
    // begins with the item's title so that leaving the item keeps it.
    EXPECT_EQ(node(1)->data->sFileName, home.file("P/P0000004.txt"));
    // The new page holds the title, an empty line and a line giving the old file name, each ended
    // with CRLF.
    EXPECT_EQ(readBytes(home.file("P/P0000004.txt")),
        "second\r\n\r\n" + sjis::sj("元のファイル名: ") + home.file("P/P0000002.txt") + "\r\n");
    // The editor shows the replacement page, beginning with the title.
    EXPECT_EQ(textEditor()->text().left(6), QStringLiteral("second"));
}

TEST_F(UiTest, htmlTabConvertsOrShowsTheHandMadePage)
{
    const std::string path = writeProject(home, "P", { { 0, "first" }, { 0, "second" } });
    start({ q(path) });
    // A title line and one bullet line. Opening the HTML tab converts them to an h3 heading and a
    // one-item list in html/P0000001.htm.
    textEditor()->setText(u8("Guide\r\n・one\r\n"));
    pages()->setCurrentIndex(1);
    const std::string html = readBytes(home.file("html/P0000001.htm"));
    EXPECT_NE(html.find("<h3>Guide</h3>\r\n<ul>\r\n<li>one</li>\r\n</ul>\r\n"), std::string::npos);
    // Text loaded from the conversion does not count as an edit, so leaving the item raises no
    // tag-1 question.
    EXPECT_FALSE(htmlEditor()->isModified());
    EXPECT_TRUE(htmlEditor()->text().contains(QStringLiteral("<li>one</li>")));

    // Preview of the file just written.
    pages()->setCurrentIndex(2);
    // Previewing the file just written shows its text and raises no message.
    EXPECT_TRUE(script->takeTexts().isEmpty());
    EXPECT_TRUE(widget<QTextBrowser>("wbPreview")->toPlainText().contains(QStringLiteral("Guide")));

    // Tag 1 on: the stored file is shown, or a warning when there is none.
    pages()->setCurrentIndex(0);
    // Tag 1 is set on item 2's data directly, not through the menu command.
    window->selectNode(node(1));
    node(1)->data->bTag1 = 1;
    pages()->setCurrentIndex(1);
    // With tag 1 on and no file, the HTML tab warns instead of converting. The preview tab then
    // warns with the expected file path.
    EXPECT_EQ(script->takeTexts(), QStringList { u8("タグ１はオンですが、対応する HTML ファイルがありません。") });
    pages()->setCurrentIndex(2);
    EXPECT_EQ(script->takeTexts(),
        QStringList { u8("現在のページと対応する HTML ファイル\n") + q(home.file("html/P0000002.htm"))
            + u8("\nが存在しません。") });
    pages()->setCurrentIndex(0);
    // Once the file exists, the HTML tab shows it as it stands and leaves it unchanged on disk,
    // without converting over it.
    writeBytes(home.file("html/P0000002.htm"), "<p>hand made</p>\r\n");
    pages()->setCurrentIndex(1);
    EXPECT_EQ(htmlEditor()->text(), QStringLiteral("<p>hand made</p>\r\n"));
    EXPECT_EQ(readBytes(home.file("html/P0000002.htm")), "<p>hand made</p>\r\n");
}

TEST_F(UiTest, typingInTheHtmlTabTurnsTag1On)
{
    const std::string path = writeProject(home, "P", { { 0, "first" }, { 0, "second" } });
    start({ q(path) });
    pages()->setCurrentIndex(1);
    EXPECT_EQ(node(0)->data->bTag1, 0);
    // The editor must have the focus for the insertion to count as typing.
    htmlEditor()->setFocus();
    htmlEditor()->insert(QStringLiteral("<!-- edited -->"));
    QApplication::processEvents();
    EXPECT_EQ(node(0)->data->bTag1, 1) << "on before any save";
    EXPECT_TRUE(window->action("actPop1Tag1")->isChecked());
    // The queued No answers the question asked on leaving the item. Tag 1 stays on because typing
    // already set it, and the edit is still written.
    script->answers.push_back(ui::No);
    window->selectNode(node(1));
    const QStringList texts = script->takeTexts();
    EXPECT_TRUE(texts.contains(u8("HTML を編集しましたが、タグ１をオンにしますか？")));
    EXPECT_EQ(node(0)->data->bTag1, 1) << "No leaves it on";
    EXPECT_NE(readBytes(home.file("html/P0000001.htm")).find("<!-- edited -->"), std::string::npos);

    // Opening the HTML tab without typing asks nothing and keeps tag 1 as it was.
    pages()->setCurrentIndex(1);
    // Item 2's HTML tab was opened without typing, so moving back to item 1 asks nothing and
    // leaves item 2's tag 1 off.
    window->selectNode(node(0));
    EXPECT_TRUE(script->takeTexts().isEmpty());
    EXPECT_EQ(node(1)->data->bTag1, 0);
}

TEST_F(UiTest, savePageEmptiesTheFirstKeyword)
{
    const std::string path = writeProject(home, "P", { { 0, "first" } });
    start({ q(path) });
    // The keyword is set on the data directly before the edit. Saving the page clears it to empty.
    node(0)->data->sKeyword1 = "key";
    textEditor()->setText(QStringLiteral("changed\r\n"));
    // Processing events lets the editor's modified state reach the save action before it is
    // checked.
    QApplication::processEvents();
    EXPECT_TRUE(window->action("actFileSave")->isEnabled()) << "enabled when the text is modified";
    trigger("actFileSave");
    EXPECT_EQ(node(0)->data->sKeyword1, "");
    EXPECT_EQ(readBytes(home.file("P/P0000001.txt")), "changed\r\n");
    EXPECT_FALSE(textEditor()->isModified());
}

TEST(LineColouring, wholeLineRules)
{
    // The lexer named text gets true and the one named html false. The table shows they differ
    // only in the at-sign and keyword rules, which the html one never applies.
    ui::LineLexer text(nullptr, true);
    ui::LineLexer html(nullptr, false);
    for (ui::LineLexer* l : { &text, &html }) {
        // Both lexers get the same keywords and an active two-letter search.
        l->setKeywords({ "note", sjis::sj("使用例") });
        l->setSearch(true, "ab");
    }
    struct Case {
        const char* name;
        std::string line;
        ui::LineLexer::Style text;
        ui::LineLexer::Style html;
    };
    using S = ui::LineLexer::Style;
    // A keyword must fill the line and ignores case. A colon after it breaks the match, and so
    // does length: "note note note no" is 17 bytes, one over 16. Search matches anywhere in either
    // case and takes precedence over the at sign.
    const Case cases[] = {
        { "ends with the at sign", sjis::sj("見出し＠"), S::AtMark, S::Default },
        { "at sign followed by text", sjis::sj("見出し＠です"), S::Default, S::Default },
        { "keyword in other case", "NOTE", S::Keyword, S::Default },
        { "keyword followed by a colon", "note:", S::Default, S::Default },
        { "line longer than 16 bytes", "note note note no", S::Default, S::Default },
        { "search text in the other case", "xxABxx", S::Search, S::Search },
        { "search overrides the at sign", sjis::sj("AB＠"), S::Search, S::Search },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text.styleFor(c.line), c.text);
        EXPECT_EQ(html.styleFor(c.line), c.html);
    }
    // A one-letter search term colours nothing, and setSearch(false, ...) turns searching off even
    // when the term matches.
    text.setSearch(true, "a");
    EXPECT_EQ(text.styleFor("a a a"), S::Default) << "one letter highlights nothing";
    text.setSearch(false, "ab");
    EXPECT_EQ(text.styleFor("ab"), S::Default);
}

TEST_F(UiTest, settingsAreWrittenAtCloseAndReadAtTheNextStart)
{
    const std::string path = writeProject(home, "P", { { 0, "first" } });
    // Written before the start so that the window reads them: keyword 0 and the first entry of the
    // search history.
    settings::IniFile ini(home.file("settings/Sheaf3.ini"));
    ini.writeString("Keyword", "0", "note");
    ini.writeString("SearchPage", "0", "older");
    start({ q(path) });
    auto* search = widget<QComboBox>("cmbSearch");
    EXPECT_EQ(search->currentText(), QStringLiteral("older"));
    // Inserting "newest" at the top moves "older" to index 1, which the close writes as SearchPage
    // 0 and 1.
    search->insertItem(0, QStringLiteral("newest"));
    window->action("actShowToolbar")->setChecked(false);
    window->close();
    window.reset();
    // The default of true means a missing key would fail here. Close must have written false.
    EXPECT_FALSE(ini.readBool("Customize", "ShowMenuToolbar", true));
    EXPECT_TRUE(ini.readBool("Customize", "ShowMenuStatusbar", false));
    EXPECT_EQ(ini.readString("SearchPage", "0", ""), "newest");
    EXPECT_EQ(ini.readString("SearchPage", "1", ""), "older");

    // A start without a project still reads the toolbar setting: the toolbar is hidden and its
    // action unchecked.
    start();
    EXPECT_FALSE(widget<QToolBar>("ToolBar1")->isVisible());
    EXPECT_FALSE(window->action("actShowToolbar")->isChecked());
}

TEST_F(UiTest, windowShortcutsWorkWhileTheEditorHasTheFocus)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" }, { 0, "c" } });
    start({ q(path) });
    // Activating the window and processing events gives the editor real focus, so the key clicks
    // pass through the shortcut handling as a user's keys would.
    window->activateWindow();
    textEditor()->setFocus();
    QApplication::processEvents();
    // Ctrl+Down selects b. Alt+Up then moves the selected b above a, giving the order b, a, c.
    QTest::keyClick(textEditor(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(window->selectedNode(), node(1));
    QTest::keyClick(textEditor(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(titles(), "b:0 a:0 c:0") << "Alt+Up moved the item";
}

TEST_F(UiTest, statusPanelsShowPathSerialCaretAndPosition)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 0, "b" }, { 0, "c" } });
    start({ q(path) });
    window->selectNode(node(2));
    // Reads the text property of StatusPanel0 to 2: panel 0 holds the path and a number, 1 the
    // caret, 2 the item position.
    auto text = [&](int i) {
        return window->findChild<QWidget*>(QStringLiteral("StatusPanel%1").arg(i))->property("text").toString();
    };
    // The third item of three, and panel 0 ends with the page file and a five-digit number in
    // parentheses.
    EXPECT_EQ(text(2), QStringLiteral("3 / 3"));
    EXPECT_TRUE(text(0).endsWith(QStringLiteral("P0000003.txt (00004)"))) << text(0).toStdString();
    textEditor()->setCursorPosition(1, 3);
    window->showCaretPos(textEditor());
    EXPECT_EQ(text(1), QStringLiteral("2 : 4"));

    const QFontMetrics fm(window->font());
    const QString longPath = QStringLiteral("/home/user/documents/manuals/project/P0000001.txt");
    // The width allows the target string plus 2 pixels. shortenPathToWidth must therefore keep the
    // first two folders and the file name, and put "..." for the middle.
    const QString shortened
        = ui::shortenPathToWidth(longPath, fm, fm.horizontalAdvance(QStringLiteral("/home/user/.../P0000001.txt")) + 2);
    EXPECT_EQ(shortened, QStringLiteral("/home/user/.../P0000001.txt"));
}

TEST_F(UiTest, closingWithoutAProjectWritesOnlyTheSettings)
{
    // Closing without a project writes the Customize values but no SearchPage section.
    start();
    window->close();
    window.reset();
    EXPECT_TRUE(settings::IniFile(home.file("settings/Sheaf3.ini")).valueExists("Customize", "ShowMenuToolbar"));
    EXPECT_FALSE(settings::IniFile(home.file("settings/Sheaf3.ini")).sectionExists("SearchPage"));
}
