// Printing the current page: through the real print path into a PDF file,
// read back with pdftotext.
#include "core/settings/inifile.h"
#include "support/uifixture.h"
#include "ui/common/fonts.h"
#include "ui/print/printsetupdialog.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPageLayout>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

// Runs pdftotext on the PDF, writes the text beside it with .txt added, and returns that text with
// every blank removed. If the command fails the result is empty, so every find in the callers
// fails.
std::string pdfText(const std::string& pdf)
{
    const std::string txt = pdf + ".txt";
    const std::string command = "pdftotext -enc UTF-8 '" + pdf + "' '" + txt + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    // The footer's blanks do not survive the text extraction: compare without them.
    std::string text;
    for (char c : readBytes(txt))
        if (c != ' ')
            text += c;
    return text;
}

} // namespace

TEST_F(UiTest, aPageIsPrintedAsLastSavedWithItsPageNumbers)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" } });
    // Japanese lines come first, then 120 lines of 150 w's that wrap, so the print runs onto a
    // second sheet. The unsaved editor text must not appear.
    std::string page = sjis::sj("印刷の見出し\r\n日本語の本文です。\r\n");
    for (int i = 0; i < 120; ++i)
        page += "line " + std::to_string(i) + " " + std::string(150, 'w') + "\r\n"; // long lines wrap
    writeBytes(home.file("P/P0000001.txt"), page);
    // The left margin of 20 is stored before start; the dialog must show it, and the printer's
    // layout must hold it in millimetres after both clicks.
    settings::IniFile(home.file("settings/Sheaf3.ini")).writeInteger("Printer", "MarginLeft", 20);
    start({ q(path) });
    textEditor()->setText(QStringLiteral("not saved\r\n"));

    // printToPdf queues the PDF file the print goes to.
    script->printToPdf.push_back(q(home.file("out.pdf")));
    script->dialogs.push_back([](QDialog& d) {
        auto& dialog = static_cast<ui::PrintSetupDialog&>(d);
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtMarginLeft"))->text(), QStringLiteral("20"));
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtFontName"))->text(), u8("ＭＳ ゴシック"));
        dialog.btnPrtSetupClick();
        dialog.btnPrintClick();
        EXPECT_EQ(dialog.printer().pageLayout().margins(QPageLayout::Millimeter).left(), 20);
        return d.result();
    });
    trigger("actFilePrint");
    const std::string text = pdfText(home.file("out.pdf"));
    EXPECT_NE(text.find("印刷の見出し"), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("日本語の本文です。"), std::string::npos);
    EXPECT_EQ(text.find("not saved"), std::string::npos) << "the page as last saved";
    // With blanks stripped by pdfText, the footers read -1- and -2-, and the last long line starts
    // with line119.
    EXPECT_NE(text.find("-1-"), std::string::npos) << text.substr(text.size() > 400 ? text.size() - 400 : 0);
    EXPECT_NE(text.find("-2-"), std::string::npos) << "long pages go on to more pages";
    EXPECT_NE(text.find("line119"), std::string::npos);

    script->printToPdf.push_back(q(home.file("plain.pdf")));
    script->dialogs.push_back([](QDialog& d) {
        auto& dialog = static_cast<ui::PrintSetupDialog&>(d);
        // With chkFooter unchecked the page numbers are left out, so -1- must be absent.
        d.findChild<QCheckBox*>(QStringLiteral("chkFooter"))->setChecked(false);
        dialog.btnPrtSetupClick();
        dialog.btnPrintClick();
        return d.result();
    });
    trigger("actFilePrint");
    EXPECT_EQ(pdfText(home.file("plain.pdf")).find("-1-"), std::string::npos) << "no footer when unchecked";
}

TEST_F(UiTest, marginsMustBeDigitsAndAreOfferedAgain)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" } });
    start({ q(path) });
    // Letters in a margin field give one message and keep the dialog open (result 0). A rejected
    // dialog still stores the corrected 25, read back after the window closes, and the ini file
    // keeps FontName with its two leading blanks.
    script->dialogs.push_back([&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("edtMarginTop"))->setText(QStringLiteral("abc"));
        static_cast<ui::PrintSetupDialog&>(d).btnPrintClick();
        EXPECT_EQ(script->takeTexts(), QStringList { u8("マージンに数字以外の文字が含まれています") });
        EXPECT_EQ(d.result(), 0) << "the dialog stays open";
        d.findChild<QLineEdit*>(QStringLiteral("edtMarginTop"))->setText(QStringLiteral("25"));
        d.reject(); // closing writes the settings
        return int(QDialog::Rejected);
    });
    trigger("actFilePrint");
    window->close();
    EXPECT_EQ(settings::IniFile(home.file("settings/Sheaf3.ini")).readInteger("Printer", "MarginTop", 0), 25);
    EXPECT_NE(readBytes(home.file("settings/Sheaf3.ini")).find("  FontName="), std::string::npos)
        << "the key with its two blanks";
}

// The page printed in the editor widget's own font (Sans Serif 9 pt), not in
// the font the dialog shows: ASCII came out proportional and tab-separated
// columns no longer lined up.
TEST_F(UiTest, thePageIsPrintedInTheFontTheDialogShows)
{
    const std::string path = writeProject(home, "P", { { 0, "alpha" } });
    // Four i's and four M's followed by a tab line up only in a Latin face of fixed width.
    writeBytes(home.file("P/P0000001.txt"), "iiii\tx\r\nMMMM\tx\r\n" + sjis::sj("表の列") + "\tx\r\n");
    start({ q(path) });
    script->printToPdf.push_back(q(home.file("font.pdf")));
    std::optional<QFont> font;
    script->dialogs.push_back([&](QDialog& d) {
        auto& dialog = static_cast<ui::PrintSetupDialog&>(d);
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtFontName"))->text(), u8("ＭＳ ゴシック"));
        // The dialog's font is captured first; a size of x is refused with one message, then size
        // 10 is printed.
        font = dialog.printFont();
        d.findChild<QLineEdit*>(QStringLiteral("edtFontSize"))->setText(QStringLiteral("x"));
        dialog.btnPrintClick();
        EXPECT_EQ(script->takeTexts(), QStringList { u8("フォントサイズに数字以外の文字が含まれています") });
        d.findChild<QLineEdit*>(QStringLiteral("edtFontSize"))->setText(QStringLiteral("10"));
        dialog.btnPrtSetupClick();
        dialog.btnPrintClick();
        return d.result();
    });
    trigger("actFilePrint");
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->family(), ui::installedFamily(u8("ＭＳ ゴシック")));
    EXPECT_EQ(font->pointSize(), 10);
    const QFontMetricsF metrics(*font);
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("MMMM")))
        << "Latin letters of one width: the columns line up";
    // Only the Japanese font is embedded: no proportional Latin font took the ASCII.
    const std::string list = home.file("fonts.txt");
    // pdffonts prints two header lines and one line for each font, so three newlines means a
    // single embedded font.
    ASSERT_EQ(std::system(("pdffonts '" + home.file("font.pdf") + "' > '" + list + "'").c_str()), 0);
    const std::string fonts = readBytes(list);
    EXPECT_NE(fonts.find(ui::installedFamily(u8("ＭＳ ゴシック")).toStdString()), std::string::npos) << fonts;
    EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 3) << "one font: " << fonts;
}
