/*
 * Gives each UI test its own home folder and a scripted set of answers. SetUp points the settings,
 * data, config and home variables into a TempDir, creates the Desktop and settings folders, and
 * installs a ScriptedInteraction that the test reaches through script to queue answers and read
 * messages. A test calls start to build and show the main window, then uses the lookup helpers to
 * reach widgets by object name and outline items by position or title. TearDown gets rid of the
 * window before it removes the interaction. writeProject lays out a project file and its page
 * files on disk for the window to open.
 */
#pragma once
// A main window in a fresh settings folder, desktop and data folder, with
// scripted answers to its questions.
#include "core/project/pagefiles.h"
#include "core/text/sjis.h"
#include "support/scriptedinteraction.h"
#include "support/tempdir.h"
#include "ui/common/outlinemodel.h"
#include "ui/common/pageeditor.h"
#include "ui/common/qtext.h"
#include "ui/main/mainwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace sheaf::test {

class UiTest : public testing::Test {
protected:
    TempDir home;
    ScriptedInteraction* script = nullptr;
    std::unique_ptr<ui::MainWindow> window;

    void SetUp() override
    {
        ::setenv("SHEAF3_HOME", home.file("settings").c_str(), 1);
        ::setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
        ::setenv("HOME", home.path().c_str(), 1);
        std::filesystem::create_directories(home.file("Desktop"));
        std::filesystem::create_directories(home.file("settings"));
        // setInteraction takes ownership; script stays a plain pointer into it, valid until
        // TearDown installs nullptr.
        auto s = std::make_unique<ScriptedInteraction>();
        script = s.get();
        ui::setInteraction(std::move(s));
    }

    void TearDown() override
    {
        // The window is closed and destroyed while the scripted interaction is still installed, so
        // anything it asks on closing is still answered.
        if (window)
            window->close();
        window.reset();
        ui::setInteraction(nullptr);
    }

    ui::MainWindow& start(const QStringList& args = {})
    {
        // args reach the window as its command line, typically one project path made with
        // q(writeProject(...)).
        window = std::make_unique<ui::MainWindow>(args);
        window->show();
        // Runs the events queued by show before the test looks at widgets or layout.
        QApplication::processEvents();
        return *window;
    }

    // All these helpers dereference window, so they need start to have run; widget gives nullptr
    // when no child has that object name.
    template <typename T> T* widget(const char* name) const { return window->findChild<T*>(QString::fromLatin1(name)); }
    ui::PageEditor* textEditor() const { return widget<ui::PageEditor>("FEditorText"); }
    ui::PageEditor* htmlEditor() const { return widget<ui::PageEditor>("FEditorHtml"); }
    QTabWidget* pages() const { return widget<QTabWidget>("PageControl2"); }
    QTreeView* tree() const { return widget<QTreeView>("tvTree"); }
    void trigger(const char* actionName) { window->action(QString::fromLatin1(actionName))->trigger(); }
    project::OutlineNode* node(std::size_t index) const { return window->project().outline.nodeAt(index); }
    // The first item, in tree order, with that title; nullptr when none has it.
    project::OutlineNode* byTitle(const std::string& t) const
    {
        const project::Outline& o = window->project().outline;
        for (std::size_t i = 0; i < o.size(); ++i)
            if (o.nodeAt(i)->data->sTitle == t)
                return o.nodeAt(i);
        return nullptr;
    }
    std::string title(std::size_t index) const { return node(index)->data->sTitle; }
    // Pre-order "title:depth" pairs joined by single spaces, e.g. "a:0 b:1"; the first pair gets
    // no leading blank because i is 0.
    std::string titles() const
    {
        std::string out;
        const project::Outline& o = window->project().outline;
        for (std::size_t i = 0; i < o.size(); ++i)
            out += (i ? " " : "") + o.nodeAt(i)->data->sTitle + ":" + std::to_string(o.depth(o.nodeAt(i)));
        return out;
    }
};

// Writes a project whose items have the given levels and titles; each page
// file holds its title as first line. Answers the project path.
inline std::string writeProject(
    const TempDir& dir, const std::string& name, const std::vector<std::pair<int, std::string>>& items)
{
    // The project file is dir/name.shf3 and its pages go into the folder dir/name.
    const std::string path = dir.file(name + ".shf3");
    std::string data = "SHF3";
    auto put = [&](std::int32_t v) { data.append(reinterpret_cast<const char*>(&v), 4); };
    auto str = [&](const std::string& s) {
        put(static_cast<std::int32_t>(s.size()));
        data += s;
    };
    // Seven 32-bit values in host byte order; the last two are the item count plus two and the
    // item count.
    for (std::int32_t v : { 100, 100, 870, 460, 180, static_cast<std::int32_t>(items.size() + 2),
             static_cast<std::int32_t>(items.size()) })
        put(v);
    // Three entries follow, each a zero then a length-prefixed Shift JIS string.
    for (int k = 0; k < 3; ++k) {
        put(0);
        str(sjis::sj(k == 0 ? "マーク１にジャンプ" : k == 1 ? "マーク２にジャンプ" : "マーク３にジャンプ"));
    }
    // Pads the header out to 300 bytes; records start right after it.
    data.resize(300, '\0');
    // Serials start at 2 and page numbers at 1, both rising in item order.
    int serial = 2;
    int n = 1;
    for (const auto& [level, itemTitle] : items) {
        const std::string page = dir.file(name + "/" + project::pageFileName(n++));
        // Page text uses CRLF line ends, with the title on the first line.
        writeBytes(page, itemTitle + "\r\nbody of " + itemTitle + "\r\n");
        data += std::string("\x01\x00\x00\x00\x00", 5);
        put(level);
        put(serial++);
        // Each record holds three empty strings, then the page's full path, then the title, every
        // string prefixed by its length.
        str("");
        str("");
        str("");
        str(page);
        str(itemTitle);
    }
    writeBytes(path, data);
    return path;
}

// UTF-8 text as a QString, the windows' own helper.
using ui::u8;

// Turns a UTF-8 std::string, such as a path from writeProject, into the QString the window takes.
inline QString q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

} // namespace sheaf::test
