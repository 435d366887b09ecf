// The tool set's own manual, built with the tool set: every help topic the
// windows open is in it, and the help buttons show their pages.
#include "core/chm/chmfile.h"
#include "support/uifixture.h"
#include "ui/common/htmlhelp.h"
#include "ui/helpmaker/helpmakerwindow.h"
#include "ui/search/searchdialog.h"
#include "ui/utility/utilitywindow.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBrowser>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

using namespace sheaf;
using namespace sheaf::test;

namespace {

// Each test here needs the built manual. SetUp skips when the file is absent and otherwise points
// SHEAF3_HELP at it, and TearDown removes the variable.
class ManualTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (!std::filesystem::exists(SHEAF_MANUAL_CHM))
            GTEST_SKIP() << "the manual was not built (no chmcmd)";
        ::setenv("SHEAF3_HELP", SHEAF_MANUAL_CHM, 1);
    }
    void TearDown() override
    {
        ::unsetenv("SHEAF3_HELP");
        UiTest::TearDown();
    }
    // Checks that a viewer exists, shows the given topic, and has the heading in its text. An
    // ASSERT failure returns only from this helper, so the calling test goes on.
    static void expectShowing(ui::ProgramHelp& help, const char* topic, const char* heading)
    {
        ASSERT_NE(help.viewer(), nullptr);
        EXPECT_EQ(help.viewer()->currentTopic(), QString::fromLatin1(topic));
        EXPECT_TRUE(help.viewer()->browser()->toPlainText().contains(QString::fromUtf8(heading)))
            << help.viewer()->browser()->toPlainText().left(200).toStdString();
    }
};

} // namespace

// These are the topics the windows open from their help commands. The index must also hold at
// least 16 keywords.
TEST_F(ManualTest, everyTopicTheWindowsOpenIsInTheManual)
{
    chm::ChmFile chm;
    ASSERT_TRUE(chm.open(SHEAF_MANUAL_CHM));
    for (const char* topic : { "/html/P0000131.htm", "/html/P0000134.htm", "/html/d0000031.htm", "/html/P0000156.htm",
             "/html/P0000157.htm", "/html/d0000033.htm" })
        EXPECT_TRUE(chm.contains(topic)) << topic;
    EXPECT_EQ(chm.defaultTopic(), "/html/P0000001.htm");
    // value_or("") turns a missing index file into an empty list, which fails the count below.
    const auto index = chm::parseSitemap(chm.read(chm.indexFile()).value_or(""));
    EXPECT_GE(index.size(), 16u) << "every page has an index keyword";
}

// The commands "sheaf --help" lists: lines of two spaces and a lower-case name.
static std::vector<std::string> sheafCommands()
{
    std::string text;
    // pclose runs when the unique_ptr is destroyed. A failed popen leaves it null, and the loop
    // reads nothing.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(SHEAF_BIN " --help", "r"), ::pclose);
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
        text += buffer;
    std::vector<std::string> names;
    std::istringstream lines(text.substr(text.find("Commands:")));
    // Exactly two leading spaces and a lower-case name, then either the end or a space. A line "
    // html PROJECT" gives "html", while more deeply indented lines don't match.
    const std::regex command("  ([a-z0-9]+)( .*)?");
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, m, command))
            names.push_back(m[1]);
    return names;
}

TEST_F(ManualTest, everySheafCommandHasItsPageAndIndexKeyword)
{
    chm::ChmFile chm;
    ASSERT_TRUE(chm.open(SHEAF_MANUAL_CHM));
    const auto contents = chm::parseSitemap(chm.read(chm.contentsFile()).value_or(""));
    const auto index = chm::parseSitemap(chm.read(chm.indexFile()).value_or(""));
    const auto names = sheafCommands();
    // At least 14 names guards against a failed read, whose empty list would pass the loop below
    // without checking anything.
    ASSERT_GE(names.size(), 14u) << "the command list of sheaf --help was not read";
    for (const std::string& name : names) {
        const std::string title = "sheaf " + name;
        // Each command's page is found by its contents title "sheaf NAME". Its local path gets a
        // leading slash for the lookup in the file.
        const auto topic
            = std::find_if(contents.begin(), contents.end(), [&](const auto& e) { return e.name == title; });
        ASSERT_NE(topic, contents.end()) << "no page titled " << title;
        EXPECT_TRUE(chm.contains("/" + topic->local)) << topic->local;
        EXPECT_TRUE(std::any_of(index.begin(), index.end(), [&](const auto& e) { return e.name == title; }))
            << "no index keyword " << title;
    }
}

TEST_F(ManualTest, everyImageAPageShowsIsInTheHelpFile)
{
    chm::ChmFile chm;
    ASSERT_TRUE(chm.open(SHEAF_MANUAL_CHM));
    // Takes the src value, quoted or not, up to a quote, space or '>'. It is looked up under
    // /html/ because sources are relative to the pages' folder.
    const std::regex image("<img src=\"?([^\" >]+)");
    int images = 0;
    for (const auto& topic : chm::parseSitemap(chm.read(chm.contentsFile()).value_or(""))) {
        const std::string page = chm.read("/" + topic.local).value_or("");
        for (std::sregex_iterator it(page.begin(), page.end(), image), end; it != end; ++it, ++images)
            EXPECT_TRUE(chm.contains("/html/" + (*it)[1].str())) << topic.local << " shows " << (*it)[1];
    }
    // At least one image must have been checked, or the loop proved nothing.
    EXPECT_GT(images, 0) << "the manual shows the windows";
}

// The markup pages list the tags a page may hold: a reader sees the tags
// themselves, and every row of the rules table, whatever its line looks like.
TEST_F(ManualTest, markupPagesShowTheirTagsAndRulesAsText)
{
    // The plain text of the rendered page must show the tags themselves, so the page has to hold
    // them escaped rather than as markup.
    ui::ProgramHelp help;
    help.setHelpFile(SHEAF_MANUAL_CHM);
    help.openTopic(nullptr, QStringLiteral("html/P0000012.htm"));
    ASSERT_NE(help.viewer(), nullptr);
    const QString tags = help.viewer()->browser()->toPlainText();
    for (const char* shown : { "<b>太字</b>", "<i>斜体</i>", "<code>コード</code>", "<br>", "<hr>", "</h1>",
             "<font color=\"#FF0000\">赤い文字</font>", "<images/screen.png>", "<a href=\"P0000002.htm\">はじめに</a>",
             "「<pre>」だけの行から「</pre>」だけの行まで" })
        EXPECT_TRUE(tags.contains(QString::fromUtf8(shown))) << shown;

    // Each row of the rules table must appear whole in the rendered text.
    help.openTopic(nullptr, QStringLiteral("html/P0000010.htm"));
    const QString rules = help.viewer()->browser()->toPlainText();
    for (const char* row :
        { "行頭が「注：」", "「-----」 (- が 5 個) で始まる行", "「======」 (= が 6 個以上) で始まる行",
            "行末が全角の＠ (例：操作の手順＠)", "最初のセルが全角の＠で始まる行" })
        EXPECT_TRUE(rules.contains(QString::fromUtf8(row))) << row;
}

// The menu page names the commands of the File and Search menus as the
// window shows them ("既存の .SHF ファイルを開く(O)...").
TEST_F(ManualTest, menuPageNamesTheCommandsAsTheWindowShowsThem)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    start({ q(path) });
    ui::ProgramHelp help;
    help.setHelpFile(SHEAF_MANUAL_CHM);
    help.openTopic(nullptr, QStringLiteral("html/P0000020.htm"));
    ASSERT_NE(help.viewer(), nullptr);
    const QString page = help.viewer()->browser()->toPlainText();
    int checked = 0;
    // Only visible, non-separator actions of the File and Search menus count. Their names are
    // compared without the '&' marks and without the shortcut after the tab.
    for (QAction* menuAction : window->menuBar()->actions()) {
        const QString menu = menuAction->text().remove(QLatin1Char('&'));
        if (!menu.startsWith(QString::fromUtf8("ファイル")) && !menu.startsWith(QString::fromUtf8("検索")))
            continue;
        for (QAction* a : menuAction->menu()->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const QString shown = a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
            EXPECT_TRUE(page.contains(shown)) << shown.toStdString();
            ++checked;
        }
    }
    // At least 15 names checked shows both menus were found.
    EXPECT_GE(checked, 15);
}

TEST_F(ManualTest, helpButtonsShowTheirPages)
{
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 1, "b" } });
    start({ q(path) });
    // Help opens the manual's default topic.
    trigger("actHelp");
    expectShowing(window->helpObject(), "html/P0000001.htm", "Sheaf3 ユーザーマニュアル");

    // The dialog's help button opens the search topic. The dialog then returns cancel, and the
    // viewer must still be visible.
    script->dialogs.push_back([](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("btnHelp"))->click();
        return int(ui::mrCancel);
    });
    trigger("actSearchText");
    expectShowing(window->helpObject(), "html/P0000131.htm", "検索と置換");
    EXPECT_TRUE(window->helpObject().viewer()->isVisible()) << "the viewer outlives the dialog that opened it";

    // The help maker window has its own help object and topic.
    ui::HelpMakerWindow maker;
    maker.action(QStringLiteral("actHelpHelp"))->trigger();
    expectShowing(maker.helpObject(), "html/P0000156.htm", "ヘルプメーカー Sheafhelp3");
}

// Thirteen pages put the heading or note after a table inside the table (a
// table ends only at an empty line), and three tables had rows whose empty
// cell vanished (a run of tabs is one separator), so that a description sat
// in the key column.
TEST(Manual, everyTableOfTheConvertedManualHoldsOnlyItsRows)
{
    namespace stdfs = std::filesystem;
    // Copies the manual source, deletes its generated pages, and regenerates them with sheaf html,
    // so the tables checked come from the current converter.
    TempDir dir;
    stdfs::copy(SHEAF_MANUAL_SOURCE, dir.file("manual"), stdfs::copy_options::recursive);
    for (const auto& e : stdfs::directory_iterator(dir.file("manual/html")))
        if (e.path().extension() == ".htm")
            stdfs::remove(e.path());
    // The single quotes keep a temporary folder path with spaces as one argument.
    const std::string command = "cd '" + dir.file("manual") + "' && " SHEAF_BIN " html Sheaf3.shf3 --yes > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int tables = 0;
    for (const auto& e : stdfs::directory_iterator(dir.file("manual/html"))) {
        if (e.path().extension() != ".htm")
            continue;
        const std::string page = readBytes(e.path().string());
        const std::string name = e.path().filename().string();
        // '<' is never a trail byte of Shift-JIS: every one found starts a tag.
        for (std::size_t at = page.find("<table"); at != std::string::npos; at = page.find("<table", at + 1)) {
            ++tables;
            // A table without its closing tag fails this page.
            const std::size_t end = page.find("</table>", at);
            ASSERT_NE(end, std::string::npos) << name;
            const std::string table = page.substr(at, end - at);
            // Headings, block quotes and paragraphs inside a table mean text after the table was
            // taken into it.
            for (const char* foreign : { "<h1", "<h2", "<h3", "<h4", "<h5", "<h6", "<blockquote", "<p>" })
                EXPECT_EQ(table.find(foreign), std::string::npos) << name << ": " << foreign << " inside a table";
            // The first row sets the header cell count, and each later row needs at least as many
            // th or td cells. A 3-column table whose row lost its empty cell to a run of tabs
            // shows only 2.
            std::size_t headerCells = 0;
            for (std::size_t row = table.find("<tr"); row != std::string::npos;) {
                const std::size_t next = table.find("<tr", row + 1);
                // Each row runs to the next "<tr" or to the end of the table.
                const std::string cells = table.substr(row, next == std::string::npos ? std::string::npos : next - row);
                std::size_t count = 0;
                for (const char* cell : { "<th>", "<td>" })
                    for (std::size_t c = cells.find(cell); c != std::string::npos; c = cells.find(cell, c + 1))
                        ++count;
                if (headerCells == 0)
                    headerCells = count;
                EXPECT_GE(count, headerCells)
                    << name << ": a row with fewer cells than the header: " << sjis::toUtf8(cells.substr(0, 120));
                row = next;
            }
        }
    }
    // At least 20 tables shows the pages were converted and scanned.
    EXPECT_GE(tables, 20) << "the manual's tables were converted";
}
