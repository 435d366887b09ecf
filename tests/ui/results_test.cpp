// What the main window tells after it acted: the pages a replace rewrote,
// the counts of a conversion, where a PDF went, the page a preview link
// leads to, the match a search hit opens at, marks of deleted items and what
// a delete takes with it.
#include "support/searchanswers.h"
#include "support/uifixture.h"
#include "ui/common/statuspanels.h"
#include "ui/print/printsetupdialog.h"
#include "ui/search/htmlsearchdialog.h"
#include "ui/search/searchdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTextBrowser>
#include <QToolButton>

#include <filesystem>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

QStringList lines(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class ResultsTest : public UiTest {
protected:
    QListWidget* results() const { return widget<QListWidget>("lstSearch"); }
    QString summary() const
    {
        const auto* label = widget<QLabel>("lblSearchSummary");
        return label ? label->text() : QString();
    }
    QString statusNote() const { return widget<ui::StatusPanel>("StatusPanel0")->text(); }
    QString treeText(std::size_t index) const
    {
        return tree()->model()->data(static_cast<ui::OutlineModel*>(tree()->model())->indexOf(node(index))).toString();
    }
};

// Four items: beta sits at depth 1 under alpha. Result rows carry the zero-based outline index
// while the page files here are numbered from 1, so delta at index 3 is P0000004.txt and is listed
// as "(0003) delta".
TEST_F(ResultsTest, aReplaceListsThePagesItRewroteWithTheirCountAndNewTitles)
{
    const std::string path
        = writeProject(home, "P", { { 0, "alpha" }, { 1, "old beta" }, { 0, "gamma" }, { 0, "delta" } });
    // Gives delta an "old" below its title line only, so the replace rewrites its body and its
    // title stays "delta".
    writeBytes(home.file("P/P0000004.txt"), "delta\r\nan old line\r\n");
    start({ q(path) });
    // A search first, whose hits must not stay listed as the replace's.
    script->dialogs.push_back(runSearch(false, 2, QStringLiteral("gamma")));
    trigger("actSearchText");
    ASSERT_EQ(lines(results()), QStringList { QStringLiteral("(0002) gamma") });

    // The page on screen holds typing not yet saved: it is kept and replaced too.
    textEditor()->setText(QStringLiteral("alpha\r\ntyped old words\r\n"));
    // The same dialog run in replace mode, with the same second argument as the search above.
    script->dialogs.push_back(runSearch(true, 2, QStringLiteral("old"), QStringLiteral("new")));
    trigger("actSearchText");

    // Alpha is listed although its stored file has no "old": the unsaved typing in the editor is
    // searched and rewritten. Gamma is left out because neither its title nor its body holds
    // "old".
    EXPECT_EQ(lines(results()),
        (QStringList {
            QStringLiteral("(0000) alpha"), QStringLiteral("(0001) new beta"), QStringLiteral("(0003) delta") }));
    EXPECT_TRUE(summary().contains(u8("「old」を「new」に置換したページ: 3"))) << summary().toStdString();
    // A replace switches to the same list tab that a search with hits switches to.
    EXPECT_EQ(widget<QTabWidget>("PageControl1")->currentIndex(), 1);
    // Both the stored title and the label the tree model shows must already carry the new first
    // line.
    EXPECT_EQ(title(1), "new beta") << "the rewritten page's title is taken at once";
    EXPECT_EQ(treeText(1), QStringLiteral("new beta"));
    EXPECT_EQ(textEditor()->text(), QStringLiteral("alpha\r\ntyped new words\r\n"));
    // The replace wrote the editor's text to P0000001.txt, so the editor no longer counts as
    // modified, and the file holds the typed line with the word replaced.
    EXPECT_FALSE(textEditor()->isModified());
    EXPECT_EQ(readBytes(home.file("P/P0000001.txt")), "alpha\r\ntyped new words\r\n");
    EXPECT_EQ(readBytes(home.file("P/P0000004.txt")), "delta\r\nan new line\r\n");

    // Leaving the page writes nothing over the replaced file, and asks nothing.
    window->selectNode(node(2));
    // No message and no question was shown while leaving the page.
    EXPECT_TRUE(script->takeTexts().isEmpty());
    EXPECT_EQ(readBytes(home.file("P/P0000001.txt")), "alpha\r\ntyped new words\r\n");

    // Nothing to replace: the list says so instead of keeping the last one.
    script->dialogs.push_back(runSearch(true, 2, QStringLiteral("nowhere"), QStringLiteral("x")));
    trigger("actSearchText");
    // Zero hits empty the list rather than leaving the three rows of the previous replace.
    EXPECT_EQ(results()->count(), 0);
    EXPECT_TRUE(summary().contains(u8("置換したページ: 0"))) << summary().toStdString();
}

TEST_F(ResultsTest, anHtmlReplaceListsThePageWhoseHtmlItRewrote)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" }, { 0, "beta" } });
    start({ q(path) });
    window->selectNode(node(1));
    pages()->setCurrentIndex(1); // converts the page into its HTML file
    // Only the shown item was converted, so only beta's HTML file exists to be searched.
    ASSERT_TRUE(stdfs::exists(home.file("html/P0000002.htm")));
    // Fills the search and replace boxes and presses the dialog's do button directly, then returns
    // the dialog's result as if the user had closed it.
    script->dialogs.push_back([](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("cmbSearch"))->setEditText(QStringLiteral("body of"));
        d.findChild<QComboBox*>(QStringLiteral("cmbReplace"))->setEditText(QStringLiteral("text of"));
        static_cast<ui::HtmlSearchDialog&>(d).btnDoClick();
        return d.result();
    });
    trigger("actSearchText");
    // Only beta is listed, because its HTML holds "body of beta" from the page it was converted
    // from.
    EXPECT_EQ(lines(results()), QStringList { QStringLiteral("(0001) beta") });
    EXPECT_TRUE(summary().contains(u8("置換したページ: 1"))) << summary().toStdString();
    // The HTML editor is reloaded with the rewritten file.
    EXPECT_TRUE(htmlEditor()->text().contains(QStringLiteral("text of beta")));
}

TEST_F(ResultsTest, aSearchHitOpensItsPageAtTheFirstMatchMarked)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" }, { 0, "beta" } });
    // The page is stored in Shift JIS with Japanese text before the matches on its third line, and
    // "Needle" comes before "needle" there.
    writeBytes(home.file("P/P0000002.txt"), sjis::sj("beta\r\nfirst line\r\n日本語の Needle and needle\r\n"));
    start({ q(path) });
    // Searching for "NEEDLE" in upper case finds the page, so the match ignores letter case.
    script->dialogs.push_back(runSearch(false, 2, QStringLiteral("NEEDLE")));
    trigger("actSearchText");
    ASSERT_EQ(results()->count(), 1);
    EXPECT_TRUE(summary().contains(u8("「NEEDLE」を含むページ: 1"))) << summary().toStdString();
    // Emits the list's click signal directly, with no mouse event.
    results()->itemClicked(results()->item(0));
    ASSERT_EQ(window->selectedNode(), node(1));
    EXPECT_EQ(textEditor()->selectedText(), QStringLiteral("Needle")) << "the first match, found without case";
    // Row 2 is the page's third line, counted from zero.
    EXPECT_EQ(textEditor()->caretRow(), 2);

    // The same hit again, with the page already shown, marks it again.
    textEditor()->setCursorPosition(0, 0);
    results()->itemClicked(results()->item(0));
    EXPECT_EQ(textEditor()->selectedText(), QStringLiteral("Needle"));
}

TEST_F(ResultsTest, convertingAllPagesEndsWithItsCounts)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" }, { 0, "beta" }, { 0, "gamma" }, { 0, "delta" } });
    start({ q(path) });
    window->selectNode(node(1));
    // Marks beta with tag 1 from the popup menu, and the expected note counts it apart from the
    // converted pages.
    trigger("actPop1Tag1");
    // Removing gamma's page file leaves one item with no file, which is the third count.
    stdfs::remove(home.file("P/P0000003.txt"));
    script->answers = { ui::Yes, ui::Ignore }; // go on without settings; ignore the missing page
    trigger("actFileHtml");
    // Four items give two converted (alpha, delta), one skipped for its tag (beta) and one with no
    // file (gamma).
    EXPECT_EQ(statusNote(), u8("HTML 化: 変換 2、タグ１で省略 1、ファイルなし 1"));
}

TEST_F(ResultsTest, webHelpBeforeAnyConversionSaysToConvertFirst)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" } });
    start({ q(path) });
    // Drops the messages from startup, so only what the web action says is counted.
    script->takeTexts();
    trigger("actFileWeb");
    const QStringList said = script->takeTexts();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(u8("1 番目のファイルに対応する HTML ファイルがありません。")))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(u8("[すべてのファイルを HTML 化]"))) << said[0].toStdString();
}

TEST_F(ResultsTest, printingToAPdfSaysWhereTheFileWent)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" } });
    start({ q(path) });
    // The scripted print sends its output to this PDF path.
    script->printToPdf.push_back(q(home.file("out.pdf")));
    script->dialogs.push_back([](QDialog& d) {
        auto& dialog = static_cast<ui::PrintSetupDialog&>(d);
        // Opens the printer setup first, then presses print.
        dialog.btnPrtSetupClick();
        dialog.btnPrintClick();
        return d.result();
    });
    trigger("actFilePrint");
    ASSERT_TRUE(stdfs::exists(home.file("out.pdf")));
    EXPECT_EQ(statusNote(), u8("PDF ファイルに印刷しました: ") + q(home.file("out.pdf")));
}

TEST_F(ResultsTest, aLinkFollowedInThePreviewSelectsItsItem)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" }, { 0, "beta" }, { 0, "gamma" } });
    // Alpha's page holds two links: one to gamma's HTML file and one to a file that no item owns.
    writeBytes(home.file("P/P0000001.txt"),
        "alpha\r\n<a href=\"P0000003.htm\">to gamma</a>\r\n<a href=\"P0000009.htm\">nowhere</a>\r\n");
    start({ q(path) });
    // A single Yes answers the conversion's first question; no page is missing, so no second
    // answer is needed.
    script->answers = { ui::Yes };
    trigger("actFileHtml");
    pages()->setCurrentIndex(2);
    auto* preview = widget<QTextBrowser>("wbPreview");
    // The preview shows the selected item's HTML, which is alpha's file.
    ASSERT_TRUE(preview->source().toLocalFile().endsWith(QStringLiteral("P0000001.htm")));

    // Emitting the signal stands for a click on the link without rendering it.
    emit preview->anchorClicked(QUrl(QStringLiteral("P0000003.htm")));
    EXPECT_EQ(window->selectedNode(), node(2)) << "the tree follows the link";
    EXPECT_EQ(pages()->currentIndex(), 2) << "the preview stays in front";
    EXPECT_TRUE(preview->source().toLocalFile().endsWith(QStringLiteral("P0000003.htm")));
    EXPECT_TRUE(preview->toPlainText().contains(QStringLiteral("gamma")));
    pages()->setCurrentIndex(0);
    // After the link is followed, the text tab holds gamma's page and not alpha's.
    EXPECT_TRUE(textEditor()->text().startsWith(QStringLiteral("gamma"))) << "the text tab edits the page read";

    // A link to a page that is not there says so and leaves everything as it was.
    window->selectNode(node(0));
    pages()->setCurrentIndex(2);
    // No item has the serial 9, so no item matches this file name.
    emit preview->anchorClicked(QUrl(QStringLiteral("P0000009.htm")));
    EXPECT_EQ(window->selectedNode(), node(0));
    EXPECT_TRUE(preview->source().toLocalFile().endsWith(QStringLiteral("P0000001.htm")));
    EXPECT_TRUE(statusNote().startsWith(u8("リンク先のページがありません: "))) << statusNote().toStdString();
    EXPECT_TRUE(statusNote().endsWith(QStringLiteral("P0000009.htm")));
    // A failed link inside the project is not handed to the desktop either.
    EXPECT_TRUE(script->openedUrls.empty());

    // An address outside goes to the desktop's browser.
    emit preview->anchorClicked(QUrl(QStringLiteral("https://example.org/")));
    ASSERT_EQ(script->openedUrls.size(), 1u);
    // An outside link leaves the tree selection unchanged.
    EXPECT_EQ(window->selectedNode(), node(0));
}

TEST_F(ResultsTest, deletingAskByNameAndCountAndClearsTheMarksThatGo)
{
    // Branch (index 1) has leaf one, leaf two (under leaf one) and leaf three below it, which
    // makes three descendants. Deleting it with them leaves 6 - 4 = 2 items.
    const std::string path = writeProject(home, "P",
        { { 0, "alpha" }, { 0, "branch" }, { 1, "leaf one" }, { 2, "leaf two" }, { 1, "leaf three" }, { 0, "omega" } });
    start({ q(path) });
    window->selectNode(node(3));
    // Mark 1 goes on leaf two, which is inside the branch, and mark 2 goes on omega, which stays.
    trigger("mnuPop1Mark1");
    window->selectNode(node(5));
    trigger("mnuPop1Mark2");
    auto* mark1 = widget<QToolButton>("tbMark1");
    auto* mark2 = widget<QToolButton>("tbMark2");
    ASSERT_TRUE(mark1->isEnabled());

    window->selectNode(node(1));
    script->takeTexts();
    // Cancel answers the question, and the outline must still hold all six items.
    script->answers = { ui::Cancel };
    trigger("actEditDelete");
    QStringList said = script->takeTexts();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(u8("「branch」"))) << said[0].toStdString();
    // The question counts leaf one, leaf two and leaf three.
    EXPECT_TRUE(said[0].contains(u8("下位の項目 3 個も一緒に削除されます"))) << said[0].toStdString();
    EXPECT_EQ(window->project().outline.size(), 6u);

    script->answers = { ui::Ok };
    trigger("actEditDelete");
    ASSERT_EQ(window->project().outline.size(), 2u);
    EXPECT_FALSE(mark1->isEnabled()) << "the marked item went with its branch";
    // The tool button's tooltip returns to its default text once its item is gone.
    EXPECT_EQ(mark1->toolTip(), u8("マーク１にジャンプ"));
    EXPECT_FALSE(window->action(QStringLiteral("mnuPop1Mark1"))->isChecked());
    // Mark 1 lives in slot 0, and its serial is reset to 0.
    EXPECT_EQ(window->session().mark(0).serial, 0);
    EXPECT_TRUE(mark2->isEnabled()) << "a mark of an item that stays is kept";

    // A leaf's question names it alone.
    script->takeTexts();
    // Alpha has no children, so its question carries no descendant count.
    window->selectNode(node(0));
    script->answers = { ui::Cancel };
    trigger("actEditDelete");
    said = script->takeTexts();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(u8("「alpha」")));
    EXPECT_FALSE(said[0].contains(u8("下位の項目")));
}
