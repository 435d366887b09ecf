// How the program's own dialogs finish: Esc and the window's close button
// cancel like the cancel button, and a dialog stores its position as it
// finishes, while it is still there to report a failure (never from its
// destructor).
#include "core/settings/inifile.h"
#include "support/uifixture.h"
#include "ui/common/dialogresult.h"

#include <QDialog>

#include <functional>

using namespace sheaf;
using namespace sheaf::test;

namespace {

// Presses Esc where the keyboard focus is, as a user would.
void pressEscape(QDialog& d)
{
    QWidget* target = d.focusWidget() ? d.focusWidget() : &d;
    QTest::keyClick(target, Qt::Key_Escape);
}

void clickCloseButton(QDialog& d)
{
    d.close();
}

} // namespace

TEST_F(UiTest, escAndTheCloseButtonCancelEachDialogWhichStoresItsPositionAsItFinishes)
{
    struct Case {
        const char* action;
        const char* positionKey;
        int tab; // the page tab shown: 1 makes the search the HTML source's
    };
    const Case cases[] = {
        { "actSearchText", "SearchTextForm", 0 },
        { "actSearchText", "SearchHtmlForm", 1 },
        { "actSearchTree", "SearchTreeForm", 0 },
        { "actToolPerl", "ToolForm", 0 },
        { "actCustomize", "CustomizeForm", 0 },
        { "actFileSize", "FileSizeForm", 0 },
        { "actFilePrint", "SetPrintForm", 0 },
    };
    const std::pair<const char*, std::function<void(QDialog&)>> finishes[]
        = { { "Esc", pressEscape }, { "close button", clickCloseButton } };
    const std::string path = writeProject(home, "P", { { 0, "a" }, { 1, "b" } });
    start({ q(path) });
    const settings::IniFile ini(home.file("settings/Sheaf3.ini"));
    for (const auto& [finishName, finish] : finishes) {
        for (const auto& c : cases) {
            const std::string name = std::string(c.positionKey) + " by " + finishName;
            ini.deleteKey("FormPosition", c.positionKey);
            pages()->setCurrentIndex(c.tab);
            bool storedWhileOpen = false;
            int result = -1;
            script->dialogs.push_back([&](QDialog& d) {
                d.show();
                QApplication::processEvents();
                finish(d);
                storedWhileOpen = ini.valueExists("FormPosition", c.positionKey);
                result = d.result();
                return result;
            });
            trigger(c.action);
            ASSERT_NE(result, -1) << name << ": no dialog";
            EXPECT_EQ(result, ui::mrCancel) << name;
            EXPECT_TRUE(storedWhileOpen) << name;
            EXPECT_TRUE(script->takeTexts().isEmpty()) << name;
        }
    }
    pages()->setCurrentIndex(0);
}

// Closing the tool dialog with Esc used to count as a run: the window read
// the page back from disk as after a script.
TEST_F(UiTest, escFromTheToolDialogRunsNothing)
{
    const std::string path = writeProject(home, "P", { { 0, "a" } });
    start({ q(path) });
    const QString shown = textEditor()->text();
    script->dialogs.push_back([&](QDialog& d) {
        // What a script run would have left; a run reads it back.
        writeBytes(home.file("P/P0000001.txt"), "a\r\nwritten meanwhile\r\n");
        d.show();
        QApplication::processEvents();
        pressEscape(d);
        return d.result();
    });
    trigger("actToolPerl");
    EXPECT_EQ(textEditor()->text(), shown);
}
