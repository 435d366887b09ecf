// The open project of the main window without a window: marks, new items,
// the lock and saving.
#include "core/project/projectfile.h"
#include "core/project/projectsession.h"
#include "core/text/sjis.h"
#include "support/lockholder.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

using namespace sheaf;
using namespace sheaf::test;
using sheaf::sjis::sj;
namespace stdfs = std::filesystem;

namespace {

// Each test gets a fresh temporary folder and a session with no open project.
class ProjectSessionTest : public testing::Test {
protected:
    TempDir dir;
    project::ProjectSession session;

    std::string path() const { return dir.file("P.shf3"); }
    // A project of three items a, b (below a), c, saved and read again.
    void makeProject()
    {
        project::Project p;
        // Creates P.shf3 and the folder P for its pages inside the temporary folder.
        p.create(dir.path(), "P");
        project::ProjectSession maker;
        maker.open(path());
        project::OutlineNode* a = maker.project().outline.nodeAt(0);
        // addNewItem puts the new item right after the given one at the same depth. The first call
        // makes c.
        project::OutlineNode* c = maker.addNewItem(a);
        // The second item also goes right after a, so it sits between a and c. Moving it right
        // makes it a's child b, giving the order a, b, c.
        maker.project().outline.moveRight(maker.addNewItem(a));
        a->data->sTitle = "a";
        maker.project().outline.nodeAt(1)->data->sTitle = "b";
        c->data->sTitle = "c";
        maker.save({});
    }
    // Lists each node as "title:depth" in outline order, separated by spaces, so a whole tree
    // compares as one string.
    std::string titles() const
    {
        std::string out;
        const project::Outline& o = session.project().outline;
        for (std::size_t i = 0; i < o.size(); ++i)
            out += (i ? " " : "") + o.nodeAt(i)->data->sTitle + ":" + std::to_string(o.depth(o.nodeAt(i)));
        return out;
    }
};

} // namespace

TEST_F(ProjectSessionTest, newItemsTakeTheNextPageAndSerialAfterTheGivenItem)
{
    session.startNew(path());
    EXPECT_EQ(titles(), "P0000001:0");
    EXPECT_EQ(session.project().items[0]->nSerial, 2);
    project::OutlineNode* first = session.project().outline.nodeAt(0);
    // startNew's only item got serial 2. The items added below get 3, 4 and 5, and nextSerial then
    // reads 5.
    session.project().outline.moveRight(session.addNewItem(first)); // P0000002 below the first
    project::OutlineNode* child = session.project().outline.nodeAt(1);
    session.addNewItem(child); // after the child, at its depth
    // A file item goes after the given item's subtree at its depth and is titled with the file's
    // stem, "notes".
    session.addFileItem(first, "/elsewhere/notes.txt");
    EXPECT_EQ(titles(), "P0000001:0 P0000002:1 P0000003:1 notes:0");
    EXPECT_EQ(session.project().nextSerial, 5);
    EXPECT_EQ(session.project().items[3]->nSerial, 5);
    // Adding a new item writes its page file into the project's page folder.
    EXPECT_TRUE(stdfs::exists(dir.file("P/P0000003.txt")));
    EXPECT_TRUE(session.treeChangedSinceSave());
    session.save({});
    EXPECT_FALSE(session.treeChangedSinceSave());
}

TEST_F(ProjectSessionTest, marksAreTheSessionsAndTravelWithTheProjectFile)
{
    makeProject();
    session.open(path());
    project::OutlineNode* b = session.project().outline.nodeAt(1);
    // Setting a mark returns true and records the item's serial with its title as the text.
    EXPECT_TRUE(session.toggleMark(1, b->data));
    EXPECT_EQ(session.mark(1).serial, b->data->nSerial);
    EXPECT_EQ(session.mark(1).text, "b");
    session.project().outline.moveLeft(b); // marks name serials: a move keeps them
    EXPECT_EQ(session.markedNode(1), b);
    EXPECT_EQ(session.markedNode(0), nullptr);
    // The fifth geometry value is the tree width, which is read back below as 150.
    session.save({ 10, 20, 700, 500, 150 });

    project::ProjectSession again;
    again.open(path());
    EXPECT_EQ(again.mark(1).serial, b->data->nSerial);
    EXPECT_EQ(again.mark(1).text, "b");
    EXPECT_EQ(again.mark(0).text, sj("マーク１にジャンプ"));
    EXPECT_EQ(again.project().header.nTreeWidth, 150);
    // Clearing a mark returns false, sets its serial to 0 and restores the mark's default text.
    EXPECT_FALSE(again.toggleMark(1, nullptr));
    EXPECT_EQ(again.mark(1).serial, 0);
    EXPECT_EQ(again.mark(1).text, sj("マーク２にジャンプ"));
    EXPECT_EQ(again.header({}).marks[1].serial, 0);

    // A project whose header sets no mark clears those of the one before.
    project::Project other;
    other.create(dir.file("o"), "Q");
    session.open(dir.file("o/Q.shf3"));
    EXPECT_EQ(session.mark(1).serial, 0);
}

TEST_F(ProjectSessionTest, theLockIsTakenOnceAndOnlyAnEndedOtherProgramIsNamed)
{
    makeProject();
    {
        // The other holder is killed, so its lock file remains with the pid of a process that has
        // ended.
        LockHolder other(path());
        ASSERT_TRUE(other.taken());
        other.stop(); // killed: its lock file stays
    }
    // A leftover page file of this pattern in the page folder is removed when the dead program's
    // lock is taken over.
    writeBytes(dir.file("P/.sheaf~abcdef~P0000001.txt"), "half a page");
    session.open(path());
    const auto first = session.takeLock();
    EXPECT_EQ(first.kind, project::ProjectSession::LockNote::TakenOver);
    EXPECT_NE(first.text, "");
    EXPECT_FALSE(stdfs::exists(dir.file("P/.sheaf~abcdef~P0000001.txt")));
    // The lock file now names this process.
    EXPECT_EQ(project::ProjectLock::owner(path())->pid, ::getpid());

    // Reading the project again keeps the lock and says nothing of it.
    session.open(path());
    EXPECT_EQ(session.takeLock().kind, project::ProjectSession::LockNote::None);
    session.releaseLock();
    EXPECT_FALSE(stdfs::exists(project::ProjectLock::lockPath(path())));
}

TEST_F(ProjectSessionTest, aLegacyProjectSavesToTheShf3BesideItAndKnowsWhenThatOneIsNewer)
{
    makeProject();
    // The same project as a legacy file, and a newer ".shf3" beside it.
    session.open(path());
    session.project().outline.moveDown(session.project().outline.nodeAt(0));
    session.save({});
    const std::string newer = readBytes(path());

    project::ProjectSession legacy;
    legacy.project().paths.projectPath = dir.file("P.shf");
    // A session on a legacy ".shf" saves to the ".shf3" path beside it.
    EXPECT_EQ(legacy.savePath(), path());
    EXPECT_TRUE(legacy.savesToAnotherFile());
    // The ".shf3" is reported as changed because this session never read it, and asking does not
    // change its bytes.
    EXPECT_EQ(legacy.diskChange(), project::FileIdentity::Change::Changed) << "a file it never read is another's";
    EXPECT_EQ(readBytes(path()), newer);
}

TEST_F(ProjectSessionTest, treeEditsBelongToTheOpenProject)
{
    session.startNew(path());
    // The first item of a new project leaves no undo step.
    EXPECT_FALSE(session.edits().canUndo()) << "the first item of a new project cannot be undone";
    project::OutlineNode* first = session.project().outline.nodeAt(0);
    session.addNewItem(first);
    session.addFileItem(first, "/elsewhere/notes.txt");
    // Each add is one undo step. One undo removes notes and leaves P0000002.
    EXPECT_EQ(session.edits().undoCount(), 2u);
    session.edits().undo();
    EXPECT_EQ(titles(), "P0000001:0 P0000002:0");
    session.save({});
    EXPECT_TRUE(session.edits().canRedo()) << "saving keeps the steps";
    const std::string saved = titles();
    session.open(path());
    // Opening a project starts with empty undo and redo.
    EXPECT_FALSE(session.edits().canUndo());
    EXPECT_FALSE(session.edits().canRedo());
    EXPECT_EQ(titles(), saved);
}
