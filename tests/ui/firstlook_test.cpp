// The main window as it first meets a user: it fits its default size with
// every tool button, reads in Japanese with a monospaced Japanese font,
// starts in the documents folder and at the default bounds, and draws a
// selected tag 3 item readably.
#include "support/uifixture.h"
#include "ui/common/fonts.h"
#include "ui/main/treedrag.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

TEST_F(UiTest, theToolBarFitsTheDefaultWidthAndKeepsItsButtons)
{
    start();
    // Without a stored position the window opens 870 pixels wide. The layout is checked at that
    // width.
    ASSERT_EQ(window->width(), 870);
    auto* bar = widget<QToolBar>("ToolBar1");
    // Pending events are processed so the toolbar lays out its buttons before the extension
    // button's visibility is read. Qt shows that button only when buttons overflow the bar.
    QApplication::processEvents();
    auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->isVisible()) << "nothing is hidden behind the extension button";
    EXPECT_TRUE(widget<QWidget>("cmbSearch")->isVisible());
    EXPECT_TRUE(widget<QWidget>("tbSearchPage")->isVisible());

    const std::string path = writeProject(home, "P", { { 0, "a" } });
    // The file is queued before actFileOpen, which takes it in place of a file dialog.
    script->files.push_back(q(path));
    trigger("actFileOpen");
    auto* tag1 = widget<QToolButton>("tbCheck1");
    const QString before = tag1->text();
    const QSize size = tag1->sizeHint();
    // Clicking the button sets bTag1 on the selected item, node 0. Its text and size hint must
    // stay exactly as they were before the click.
    tag1->click();
    EXPECT_TRUE(tag1->isChecked());
    EXPECT_EQ(node(0)->data->bTag1, 1);
    EXPECT_EQ(tag1->text(), before) << "the button keeps its short look";
    EXPECT_EQ(tag1->sizeHint(), size);
    EXPECT_EQ(tag1->toolTip(), u8("タグ 1 をオン/オフ(W)"));
}

TEST_F(UiTest, theEditorFontIsAMonospacedJapaneseFont)
{
    // The font is requested by its Japanese name. On this system it must resolve to the IPAGothic
    // family.
    const QFont font = ui::makeFont(u8("ＭＳ ゴシック"), 10);
    const QFontInfo info(font);
    EXPECT_EQ(info.family(), QStringLiteral("IPAGothic"));
    // Latin letters take one column and kana two, so tab tables line up.
    const QFontMetricsF m(font);
    // In a monospaced font, four narrow letters are as wide as four broad ones. The printed single
    // widths show the difference when the check fails.
    EXPECT_DOUBLE_EQ(m.horizontalAdvance(QStringLiteral("iiii")), m.horizontalAdvance(QStringLiteral("WWWW")))
        << m.horizontalAdvance(QStringLiteral("i")) << " " << m.horizontalAdvance(QStringLiteral("W"));
    EXPECT_DOUBLE_EQ(m.horizontalAdvance(u8("あ")), 2 * m.horizontalAdvance(QStringLiteral("a")));
}

TEST_F(UiTest, standardButtonsReadJapanese)
{
    // Qt's own button texts come from the QPlatformTheme context. Japanese text here shows the
    // translation is loaded.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u8("キャンセル"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), u8("はい(&Y)"));
}

TEST_F(UiTest, newProjectsOfferTheDocumentsFolderAndNeverReplaceUnasked)
{
    // Documents exists and Desktop does not. The dialog must then offer Documents, with the
    // desktop shortcut box unchecked and disabled.
    stdfs::create_directories(home.file("Documents"));
    stdfs::remove_all(home.file("Desktop"));
    start();
    script->dialogs.push_back([&](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtFolderName"))->text(), q(home.file("Documents")));
        auto* shortcut = d.findChild<QCheckBox*>(QStringLiteral("chkShortcut"));
        EXPECT_FALSE(shortcut->isChecked()) << "no desktop folder";
        EXPECT_FALSE(shortcut->isEnabled());
        d.findChild<QLineEdit*>(QStringLiteral("edtShfFileName"))->setText(QStringLiteral("Manual"));
        // The handler's return value becomes the dialog's result. Accepted makes the project
        // Manual.shf3 in Documents without any message.
        return int(QDialog::Accepted);
    });
    trigger("actFileNew");
    EXPECT_TRUE(script->takeTexts().isEmpty());
    ASSERT_TRUE(stdfs::exists(home.file("Documents/Manual.shf3")));
    const std::string made = readBytes(home.file("Documents/Manual.shf3"));
    window->close();
    window.reset();

    start();
    script->dialogs.push_back([&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("edtShfFileName"))->setText(QStringLiteral("Manual"));
        return int(QDialog::Accepted);
    });
    // The same name again leads to a replace question whose default is No. With no answer queued,
    // the file keeps its bytes and no project is open.
    trigger("actFileNew");
    ASSERT_EQ(script->messages.size(), 1u);
    EXPECT_TRUE(script->messages[0].text.contains(u8("はすでにあります。置き換えますか？")));
    EXPECT_EQ(script->messages[0].defaultButton, ui::No);
    EXPECT_EQ(readBytes(home.file("Documents/Manual.shf3")), made);
    EXPECT_EQ(window->project().outline.size(), 0u);
}

TEST_F(UiTest, boundsOfZerosGiveTheDefaultWindow)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    std::string data = readBytes(path);
    // This overwrites the sixteen bytes at offsets 4 to 19 with zeros. The window must then open
    // at the default geometry 100, 100, 870 × 460.
    std::fill(data.begin() + 4, data.begin() + 20, '\0');
    writeBytes(path, data);
    start({ q(path) });
    EXPECT_EQ(window->geometry(), QRect(100, 100, 870, 460));
}

TEST_F(UiTest, aSelectedTag3ItemIsDrawnInTheTreesTextColourOnSilver)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    start({ q(path) });
    // The tag is set directly on the item's data, and the delegate is asked to style the item as
    // selected, without drawing it.
    node(0)->data->bTag3 = 1;
    auto* delegate = qobject_cast<ui::TreeItemDelegate*>(tree()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    option.initFrom(tree());
    option.state |= QStyle::State_Selected;
    delegate->initStyleOption(&option, tree()->model()->index(0, 0));
    // A selected tag 3 item gets a silver highlight (0xC0 in each channel). Its highlighted text
    // uses the tree's ordinary text colour.
    EXPECT_EQ(option.palette.color(QPalette::Highlight), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(option.palette.color(QPalette::HighlightedText), tree()->palette().color(QPalette::Text));
}
