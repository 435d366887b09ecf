// The main window at the keyboard: the tree keeps the focus and Enter goes to
// the page, a drag in the tree says how an item is moved, every menu of the
// three programs has each access key once, an unsaved page marks the title
// and a maximised window opens maximised again.
#include "core/project/projectfile.h"
#include "core/settings/inifile.h"
#include "support/uifixture.h"
#include "ui/helpmaker/helpmakerwindow.h"
#include "ui/main/mainstatusbar.h"
#include "ui/main/treedrag.h"
#include "ui/utility/utilitywindow.h"

#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include <map>

using namespace sheaf;
using namespace sheaf::test;

namespace {

const std::vector<std::pair<int, std::string>> kTree { { 0, "a" }, { 1, "b" }, { 1, "c" }, { 0, "d" } };

// The access key of a caption: the character after a single '&'.
QChar accessKey(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

// "menu: key twice (caption, caption)" for every key that a menu of window
// (its menu bar, each menu and submenu, each popup built from a widget's
// actions) gives to more than one item.
QStringList repeatedAccessKeys(QWidget* window)
{
    std::vector<std::pair<QString, QList<QAction*>>> menus;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        menus.push_back({ QStringLiteral("menu bar"), bar->actions() });
    for (QMenu* menu : window->findChildren<QMenu*>())
        menus.push_back({ menu->title(), menu->actions() });
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->contextMenuPolicy() == Qt::ActionsContextMenu)
            menus.push_back({ w->objectName() + QStringLiteral(" popup"), w->actions() });
    QStringList found;
    for (const auto& [title, actions] : menus) {
        std::map<QChar, QStringList> byKey;
        for (QAction* a : actions)
            if (!a->isSeparator() && !accessKey(a->text()).isNull())
                byKey[accessKey(a->text())] << a->text();
        for (const auto& [key, captions] : byKey)
            if (captions.size() > 1)
                found << title + QStringLiteral(": ") + key + QStringLiteral(" (") + captions.join(QStringLiteral(", "))
                        + QStringLiteral(")");
    }
    return found;
}

} // namespace

class WindowKeysTest : public UiTest {
protected:
    std::string path;
    void open()
    {
        path = writeProject(home, "K", kTree);
        start({ q(path) });
        tree()->expandAll();
        QApplication::processEvents();
    }
    QModelIndex indexOf(std::size_t i) const { return window->findChild<ui::OutlineModel*>()->indexOf(node(i)); }
    QString panel0() const { return window->status().panelText(0); }
};

TEST_F(WindowKeysTest, theTreeKeepsTheFocusAndEnterGoesToThePage)
{
    open();
    // A click on an item selects it, shows its page and leaves the focus in the tree.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(indexOf(2)).center());
    QApplication::processEvents();
    EXPECT_EQ(window->selectedNode(), node(2));
    EXPECT_EQ(textEditor()->text().left(1), QStringLiteral("c"));
    EXPECT_EQ(QApplication::focusWidget(), tree());

    // The arrow keys walk the tree, and the page follows.
    QTest::keyClick(tree(), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(window->selectedNode(), node(3));
    EXPECT_EQ(textEditor()->text().left(1), QStringLiteral("d"));
    QTest::keyClick(tree(), Qt::Key_Up);
    QTest::keyClick(tree(), Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(window->selectedNode(), node(1));
    EXPECT_EQ(textEditor()->text().left(1), QStringLiteral("b"));
    EXPECT_EQ(QApplication::focusWidget(), tree());

    // Enter goes to the page, on the text tab.
    pages()->setCurrentIndex(2);
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), textEditor());
    EXPECT_EQ(pages()->currentIndex(), 0);
    EXPECT_EQ(window->selectedNode(), node(1));

    // Tabbing into the tree leaves the focus there.
    tree()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), tree());

    // A command run from elsewhere still hands the page to the editor.
    textEditor()->setFocus();
    trigger("actEditShowDown");
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), textEditor());
}

TEST_F(WindowKeysTest, aDragInTheTreeSaysThatShiftMovesTheItem)
{
    open();
    QWidget* vp = tree()->viewport();
    const QString pagePath = panel0();
    ASSERT_FALSE(pagePath.isEmpty());
    const auto drag = [&](Qt::KeyboardModifiers mods, const std::function<void()>& during) {
        const QPoint from = tree()->visualRect(indexOf(1)).center();
        const QPoint to = from + QPoint(0, 12);
        QTest::mousePress(vp, Qt::LeftButton, mods, from);
        QMouseEvent move(
            QEvent::MouseMove, QPointF(to), QPointF(vp->mapToGlobal(to)), Qt::LeftButton, Qt::LeftButton, mods);
        QApplication::sendEvent(vp, &move);
        during();
        QTest::mouseRelease(vp, Qt::LeftButton, mods, to);
        QApplication::processEvents();
    };
    drag({}, [&] { EXPECT_EQ(panel0(), ui::TreeDragHandler::plainDragHint()); });
    EXPECT_TRUE(ui::TreeDragHandler::plainDragHint().contains(QStringLiteral("Shift")));
    EXPECT_NE(panel0(), ui::TreeDragHandler::plainDragHint()) << "the hint goes with the drag";
    EXPECT_FALSE(panel0().isEmpty());
    window->selectNode(node(1));
    drag(Qt::ShiftModifier, [&] { EXPECT_EQ(panel0(), ui::TreeDragHandler::shiftDragHint()); });
    EXPECT_NE(panel0(), ui::TreeDragHandler::shiftDragHint());
}

TEST_F(WindowKeysTest, noMenuOfTheThreeProgramsGivesAnAccessKeyTwice)
{
    open();
    EXPECT_EQ(repeatedAccessKeys(window.get()).join(QLatin1Char('\n')).toStdString(), "");
    ui::HelpMakerWindow helpMaker;
    EXPECT_EQ(repeatedAccessKeys(&helpMaker).join(QLatin1Char('\n')).toStdString(), "");
    ui::UtilityWindow utility;
    EXPECT_EQ(repeatedAccessKeys(&utility).join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(WindowKeysTest, anUnsavedPageMarksTheTitle)
{
    open();
    EXPECT_EQ(window->windowTitle().toStdString(), "K - Sheaf3");
    textEditor()->setFocus();
    QTest::keyClicks(textEditor(), "x");
    QApplication::processEvents();
    EXPECT_EQ(window->windowTitle().toStdString(), "K* - Sheaf3");
    trigger("actFileSave");
    QApplication::processEvents();
    EXPECT_EQ(window->windowTitle().toStdString(), "K - Sheaf3");
    QTest::keyClicks(textEditor(), "y");
    window->selectNode(node(2)); // leaving the item writes its page
    QApplication::processEvents();
    EXPECT_EQ(window->windowTitle().toStdString(), "K - Sheaf3");
}

TEST_F(WindowKeysTest, aMaximisedWindowOpensMaximisedWithTheProjectsBounds)
{
    open();
    const std::string ini = home.file("settings/Sheaf3.ini");
    window->resize(500, 300);
    QApplication::processEvents();
    window->showMaximized();
    QApplication::processEvents();
    ASSERT_GT(window->width(), 500);
    window->close();
    window.reset();
    EXPECT_TRUE(settings::IniFile(ini).readBool("FormPosition", "SheafFormMaximized", false));
    project::PROJECTHEADER header;
    project::ItemList items;
    {
        project::ProjectReader reader(items, path);
        ASSERT_TRUE(reader.readAllRecords(true));
        header = reader.header();
    }
    EXPECT_EQ(header.nWidth, 500) << "the restored bounds are stored, not the screen's";

    start({ q(path) });
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    window->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(window->width(), 500) << "restoring gives the project's bounds";
    window->close();
    window.reset();
    EXPECT_FALSE(settings::IniFile(ini).readBool("FormPosition", "SheafFormMaximized", true));
    start();
    EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
}
