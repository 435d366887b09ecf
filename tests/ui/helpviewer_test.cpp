// The help viewer as a reader uses it: links inside pages, the contents
// following the topic shown, the full-text search tab, and help asked for
// from a modal dialog.
#include "core/chm/chmreader.h"
#include "core/help/helpcompiler.h"
#include "core/help/helpproject.h"
#include "core/project/projectfile.h"
#include "support/uifixture.h"
#include "ui/common/helpsearchpane.h"
#include "ui/common/htmlhelp.h"
#include "ui/common/qtext.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

using namespace sheaf;
using namespace sheaf::test;

namespace {

// Paragraphs that push what follows below the first screen.
std::string filler(int lines)
{
    // Appends one short paragraph per line, so a larger count moves later text further down the
    // page.
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "<p>…</p>";
    return text;
}

// Every test shares one help file compiled in SetUp and a 400×300 main window that owns the
// viewer.
class HelpViewerTest : public UiTest {
protected:
    ui::ProgramHelp help;
    QWidget mainWindow;

    // A help file of four Japanese pages linking to each other, compiled by the built-in compiler.
    void SetUp() override
    {
        UiTest::SetUp();
        // Depths 0, 1, 1, 0 give two top-level contents entries. The second, 検索, is the one the
        // modal test clicks.
        const std::string path = writeProject(home, "H",
            { { 0, sjis::sj("はじめに") }, { 1, sjis::sj("ツリーの編集") }, { 1, sjis::sj("ページの書き方") },
                { 0, sjis::sj("検索") } });
        // Page 1 links to another page, to an anchor in page 3, to its own end anchor, and to a
        // web and a mail address. The filler moves the targets below the first screen, so a jump
        // to them must scroll.
        const std::string pages[] = {
            std::string(
                "<h3>はじめに</h3><p>まず <a href=\"P0000002.htm\">ツリーの編集</a> を読みます。"
                "<a href=\"P0000003.htm#lists\">箇条書き</a>、<a href=\"#end\">末尾へ</a>、"
                "<a href=\"http://example.org/sheaf\">ウェブ</a>、<a href=\"mailto:help@example.org\">メール</a>。</p>")
                + filler(60) + "<p><a name=\"end\"></a>末尾の段落</p>",
            "<h3>ツリーの編集</h3><p>ツリーでページを移動します。<a href=\"P0000001.htm\">戻る</a></p>",
            std::string("<h3>ページの書き方</h3><p>ページの書式。</p>") + filler(80)
                + "<h4 id=\"lists\">箇条書き</h4><p>リスト</p>",
            "<h3>検索</h3><p>ページを<b>検索</b>します。Sheaf の検索。ページ、ページ。</p>",
        };
        // Pages are named P0000001 to P0000004 from n + 1. The whole page goes through sjis::sj,
        // which is why the meta tag declares shift_jis.
        for (int n = 0; n < 4; ++n)
            writeBytes(home.file("html/P000000" + std::to_string(n + 1) + ".htm"),
                "<html><head><meta charset=\"shift_jis\"></head><body>" + sjis::sj(pages[n]) + "</body></html>\r\n");
        project::ItemList items;
        project::ProjectReader(items, path).readAllRecords(true);
        help::fillKeywordsFromTitles(items);
        help::writeHelpProject(path, items);
        const auto compiled = help::compileHelp("", path, items);
        // On failure, the compiler's output is printed with the assertion.
        ASSERT_TRUE(compiled.ok) << compiled.output;
        help.setHelpFile(home.file("H.chm"));
        mainWindow.resize(400, 300);
        mainWindow.show();
    }

    // processEvents lets queued work of the opening finish before the viewer is returned and
    // checked.
    ui::HelpViewer* open(QWidget* owner, const QString& topic = QString())
    {
        help.openTopic(owner, topic);
        QApplication::processEvents();
        return help.viewer();
    }

    // Clicks the link whose text is `text`, as a reader does.
    static void clickLink(ui::ChmBrowser* browser, const QString& text)
    {
        // The link's text is found in the document, and the cursor is put at the middle of the
        // match, so the click lands inside the link and not on its edge.
        const QTextCursor found = browser->document()->find(text);
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor middle(browser->document());
        middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        // Scrolling before and after moving the cursor makes sure the cursor's rectangle is on
        // screen when its viewport position is read for the click.
        browser->ensureCursorVisible();
        browser->setTextCursor(middle);
        browser->ensureCursorVisible();
        const QPoint at = browser->cursorRect(middle).center();
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }

    // Returns an empty string when the contents tree has no current entry.
    static QString currentContents(ui::HelpViewer* viewer)
    {
        const QTreeWidgetItem* item = viewer->contents()->currentItem();
        return item ? item->text(0) : QString();
    }
};

} // namespace

TEST_F(HelpViewerTest, linksNavigateInsideTheHelpFileAndTheContentsFollow)
{
    ui::HelpViewer* viewer = open(&mainWindow);
    ASSERT_NE(viewer, nullptr);
    // A larger window keeps each link's line inside the viewport when it is clicked.
    viewer->resize(900, 600);
    ui::ChmBrowser* browser = viewer->browser();
    EXPECT_EQ(viewer->currentTopic(), QStringLiteral("html/P0000001.htm"));

    clickLink(browser, u8("ツリーの編集"));
    EXPECT_EQ(viewer->currentTopic(), QStringLiteral("html/P0000002.htm")) << "a relative link opens its topic";
    EXPECT_TRUE(browser->toPlainText().contains(u8("ツリーでページを移動します")));
    EXPECT_EQ(currentContents(viewer), u8("ツリーの編集")) << "the contents follow";

    clickLink(browser, u8("戻る"));
    EXPECT_EQ(viewer->currentTopic(), QStringLiteral("html/P0000001.htm"));
    EXPECT_EQ(currentContents(viewer), u8("はじめに"));

    // The page fragment stays in the source, and the scroll value proves the view moved to the
    // anchor heading.
    clickLink(browser, u8("箇条書き"));
    EXPECT_EQ(browser->source().toString(), QStringLiteral("chm:/html/P0000003.htm#lists"))
        << "a link into another page's anchor";
    EXPECT_EQ(currentContents(viewer), u8("ページの書き方"));
    EXPECT_GT(browser->verticalScrollBar()->value(), 0) << "scrolled to the anchor";

    // The history is 1, 2, 1, 3, so going back from page 3 lands on page 1.
    browser->backward();
    QApplication::processEvents();
    EXPECT_EQ(viewer->currentTopic(), QStringLiteral("html/P0000001.htm")) << "back goes through the links followed";
    EXPECT_EQ(currentContents(viewer), u8("はじめに"));
    // Reset to the top so that the following scroll check can only pass through the same-page
    // jump.
    browser->verticalScrollBar()->setValue(0);
    clickLink(browser, u8("末尾へ"));
    EXPECT_EQ(viewer->currentTopic(), QStringLiteral("html/P0000001.htm")) << "an anchor of the same page";
    EXPECT_GT(browser->verticalScrollBar()->value(), 0);

    browser->verticalScrollBar()->setValue(0);
    clickLink(browser, u8("ウェブ"));
    clickLink(browser, u8("メール"));
    // The script records what would go to the desktop's opener, and the viewer stays on page 1.
    ASSERT_EQ(script->openedUrls.size(), 2u) << "web and mail addresses go to the desktop's opener";
    EXPECT_EQ(script->openedUrls[0], QUrl(QStringLiteral("http://example.org/sheaf")));
    EXPECT_EQ(script->openedUrls[1], QUrl(QStringLiteral("mailto:help@example.org")));
    EXPECT_EQ(viewer->currentTopic(), QStringLiteral("html/P0000001.htm"));

    // A page that the file lacks is reported inside the browser and does not go to the desktop, so
    // the count stays at 2.
    browser->followLink(QUrl(QStringLiteral("P0000099.htm")));
    EXPECT_TRUE(browser->toPlainText().contains(u8("このトピックはヘルプファイルにありません")))
        << "a page the file lacks";
    EXPECT_EQ(script->openedUrls.size(), 2u);
}

TEST_F(HelpViewerTest, theSearchTabFindsJapaneseWordsAndMarksThem)
{
    ui::HelpViewer* viewer = open(&mainWindow);
    ASSERT_NE(viewer, nullptr);
    ui::HelpSearchPane* pane = viewer->searchPane();
    // Collects the result titles in list order.
    const auto results = [&] {
        QStringList titles;
        for (int i = 0; i < pane->results()->count(); ++i)
            titles << pane->results()->item(i)->text();
        return titles;
    };
    pane->words()->setText(u8("ページ"));
    QTest::keyClick(pane->words(), Qt::Key_Return);
    // Page 3 has ページ in its title. Page 4 has it three times and page 2 once, and page 1 has none,
    // so the order is 3, 4, 2.
    EXPECT_EQ(results(), (QStringList { u8("ページの書き方"), u8("検索"), u8("ツリーの編集") }))
        << "title hits first, then by count: " << results().join('|').toStdString();

    // A full-width space separates the words. Only page 2 has both ページ and ツリー; page 1 has ツリー but
    // no ページ.
    pane->words()->setText(u8("ページ　ツリー"));
    pane->search();
    EXPECT_EQ(results(), QStringList { u8("ツリーの編集") }) << "every word is required";

    pane->words()->setText(u8("SHEAF 検索"));
    pane->search();
    ASSERT_EQ(results(), QStringList { u8("検索") }) << "Latin case is ignored";
    QTest::mouseClick(pane->results()->viewport(), Qt::LeftButton, {},
        pane->results()->visualItemRect(pane->results()->item(0)).center());
    EXPECT_EQ(viewer->currentTopic(), QStringLiteral("html/P0000004.htm"));
    // The heading's 検索 stands before Sheaf on the page, yet Sheaf is marks[0], so the marks are
    // not listed in page order.
    const auto marks = viewer->browser()->extraSelections();
    ASSERT_EQ(marks.size(), 4) << "Sheaf and the three 検索 of the page are marked";
    EXPECT_EQ(marks[0].cursor.selectedText(), QStringLiteral("Sheaf"));

    // With no hits, the list holds a single placeholder row.
    pane->words()->setText(u8("存在しない語"));
    pane->search();
    EXPECT_EQ(results(), QStringList { u8("見つかりませんでした") });
}

TEST_F(HelpViewerTest, helpFromAModalDialogCanBeUsedWhileTheDialogIsOpen)
{
    QDialog dialog(&mainWindow);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QApplication::processEvents();
    // The dialog must really be the active modal widget, or the test would not prove anything
    // about help while a modal dialog is open.
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);

    ui::HelpViewer* viewer = open(&dialog, QStringLiteral("html/P0000003.htm"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->parentWidget(), &dialog) << "lent to the dialog, which does not block its own windows";
    // The viewer works while the dialog is open.
    QTreeWidget* contents = viewer->contents();
    // Top-level entry 1 is 検索, page 4.
    QTreeWidgetItem* search = contents->topLevelItem(1);
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {}, contents->visualItemRect(search).center());
    EXPECT_EQ(viewer->currentTopic(), QStringLiteral("html/P0000004.htm"));

    dialog.hide();
    QApplication::processEvents();
    // Hiding the dialog moves the viewer back to the main window as its own visible window, rather
    // than closing it.
    ASSERT_EQ(help.viewer(), viewer) << "closing the dialog does not close the help";
    EXPECT_EQ(viewer->parentWidget(), &mainWindow);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->isWindow());
}

// A damaged help file is no crash and no empty window: the reader's message,
// naming the place of the damage, is what the reader sees.
TEST_F(HelpViewerTest, aDamagedHelpFileShowsWhatIsDamaged)
{
    const std::string path = home.file("H.chm");
    const std::string whole = readBytes(path);
    std::uint64_t compressedAt = 0;
    std::uint64_t compressedLength = 0;
    {
        // The reader is scoped so that it is closed before the file is rewritten.
        const chm::ChmReader reader = chm::ChmReader::open(path);
        const chm::ChmEntry* content = reader.find("::DataSpace/Storage/MSCompressed/Content");
        ASSERT_NE(content, nullptr);
        // Section 0 starts where the header's field at 0x58 says.
        std::memcpy(&compressedAt, whole.data() + 0x58, 8);
        // The entry's offset is relative to section 0, so the section's start is added to get the
        // file position.
        compressedAt += content->offset;
        compressedLength = content->length;
    }
    // Every reset interval starts with a block type of 7, which LZX has not.
    std::string damaged = whole;
    // Every byte of the compressed content becomes 0xFF, which breaks decompression while the
    // directory stays readable.
    std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(compressedAt), compressedLength, '\xFF');
    writeBytes(path, damaged);
    ui::HelpViewer* viewer = open(&mainWindow, QStringLiteral("html/P0000002.htm"));
    ASSERT_NE(viewer, nullptr) << "the directory is whole: the viewer opens";
    EXPECT_TRUE(viewer->browser()->toPlainText().contains(u8("バイト目で壊れています")))
        << viewer->browser()->toPlainText().toStdString();
    // The contents tree shows a single entry describing the damage instead of the real tree.
    ASSERT_EQ(viewer->contents()->topLevelItemCount(), 1);
    EXPECT_TRUE(viewer->contents()->topLevelItem(0)->text(0).contains(u8("壊れています")));
    viewer->searchPane()->words()->setText(u8("ページ"));
    viewer->searchPane()->search();
    ASSERT_EQ(viewer->searchPane()->results()->count(), 1);
    EXPECT_TRUE(viewer->searchPane()->results()->item(0)->text().contains(u8("壊れています")));
    // The damage is shown inside the viewer, with no message box.
    EXPECT_TRUE(script->takeTexts().isEmpty());

    // Cut off: no viewer, and a message that says so (not where help files belong).
    ui::ProgramHelp cut;
    // Half a file loses its directory, so it cannot be opened at all.
    writeBytes(home.file("cut.chm"), whole.substr(0, whole.size() / 2));
    cut.setHelpFile(home.file("cut.chm"));
    cut.openTopic(&mainWindow, QString());
    EXPECT_EQ(cut.viewer(), nullptr);
    const QString message = script->takeTexts().join('|');
    EXPECT_TRUE(message.contains(u8("途中で切れています"))) << message.toStdString();
    EXPECT_FALSE(message.contains(u8("共有データフォルダ"))) << message.toStdString();
}

TEST_F(UiTest, theFileMenuWritesWebHelpBesideTheProject)
{
    const std::string path = writeProject(home, "W", { { 0, sjis::sj("はじめに") }, { 1, sjis::sj("設定") } });
    start({ q(path) });
    // The Yes answers the question about converting without the HTML settings file.
    script->answers.push_back(ui::Yes); // convert without the HTML settings file
    trigger("actFileHtml");
    // The conversion's messages are discarded so that the texts checked next come from the web
    // help step alone.
    script->takeTexts();
    script->answers.push_back(ui::Yes); // open it in the browser
    trigger("actFileWeb");
    const QStringList texts = script->takeTexts();
    ASSERT_FALSE(texts.isEmpty());
    // The last message names the index.html that was written in the web folder beside the project.
    EXPECT_TRUE(texts.back().startsWith(u8("ウェブヘルプを作成しました。\n") + q(home.file("web/index.html"))))
        << texts.join('|').toStdString();
    EXPECT_TRUE(std::filesystem::exists(home.file("web/html/P0000002.htm")));
    // The contents script lists 設定 at depth 1 with the second item's page.
    EXPECT_NE(readBytes(home.file("web/toc.js")).find("[1,\"設定\",\"P0000002.htm\"]"), std::string::npos);
    ASSERT_EQ(script->openedUrls.size(), 1u);
    // The browser is asked to open the local file URL of the index.
    EXPECT_EQ(script->openedUrls[0], QUrl::fromLocalFile(q(home.file("web/index.html"))));
}
