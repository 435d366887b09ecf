// The search dialogs of the main window, driven through the scripted interaction.
#include "core/settings/inifile.h"
#include "support/searchanswers.h"
#include "support/uifixture.h"
#include "ui/search/htmlsearchdialog.h"
#include "ui/search/searchdialog.h"
#include "ui/search/treesearchdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <filesystem>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

// Builds a scripted answer for the tree search dialog: it fills the search box, presses search and
// returns the dialog's resulting code. The text is captured by value, so the lambda outlives the
// argument.
std::function<int(QDialog&)> runTreeSearch(const QString& text)
{
    return [=](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("cmbSearch"))->setEditText(text);
        static_cast<ui::TreeSearchDialog&>(d).btnSearchClick();
        return d.result();
    };
}

} // namespace

TEST_F(UiTest, textSearchFillsTheResultListAndAClickSelects)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" }, { 1, "beta" }, { 0, "gamma" }, { 0, "delta" } });
    // Beta holds "ME" and delta holds "me", so both pages match the lower-case search. Their rows
    // read 0001 and 0003 while their files are numbered 2 and 4.
    writeBytes(home.file("P/P0000002.txt"), "beta\r\nfind ME here\r\n");
    writeBytes(home.file("P/P0000004.txt"), "delta\r\nme too\r\n");
    start({ q(path) });
    // Before searching, the check confirms search mode and that every label with a "(&" mnemonic
    // has a buddy to take the key.
    script->dialogs.push_back([&](QDialog& d) {
        EXPECT_FALSE(d.findChild<QComboBox*>(QStringLiteral("cmbReplace"))->isEnabled()) << "search mode";
        EXPECT_FALSE(d.findChild<QRadioButton*>(QStringLiteral("rgRange0"))->isEnabled());
        EXPECT_TRUE(d.findChild<QRadioButton*>(QStringLiteral("rgRange1"))->isChecked());
        for (const QLabel* label : d.findChildren<QLabel*>())
            if (label->text().contains(QStringLiteral("(&")))
                EXPECT_NE(label->buddy(), nullptr) << "a working mnemonic: " << label->text().toStdString();
        return runSearch(false, 2, QStringLiteral("me"))(d);
    });
    trigger("actSearchText");
    auto* results = widget<QListWidget>("lstSearch");
    ASSERT_EQ(results->count(), 2);
    EXPECT_EQ(results->item(0)->text(), QStringLiteral("(0001) beta"));
    EXPECT_EQ(results->item(1)->text(), QStringLiteral("(0003) delta"));
    // Hits switch to the list tab, and the window's own search box takes the text.
    EXPECT_EQ(widget<QTabWidget>("PageControl1")->currentIndex(), 1);
    EXPECT_EQ(widget<QComboBox>("cmbSearch")->currentText(), QStringLiteral("me"));
    results->itemClicked(results->item(1));
    EXPECT_EQ(window->selectedNode(), node(3));

    // Nothing found: an empty list, no message, the tree tab stays.
    widget<QTabWidget>("PageControl1")->setCurrentIndex(0);
    script->dialogs.push_back(runSearch(false, 2, QStringLiteral("nowhere")));
    trigger("actSearchText");
    EXPECT_EQ(results->count(), 0);
    EXPECT_EQ(widget<QTabWidget>("PageControl1")->currentIndex(), 0);
    EXPECT_TRUE(script->takeTexts().isEmpty());

    // The history: a text already there (in another case) keeps its place; the first 20 are stored.
    for (int i = 0; i < 22; ++i) {
        script->dialogs.push_back(runSearch(false, 2, QStringLiteral("word%1").arg(i)));
        trigger("actSearchText");
    }
    // WORD3 differs from word3 only in case, so the entry keeps its stored case and its place.
    // Newest first, word21 is at 0 and word3 at 21 - 3 = 18. Older entries, word0 and word1 among
    // them, drop off.
    script->dialogs.push_back(runSearch(false, 2, QStringLiteral("WORD3")));
    trigger("actSearchText");
    const settings::IniFile ini(home.file("settings/Sheaf3.ini"));
    const auto stored = ini.readSectionValues("SearchTextSearch");
    ASSERT_EQ(stored.size(), 20u);
    EXPECT_EQ(stored[0].second, "word21");
    EXPECT_EQ(stored[18].second, "word3") << "kept its place and its case";

    // A page that cannot be read is reported, not taken for "not found".
    stdfs::remove(home.file("P/P0000003.txt"));
    stdfs::create_directories(home.file("P/P0000003.txt"));
    script->dialogs.push_back(runSearch(false, 2, QStringLiteral("me")));
    trigger("actSearchText");
    // The two hits are still listed. The single message gives 2, gamma's zero-based index, which
    // is also how rows number items.
    EXPECT_EQ(results->count(), 2);
    EXPECT_EQ(script->takeTexts(),
        QStringList { u8("1 個のページファイルを開けなかったため、検索していません（番号 2 ほか）") });
}

TEST_F(UiTest, replaceRewritesThePagesAndReloadsTheShownOne)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" }, { 0, "beta" } });
    start({ q(path) });
    script->dialogs.push_back(runSearch(true, 2, QStringLiteral("body"), QStringLiteral("BODY")));
    trigger("actSearchText");
    // Each page's "body" line is rewritten, and its title line is left alone.
    EXPECT_EQ(readBytes(home.file("P/P0000001.txt")), "alpha\r\nBODY of alpha\r\n");
    EXPECT_EQ(readBytes(home.file("P/P0000002.txt")), "beta\r\nBODY of beta\r\n");
    EXPECT_EQ(textEditor()->text(), QStringLiteral("alpha\r\nBODY of alpha\r\n")) << "reloaded";
    EXPECT_FALSE(textEditor()->isModified());
}

TEST_F(UiTest, htmlReplaceReloadsTheHtmlAndTurnsTag1On)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" } });
    start({ q(path) });
    pages()->setCurrentIndex(1); // converts and writes the HTML file
    // Converting alone leaves tag 1 off.
    ASSERT_EQ(node(0)->data->bTag1, 0);
    script->dialogs.push_back([](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("cmbSearch"))->setEditText(QStringLiteral("<H3>"));
        d.findChild<QComboBox*>(QStringLiteral("cmbReplace"))->setEditText(QStringLiteral("<h2>"));
        static_cast<ui::HtmlSearchDialog&>(d).btnDoClick();
        return d.result();
    });
    trigger("actSearchText");
    // "<H3>" is not in the file in that case: exact-case test first, nothing changes.
    EXPECT_EQ(readBytes(home.file("html/P0000001.htm")).find("<h2>"), std::string::npos);
    EXPECT_EQ(node(0)->data->bTag1, 1) << "tag 1 is switched on after the dialog's OK";

    script->dialogs.push_back([](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("cmbSearch"))->setEditText(QStringLiteral("<h3>"));
        d.findChild<QComboBox*>(QStringLiteral("cmbReplace"))->setEditText(QStringLiteral("<h2>"));
        static_cast<ui::HtmlSearchDialog&>(d).btnDoClick();
        return d.result();
    });
    trigger("actSearchText");
    // Only the opening tag matched "<h3>", so the closing "</h3>" stays as it was.
    EXPECT_NE(readBytes(home.file("html/P0000001.htm")).find("<h2>alpha</h3>"), std::string::npos);
    EXPECT_TRUE(htmlEditor()->text().contains(QStringLiteral("<h2>alpha</h3>"))) << "the editor shows the file";
    const settings::IniFile ini(home.file("settings/Sheaf3.ini"));
    const auto searches = ini.readSectionValues("SearchHtmlSearch");
    const auto replaces = ini.readSectionValues("SearchHtmlReplace");
    // "<h3>" differs from the stored "<H3>" only in case, so the history keeps one entry in its
    // first case.
    ASSERT_EQ(searches.size(), 1u) << "the same text in another case keeps its place";
    EXPECT_EQ(searches[0].second, "<H3>");
    ASSERT_EQ(replaces.size(), 1u);
    EXPECT_EQ(replaces[0].second, "<h2>");
}

TEST_F(UiTest, treeSearchAndF3WalkTheMatchesThenRestart)
{
    const std::string path
        = writeProject(home, "P", { { 0, "one" }, { 0, "xABCx" }, { 0, "two" }, { 0, "abc end" }, { 0, "three" } });
    start({ q(path) });
    trigger("actSearchNext");
    EXPECT_EQ(window->selectedNode(), node(0)) << "F3 before any tree search does nothing";

    script->dialogs.push_back(runTreeSearch(QStringLiteral("abc")));
    trigger("actSearchTree");
    EXPECT_EQ(window->selectedNode(), node(1));
    trigger("actSearchNext");
    EXPECT_EQ(window->selectedNode(), node(3));
    // Past the last match a message ends the walk, and the next F3 starts over from the top.
    trigger("actSearchNext");
    EXPECT_EQ(script->takeTexts(), QStringList { u8("「abc」\nの検索を終了しました") });
    trigger("actSearchNext");
    EXPECT_EQ(window->selectedNode(), node(1)) << "starts again at the first item";

    // A cancelled dialog switches F3 off.
    trigger("actSearchTree");
    window->selectNode(node(0));
    trigger("actSearchNext");
    EXPECT_EQ(window->selectedNode(), node(0));

    // The history: the same text in other letter case goes to the top with its new case; 20 at most.
    for (int i = 0; i < 22; ++i) {
        script->dialogs.push_back(runTreeSearch(QStringLiteral("t%1").arg(i)));
        trigger("actSearchTree");
        script->takeTexts();
    }
    // T5 differs from t5 only in case: it moves to the top and takes the new case.
    script->dialogs.push_back(runTreeSearch(QStringLiteral("T5")));
    trigger("actSearchTree");
    const auto stored = settings::IniFile(home.file("settings/Sheaf3.ini")).readSectionValues("SearchTree");
    ASSERT_EQ(stored.size(), 20u);
    EXPECT_EQ(stored[0].second, "T5");
    EXPECT_EQ(stored[1].second, "one") << "the word at the caret was put at the top of the list";
    EXPECT_EQ(stored[2].second, "t21");
}

TEST_F(UiTest, theCaretWordPrefillsTheTreeSearch)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" } });
    start({ q(path) });
    textEditor()->setText(QStringLiteral("some keyword here"));
    // Column 7 falls inside "keyword", which spans columns 5 to 11 of the line.
    textEditor()->setCursorPosition(0, 7);
    script->dialogs.push_back([](QDialog& d) {
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("cmbSearch"))->currentText(), QStringLiteral("keyword"));
        // Cancelling runs no search, so only the prefilled text is checked.
        return int(ui::mrCancel);
    });
    trigger("actSearchTree");
}

TEST_F(UiTest, pageSearchBoxMovesItsTextToTheTop)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" } });
    start({ q(path) });
    auto* box = widget<QComboBox>("cmbSearch");
    box->addItems({ QStringLiteral("first"), QStringLiteral("Second") });
    // "second" matches the listed "Second" except for case. Return moves it to the top in the
    // typed case, and no duplicate is added, so the box still holds 2 items.
    box->setEditText(QStringLiteral("second"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(window->action("actToolbarSearch")->isChecked());
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("second"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("first"));
}

TEST_F(UiTest, historyBoxesKeepWhatWasTypedLetterForLetter)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" } });
    start({ q(path) });
    // Seeds each history with an upper-case entry that a case-blind completion would put in place
    // of lower-case typing.
    settings::IniFile ini(home.file("settings/Sheaf3.ini"));
    for (const char* section : { "SearchTextSearch", "SearchHtmlSearch", "SearchTree" })
        ini.writeString(section, "0", "<BR>");
    for (const char* section : { "SearchTextReplace", "SearchHtmlReplace" })
        ini.writeString(section, "0", "<P class=x>");
    // Types into each box as a user would, leaves it with Tab, and answers what it then holds.
    QStringList typed;
    // The dialog is shown and activated so key events have a focused window. The combo is enabled
    // because the replace box starts disabled in search mode, and it is cleared so typing starts
    // from empty.
    const auto typeInto = [&](QDialog& d, const char* box, const QString& text) {
        d.show();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        auto* combo = d.findChild<QComboBox*>(QString::fromLatin1(box));
        combo->setEnabled(true);
        combo->setEditText(QString());
        combo->setFocus();
        QTest::keyClicks(combo->lineEdit(), text);
        // Leaving the box is where a case-blind completion takes the listed text.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_NE(QApplication::focusWidget(), combo->lineEdit()) << "Tab left the box";
        // Records what the box holds after Tab moved focus out of it.
        typed << combo->currentText();
    };
    script->dialogs.push_back([&](QDialog& d) {
        typeInto(d, "cmbSearch", QStringLiteral("<br>"));
        typeInto(d, "cmbReplace", QStringLiteral("<p"));
        // Rejecting closes the dialog without searching.
        return int(QDialog::Rejected);
    });
    trigger("actSearchText");
    // On the HTML tab, the same action opens the HTML search dialog.
    pages()->setCurrentIndex(1);
    script->dialogs.push_back([&](QDialog& d) {
        typeInto(d, "cmbSearch", QStringLiteral("<br>"));
        typeInto(d, "cmbReplace", QStringLiteral("<p"));
        return int(QDialog::Rejected);
    });
    trigger("actSearchText");
    script->dialogs.push_back([&](QDialog& d) {
        typeInto(d, "cmbSearch", QStringLiteral("<br"));
        return int(QDialog::Rejected);
    });
    trigger("actSearchTree");
    // Every box keeps exactly what was typed: "<br>" does not become "<BR>", and "<p" does not
    // become "<P class=x>".
    EXPECT_EQ(typed, (QStringList { "<br>", "<p", "<br>", "<p", "<br" }));

    // A completion in the same letter case is still offered.
    typed.clear();
    pages()->setCurrentIndex(0);
    script->dialogs.push_back([&](QDialog& d) {
        // "<B" begins "<BR>" in the same case, so the listed text is filled in.
        typeInto(d, "cmbSearch", QStringLiteral("<B"));
        return int(QDialog::Rejected);
    });
    trigger("actSearchText");
    EXPECT_EQ(typed, QStringList { "<BR>" });
}
