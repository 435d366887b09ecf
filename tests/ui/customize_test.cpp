// The customize dialog: what it writes, per scheme, and what stays when it is cancelled.
#include "core/settings/colorset.h"
#include "core/settings/inifile.h"
#include "support/uifixture.h"
#include "ui/common/linelexer.h"
#include "ui/common/pageeditor.h"
#include "ui/settings/customizedialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <filesystem>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

TEST_F(UiTest, applyWritesTheSettingsAndTheProjectsHtmlSettings)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    writeBytes(home.file("note.png"), "PNG image");
    start({ q(path) });
    script->dialogs.push_back([&](QDialog& d) {
        auto& c = static_cast<ui::CustomizeDialog&>(d);
        // The blank middle line yields no keyword, so the keys come out as 0 and 2, not 0 and 1.
        d.findChild<QPlainTextEdit*>(QStringLiteral("edtKeyword"))->setPlainText(QStringLiteral("A\n\nB"));
        d.findChild<QPlainTextEdit*>(QStringLiteral("edtHtmlSearch"))->setPlainText(QStringLiteral("x\ny"));
        d.findChild<QPlainTextEdit*>(QStringLiteral("edtHtmlReplace"))->setPlainText(QStringLiteral("X"));
        d.findChild<QLineEdit*>(QStringLiteral("edtImageFileName"))->setText(q(home.file("note.png")));
        // Assigns function 15 to the first function key; the other keys keep 1 to 11, giving
        // "15,1,2,...,11".
        d.findChild<QListWidget*>(QStringLiteral("lstFuncKey"))->setCurrentRow(0);
        c.chooseFunction(15);
        // btnOKClick decides whether the dialog is accepted, and d.result() passes that on to
        // execDialog.
        c.btnOKClick();
        return d.result();
    });
    trigger("actCustomize");
    const settings::IniFile ini(home.file("settings/Sheaf3.ini"));
    const auto keywords = ini.readSectionValues("Keyword");
    ASSERT_EQ(keywords.size(), 2u);
    EXPECT_EQ(keywords[0].first, "0");
    EXPECT_EQ(keywords[1].first, "2") << "keys numbered by editor line";
    EXPECT_EQ(ini.readString("Customize", "FunctionKey", ""), "15,1,2,3,4,5,6,7,8,9,10,11");
    EXPECT_FALSE(ini.valueExists("Customize", "TextBackColor")) << "no colour keys for the standard scheme";
    // The HTML settings live beside the project file, so home/P.shf3 gets home/P.ini.
    const settings::IniFile html(home.file("P.ini"));
    EXPECT_EQ(html.readSectionValues("Keyword").size(), 2u);
    // The default "missing" tells an empty stored value apart from an absent one; valueExists then
    // confirms that the key was written.
    EXPECT_EQ(html.readString("Replace", "1", "missing"), "") << "a pair with an empty replacement";
    EXPECT_TRUE(html.valueExists("Replace", "1"));
    EXPECT_EQ(readBytes(home.file("html/images/note.png")), "PNG image") << "copied into the images folder";
    EXPECT_EQ(html.readString("General", "QuoteImageFile", ""), home.file("note.png")) << "stored as chosen";

    // The free scheme writes all thirteen colour keys.
    script->dialogs.push_back([&](QDialog& d) {
        auto& c = static_cast<ui::CustomizeDialog&>(d);
        // The scheme is chosen and the matching radio button is checked before OK, so that the
        // apply writes the colour keys.
        c.chooseScheme(2);
        for (auto* r : d.findChildren<QRadioButton*>())
            if (r->text() == u8("自由設定"))
                r->setChecked(true);
        c.btnOKClick();
        return d.result();
    });
    trigger("actCustomize");
    for (const char* key : settings::ColorSet::keyNames())
        EXPECT_TRUE(ini.valueExists("Customize", key)) << key;
}

TEST_F(UiTest, aBadFontSizeKeepsTheDialogOpenAndCancelKeepsTheColours)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    start({ q(path) });
    script->dialogs.push_back([&](QDialog& d) {
        auto& c = static_cast<ui::CustomizeDialog&>(d);
        // Changing a colour before the free scheme is chosen only shows the message checked below.
        c.chooseColor(3);
        EXPECT_EQ(script->takeTexts(),
            QStringList { u8("1 箇所でも色を変更する場合は、[カスタマイズの方法] を [自由設定] にしてください。") });
        d.findChild<QLineEdit*>(QStringLiteral("edtFontTextFontSize"))->setText(QStringLiteral("10.5"));
        // "10.5" fails the integer check, so OK shows one message and d.result() stays 0.
        c.btnOKClick();
        EXPECT_EQ(script->takeTexts(), QStringList { u8("'10.5' は正しい整数ではありません。") });
        EXPECT_EQ(d.result(), 0) << "still open";
        d.findChild<QPushButton*>(QStringLiteral("btnFontTextFont"))->click();
        d.findChild<QPushButton*>(QStringLiteral("btnFontTreeFont"))->click();
        // The scripted chooseFont answers nullopt, so both clicks are only recorded and leave the
        // fonts as they were.
        EXPECT_EQ(script->fontRequests, (std::vector<bool> { true, false })) << "fixed pitch only for the text font";
        // The preview draws HTML tag names in the tag colour.
        auto* preview = d.findChild<ui::PageEditor*>(QStringLiteral("edtColor"));
        // Styles the whole preview text at once, so that SCI_GETSTYLEAT reads the final styles.
        preview->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
        const long tag = preview->positionFromLineIndex(10, 0);
        EXPECT_EQ(preview->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(tag)), 5)
            << preview->text(10).toStdString();
        EXPECT_EQ(preview->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(tag + 4)), 0);
        // The scheme is chosen before the dialog is rejected; the check below shows that the
        // window's colour set has taken it anyway.
        c.chooseScheme(0); // the dark scheme, then cancel
        return int(QDialog::Rejected);
    });
    trigger("actCustomize");
    EXPECT_EQ(window->colors()[settings::ColorSet::KeywordFore],
        settings::ColorSet::scheme(0)[settings::ColorSet::KeywordFore])
        << "the colour set keeps the scheme chosen before the cancel";
    // The default of 1 is the expected value, so a missing Customizer key passes this check as
    // well.
    EXPECT_EQ(settings::IniFile(home.file("settings/Sheaf3.ini")).readInteger("Customize", "Customizer", 1), 1);
}

TEST_F(UiTest, theEditorsShowTheStoredDisplaySettings)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    // Written before start, so that the window reads the value when it opens.
    settings::IniFile(home.file("settings/Sheaf3.ini")).writeInteger("Customize", "TextCharSpace", 2);
    start({ q(path) });
    window->resize(1600, 700);
    QApplication::processEvents();
    ui::PageEditor* e = textEditor();
    using Sci = QsciScintillaBase;
    const auto width = [e](const char* text) { return e->SendScintilla(Sci::SCI_TEXTWIDTH, 0UL, text); };

    EXPECT_EQ(e->charSpace(), 2);
    // One M's width plus the character spacing, the step a single column takes.
    const long spaced = width("MM") - width("M");

    // The wrap follows the stored width of 80 bytes, not the window's edge.
    ASSERT_GT(e->viewport()->width(), spaced * 100) << "a window wider than 100 columns";
    // Four lines: 100 x's, 80 y's, 45 U+3042 (two bytes each in Shift JIS, so 90 bytes) and 81
    // z's; SCI_WRAPCOUNT gives the display lines of each.
    e->setText(QString(100, QLatin1Char('x')) + QStringLiteral("\r\n") + QString(80, QLatin1Char('y'))
        + QStringLiteral("\r\n") + QString(45, QChar(0x3042)) + QStringLiteral("\r\n") + QString(81, QLatin1Char('z'))
        + QStringLiteral("\r\n"));
    QApplication::processEvents();
    EXPECT_EQ(e->SendScintilla(Sci::SCI_WRAPCOUNT, 0UL), 2) << "a 100-byte line wraps once";
    EXPECT_EQ(e->SendScintilla(Sci::SCI_WRAPCOUNT, 1UL), 1) << "80 bytes fit";
    EXPECT_EQ(e->SendScintilla(Sci::SCI_WRAPCOUNT, 2UL), 2) << "45 double-byte characters are 90 bytes";
    EXPECT_EQ(e->SendScintilla(Sci::SCI_WRAPCOUNT, 3UL), 2) << "81 bytes do not fit";
    EXPECT_EQ(htmlEditor()->SendScintilla(Sci::SCI_GETMARGINRIGHT), 0) << "the HTML editor does not wrap";

    // Comment lines, mail addresses and URLs take their colours.
    e->setText(u8("// 注記\r\n連絡先 someone@example.com まで\r\nhttps://www.example.com/a?b=1. 以上"));
    e->recolour();
    QApplication::processEvents();
    // Turns a line and character index into a document position and reads the style there.
    const auto styleAt = [e](int line, int index) {
        return static_cast<int>(
            e->SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(e->positionFromLineIndex(line, index))));
    };
    EXPECT_EQ(styleAt(0, 3), ui::LineLexer::Comment);
    EXPECT_EQ(styleAt(1, 0), ui::LineLexer::Default);
    EXPECT_EQ(styleAt(1, 4), ui::LineLexer::Mail);
    EXPECT_EQ(styleAt(1, 22), ui::LineLexer::Mail);
    EXPECT_EQ(styleAt(1, 24), ui::LineLexer::Default);
    // The URL runs for 29 characters, indexes 0 to 28, so the full stop at 29 is plain text.
    EXPECT_EQ(styleAt(2, 0), ui::LineLexer::Url);
    EXPECT_EQ(styleAt(2, 28), ui::LineLexer::Url);
    EXPECT_EQ(styleAt(2, 29), ui::LineLexer::Default) << "the full stop ends the sentence";
    EXPECT_NE(e->lineLexer()->color(ui::LineLexer::Url), e->lineLexer()->color(ui::LineLexer::Default));

    // The end-of-file mark follows the last character.
    EXPECT_TRUE(e->eofMarkVisible());
    // The mark's y is the y of the position just past the last character.
    EXPECT_EQ(e->eofMarkPosition().y(),
        e->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, e->SendScintilla(Sci::SCI_GETLENGTH)));
}

TEST_F(UiTest, thePreviewTakesTheEditorsSettingsAndTheSpinEditsChangeIt)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    settings::IniFile(home.file("settings/Sheaf3.ini")).writeInteger("Customize", "TextTabWidth", 1);
    start({ q(path) });
    script->dialogs.push_back([&](QDialog& d) {
        auto* preview = d.findChild<ui::PageEditor*>(QStringLiteral("edtColor"));
        EXPECT_EQ(preview->tabWidth(), 4);
        EXPECT_TRUE(preview->eofMarkVisible());
        EXPECT_EQ(preview->wrapMode(), QsciScintilla::WrapCharacter);
        EXPECT_EQ(preview->SendScintilla(QsciScintillaBase::SCI_GETEXTRAASCENT)
                + preview->SendScintilla(QsciScintillaBase::SCI_GETEXTRADESCENT),
            0)
            << "the dialog's line spacing starts at 0";
        // The line spacing of 6 shows up as an extra ascent of 3.
        d.findChild<QSpinBox*>(QStringLiteral("seFontLineSpace"))->setValue(6);
        EXPECT_EQ(preview->lineSpace(), 6);
        EXPECT_EQ(preview->SendScintilla(QsciScintillaBase::SCI_GETEXTRAASCENT), 3);
        d.findChild<QSpinBox*>(QStringLiteral("seFontCharSpace"))->setValue(3);
        EXPECT_EQ(preview->charSpace(), 3);
        auto* keywords = d.findChild<QPlainTextEdit*>(QStringLiteral("edtKeyword"));
        // The keyword box takes the preview's default font and its paper colour.
        EXPECT_EQ(keywords->font().family(), preview->lineLexer()->font(ui::LineLexer::Default).family());
        EXPECT_EQ(keywords->palette().color(QPalette::Base), preview->paper());
        return QDialog::Rejected;
    });
    trigger("actCustomize");
}

// Keywords typed in one session were shown empty the next time the dialog
// opened, and the next apply erased them from both files.
TEST_F(UiTest, theKeywordListIsShownAsLastWritten)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    start({ q(path) });
    script->dialogs.push_back([](QDialog& d) {
        // The two spaces inside the second keyword must come back unchanged.
        d.findChild<QPlainTextEdit*>(QStringLiteral("edtKeyword"))->setPlainText(u8("概要\n解  説"));
        static_cast<ui::CustomizeDialog&>(d).btnOKClick();
        return d.result();
    });
    trigger("actCustomize");
    QString shown;
    script->dialogs.push_back([&](QDialog& d) {
        // Read when the dialog opens, before anything in it is changed.
        shown = d.findChild<QPlainTextEdit*>(QStringLiteral("edtKeyword"))->toPlainText();
        auto& c = static_cast<ui::CustomizeDialog&>(d);
        // Some other change has to be applied so that OK writes the keyword list again; the
        // keywords themselves are left alone.
        c.chooseScheme(0); // any other change, then apply
        for (auto* r : d.findChildren<QRadioButton*>())
            r->setChecked(r->text() == u8("私の好み"));
        c.btnOKClick();
        return d.result();
    });
    trigger("actCustomize");
    EXPECT_EQ(shown, u8("概要\n解  説"));
    // Both files hold the keywords in Shift JIS with keys 0 and 1, since no blank line separates
    // them.
    const std::vector<std::pair<std::string, std::string>> expected { { "0", sjis::sj("概要") },
        { "1", sjis::sj("解  説") } };
    EXPECT_EQ(settings::IniFile(home.file("settings/Sheaf3.ini")).readSectionValues("Keyword"), expected);
    EXPECT_EQ(settings::IniFile(home.file("P.ini")).readSectionValues("Keyword"), expected);
}
