/*
 * These tests cover the project layer. Paths and new names are derived from the project file. Page
 * files are created from a serial counter. Projects are created, opened and saved, including
 * damaged files, files from another machine and records outside the tree. FileIdentity tells
 * outside changes by bytes, leftover temporaries are removed, and the project lock and the visit
 * history's back and forward steps are checked. Every filesystem test works in its own TempDir.
 */
#include "core/error.h"
#include "core/fs/paths.h"
#include "core/project/fileidentity.h"
#include "core/project/pagefiles.h"
#include "core/project/project.h"
#include "core/project/projectlock.h"
#include "core/project/visithistory.h"
#include "core/text/sjis.h"
#include "support/lockholder.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sheaf;
using namespace sheaf::test;
using sheaf::sjis::sj;
namespace stdfs = std::filesystem;

// The page folder is the project path without its extension; html sits beside it, images inside
// html, and the ini file takes the project's base name.
TEST(ProjectPaths, derivedFromTheProjectPath)
{
    const project::ProjectPaths p = project::projectPathsFor("/doc/manual.shf3");
    EXPECT_EQ(p.pageFolder, "/doc/manual");
    EXPECT_EQ(p.htmlFolder, "/doc/html");
    EXPECT_EQ(p.imagesFolder, "/doc/html/images");
    EXPECT_EQ(p.htmlIniPath, "/doc/manual.ini");
}

// A trailing .shf3 or .shf is dropped regardless of case and .shf3 is appended, so "Manual.SHF3"
// gives "Manual.shf3". Empty names, dot names, a bare extension and any slash or backslash throw
// SheafError.
TEST(ProjectPaths, newProjectNames)
{
    struct Case {
        const char* name;
        std::string input;
        std::string path; // empty: refused
    };
    const Case cases[] = {
        { "nominal", "Manual", "/doc/Manual.shf3" },
        { "nominal: the project extension is dropped", "Manual.SHF3", "/doc/Manual.shf3" },
        { "nominal: a legacy extension too", "Manual.shf", "/doc/Manual.shf3" },
        { "nominal: every other dot is kept", "dots.in.name", "/doc/dots.in.name.shf3" },
        { "nominal: a 0x5C trail byte is no separator", sj("表示"), "/doc/" + sj("表示") + ".shf3" },
        { "robustness: empty", "", "" },
        { "robustness: dot", ".", "" },
        { "robustness: dot dot", "..", "" },
        { "robustness: only the extension", ".shf3", "" },
        { "robustness: a folder", "sub/Manual", "" },
        { "robustness: a backslash", "a\\b", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path.empty())
            EXPECT_THROW(project::newProjectPath("/doc/", c.input), SheafError);
        else
            EXPECT_EQ(project::newProjectPath("/doc/", c.input), c.path);
    }
}

// With next = 1 and serials 1 and 2 taken, P0000003 is made, yet next only becomes 2. A new page
// holds its own base name. The second call starts at 2, skips 2 and 3, and makes P0000004 with the
// label and old path.
TEST(PageFiles, creationFollowsTheSerialRules)
{
    TempDir dir;
    writeBytes(dir.file("P0000001.txt"), "one");
    writeBytes(dir.file("P0000002.txt"), "two");
    std::int32_t next = 1;
    const std::string path = project::createPageFile(dir.path(), next);
    EXPECT_EQ(path, dir.file("P0000003.txt"));
    EXPECT_EQ(next, 2) << "advanced by one however many names were skipped";
    EXPECT_EQ(readBytes(path), "P0000003");
    EXPECT_EQ(readBytes(dir.file("P0000001.txt")), "one");
    EXPECT_EQ(project::pageFileName(12), "P0000012.txt");

    const std::string replacement = project::createPageFile(dir.path(), next, "/old/P0000009.txt");
    EXPECT_EQ(readBytes(replacement), "P0000004\r\n\r\n" + sj("元のファイル名: ") + "/old/P0000009.txt\r\n");
}

// Serial 999999 yields no name, so once P0999998 is taken nothing is free; the failed call leaves
// the counter and the existing file unchanged.
TEST(PageFiles, noFreeNameFailsWithoutOverwriting)
{
    TempDir dir;
    writeBytes(dir.file("P0999998.txt"), "last");
    std::int32_t next = 999998;
    EXPECT_THROW(project::createPageFile(dir.path(), next), SheafError);
    EXPECT_EQ(next, 999998);
    EXPECT_EQ(readBytes(dir.file("P0999998.txt")), "last");
    std::int32_t beyond = 999999;
    EXPECT_FALSE(project::nextPageFileName(dir.path(), beyond).has_value());
    EXPECT_THROW(project::createPageFile(dir.path(), beyond), SheafError);
}

// create makes the page folder, html and images folders, and a first page holding its own name,
// and sets nextSerial to 2; the file is then read back through ProjectReader to check the stored
// record and header.
TEST(Project, newProjectWritesItsFilesAndFolders)
{
    TempDir dir;
    project::Project p;
    p.create(dir.file("doc"), "Manual");
    EXPECT_EQ(p.paths.projectPath, dir.file("doc/Manual.shf3"));
    for (const char* folder : { "doc/Manual", "doc/html", "doc/html/images" })
        EXPECT_TRUE(stdfs::is_directory(dir.file(folder))) << folder;
    EXPECT_EQ(readBytes(dir.file("doc/Manual/P0000001.txt")), "P0000001");
    EXPECT_EQ(p.nextSerial, 2);

    project::ItemList items;
    project::ProjectReader reader(items, dir.file("doc/Manual.shf3"));
    ASSERT_TRUE(reader.readAllRecords(true));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->nSerial, 2);
    EXPECT_EQ(items[0]->sTitle, "P0000001");
    EXPECT_EQ(items[0]->sFileName, dir.file("doc/Manual/P0000001.txt"));
    EXPECT_EQ(reader.nNextSerial(), 2);
    EXPECT_EQ(reader.markText(0), sj("マーク１にジャンプ"));
}

// The stored Windows-style path does not exist here, so open substitutes the same file name inside
// the page folder and lists the item's index in relocated.
TEST(Project, pagesOfAMovedProjectAreFoundInThePageFolder)
{
    TempDir dir;
    project::Project made;
    made.create(dir.path(), "Manual");
    // Pretend the project was written on another machine.
    made.items[0]->sFileName = "C:\\doc\\Manual\\P0000001.txt";
    made.save();

    project::Project p;
    const project::OpenResult r = p.open(dir.file("Manual.shf3"));
    EXPECT_EQ(r.relocated, std::vector<std::size_t> { 0 });
    EXPECT_EQ(p.items[0]->sFileName, dir.file("Manual/P0000001.txt"));
    p.save();
    project::ItemList items;
    project::ProjectReader(items, dir.file("Manual.shf3")).readAllRecords(true);
    EXPECT_EQ(items[0]->sFileName, dir.file("Manual/P0000001.txt")) << "the new path is stored at the next save";
}

// A file too short to be a project makes open throw, and the header set before the call (width 55)
// is kept, so the header is applied only after a full read.
TEST(Project, openingAppliesTheHeaderOnlyWhenRead)
{
    TempDir dir;
    project::Project made;
    made.create(dir.path(), "Manual");
    made.header.nWidth = 1234;
    made.nextSerial = 40;
    made.save();

    project::Project p;
    p.open(dir.file("Manual.shf3"));
    EXPECT_EQ(p.header.nWidth, 1234);
    EXPECT_EQ(p.nextSerial, 40);
    EXPECT_EQ(p.outline.size(), 1u);

    writeBytes(dir.file("Broken.shf3"), "SHF3\x01");
    project::Project broken;
    broken.header.nWidth = 55;
    EXPECT_THROW(broken.open(dir.file("Broken.shf3")), SheafError);
    EXPECT_EQ(broken.header.nWidth, 55);
}

// Five records are saved (the first plus four), then 20 bytes are cut from the end. Open must
// throw with the fixed first line and "4 / 5" in the message. The project already open stays open,
// and its save must not write over the damaged file.
TEST(Project, aTruncatedProjectIsNeverOpenedNorWrittenBack)
{
    TempDir dir;
    project::Project made;
    made.create(dir.path(), "Manual");
    for (int i = 0; i < 4; ++i) {
        const std::string page = project::createPageFile(made.paths.pageFolder, made.nextSerial);
        made.outline.insertAfter(
            made.outline.nodeAt(0), made.items[project::addItemRecord(made.items, 0, page, made.nextSerial)].get());
    }
    made.save();
    const std::string full = readBytes(dir.file("Manual.shf3"));
    writeBytes(dir.file("Manual.shf3"), full.substr(0, full.size() - 20));

    project::Project p;
    p.create(dir.file("other"), "Current");
    try {
        p.open(dir.file("Manual.shf3"));
        FAIL() << "a truncated project must not open";
    } catch (const SheafError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.substr(0, text.find('\n')), sj("指定の SHF ファイルをオープンできませんでした"));
        EXPECT_NE(text.find("4 / 5"), std::string::npos) << text;
    }
    EXPECT_EQ(p.paths.projectPath, dir.file("other/Current.shf3")) << "the project that was open stays open";
    p.save();
    EXPECT_EQ(readBytes(dir.file("Manual.shf3")), full.substr(0, full.size() - 20)) << "the damaged file is untouched";
}

// Three records with levels 2, 1 and 0 are appended by hand to a one-item file. Open builds a tree
// of only the first record and keeps the other three without nodes. A save writes the tree's
// records first, then those three byte for byte, paths included, so the file never shrinks.
TEST(Project, recordsAfterALevelJumpAreWrittenBackUnchanged)
{
    TempDir dir;
    project::Project made;
    made.create(dir.path(), "Manual");
    // Levels 0, 2, 1, 0: the jump to 2 stops the tree after the first record.
    for (int level : { 2, 1, 0 }) {
        const std::string page = project::createPageFile(made.paths.pageFolder, made.nextSerial);
        made.items.push_back(std::make_unique<project::FILEDATA>());
        project::FILEDATA& d = *made.items.back();
        d.nLevel = level;
        d.nSerial = 10 + level;
        d.sFileName = "C:\\elsewhere\\" + fs::fileNamePart(page); // relocated when read
        d.sTitle = "level " + std::to_string(level);
        d.sKeyword1 = "k" + std::to_string(level);
        d.bTag2 = 1;
    }
    const std::string full = readBytes(dir.file("Manual.shf3"));
    std::string records;
    for (std::size_t i = 1; i < made.items.size(); ++i)
        records += project::encodeRecord(*made.items[i], made.items[i]->nLevel);
    // The file as another program wrote it: four records.
    std::string data = full + records;
    // The stored count is patched to four so the header agrees with the appended records.
    data[24 + 4] = 4; // item count
    writeBytes(dir.file("Manual.shf3"), data);

    project::Project p;
    const project::OpenResult r = p.open(dir.file("Manual.shf3"));
    ASSERT_TRUE(r.treeWarning);
    EXPECT_EQ(r.unattached, 3u);
    EXPECT_EQ(p.outline.size(), 1u);
    // The tree changes; the records without a node follow it as they were.
    const std::string page = project::createPageFile(p.paths.pageFolder, p.nextSerial);
    p.outline.insertAfter(p.outline.nodeAt(0), p.items[project::addItemRecord(p.items, 0, page, p.nextSerial)].get());
    p.save();

    const std::string saved = readBytes(dir.file("Manual.shf3"));
    // The tail of the saved file equals the hand-made records, so their unrelocated paths were
    // kept.
    EXPECT_EQ(saved.substr(saved.size() - records.size()), records) << "unchanged, paths included";
    project::ItemList back;
    project::ProjectReader reader(back, dir.file("Manual.shf3"));
    ASSERT_TRUE(reader.readAllRecords(true));
    ASSERT_EQ(back.size(), 5u) << "never saved smaller";
    EXPECT_EQ(back[1]->sFileName, page) << "the tree's own records first";
    EXPECT_EQ(back[2]->nLevel, 2);
    EXPECT_EQ(back[4]->sKeyword1, "k0");

    // Opened again, the same three stay without a node and are kept again.
    project::Project again;
    EXPECT_EQ(again.open(dir.file("Manual.shf3")).unattached, 3u);
    again.save();
    // A second open and save yields the same record bytes at the same offset.
    EXPECT_EQ(readBytes(dir.file("Manual.shf3")).substr(saved.size() - records.size()), records);
}

// read records the file and returns its bytes. check reports None for the same bytes in a new file
// or with a new time, Changed for other bytes of any size, and Removed when the file is gone.
TEST(FileIdentity, tellsAChangeByItsBytesNotByItsStamp)
{
    TempDir dir;
    const std::string path = dir.file("P.shf3");
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        project::FileIdentity::Change expected;
    };
    const Case cases[] = {
        { "untouched", [] {}, project::FileIdentity::Change::None },
        { "the same bytes in a new file",
            [&] {
                stdfs::remove(path);
                writeBytes(path, "SHF3 one");
            },
            project::FileIdentity::Change::None },
        { "the same bytes with a new time",
            [&] { stdfs::last_write_time(path, stdfs::file_time_type::clock::now() + std::chrono::hours(1)); },
            project::FileIdentity::Change::None },
        { "other bytes of the same size", [&] { writeBytes(path, "SHF3 two"); },
            project::FileIdentity::Change::Changed },
        { "a longer file", [&] { writeBytes(path, "SHF3 one and more"); }, project::FileIdentity::Change::Changed },
        { "removed", [&] { stdfs::remove(path); }, project::FileIdentity::Change::Removed },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, "SHF3 one");
        std::string bytes;
        const auto id = project::FileIdentity::read(path, &bytes);
        ASSERT_TRUE(id);
        EXPECT_EQ(bytes, "SHF3 one");
        c.meanwhile();
        EXPECT_EQ(id->check(), c.expected);
    }
    // A file that was absent when looked at counts as changed once it is there.
    stdfs::remove(path);
    // An identity taken of an absent file reports None while the file stays absent, and Changed
    // once a file appears.
    const project::FileIdentity absent = project::FileIdentity::current(path);
    EXPECT_EQ(absent.check(), project::FileIdentity::Change::None);
    writeBytes(path, "new");
    EXPECT_EQ(absent.check(), project::FileIdentity::Change::Changed);
    EXPECT_EQ(project::FileIdentity().check(), project::FileIdentity::Change::None)
        << "nothing known, nothing to compare";
}

// diskChange stays None after the project's own save. It turns Changed when another Project
// instance saves the same file, and acceptDiskFile makes the current file the known state again.
TEST(Project, aSaveKnowsWhatItWroteAndSeesWhatOthersWrite)
{
    TempDir dir;
    project::Project p;
    p.create(dir.path(), "Manual");
    EXPECT_EQ(p.diskChange(), project::FileIdentity::Change::None);
    p.save();
    EXPECT_EQ(p.diskChange(), project::FileIdentity::Change::None) << "its own write";
    project::Project other;
    other.open(dir.file("Manual.shf3"));
    other.header.nWidth = 999;
    other.save();
    EXPECT_EQ(p.diskChange(), project::FileIdentity::Change::Changed);
    p.acceptDiskFile();
    EXPECT_EQ(p.diskChange(), project::FileIdentity::Change::None);
}

TEST(Project, aFileThatIsNoProjectCreatesNothing)
{
    TempDir dir;
    writeBytes(dir.file("notes.shf3"), "plain text, no project");
    stdfs::create_directory(dir.file("folder.shf3"));
    ::mkfifo(dir.file("pipe.shf3").c_str(), 0600);
    // A text file, a folder, a FIFO and a missing path each make open throw without creating the
    // html folder or a page folder named after the file.
    for (const char* name : { "notes.shf3", "folder.shf3", "pipe.shf3", "missing.shf3" }) {
        SCOPED_TRACE(name);
        project::Project p;
        EXPECT_THROW(p.open(dir.file(name)), SheafError);
        EXPECT_FALSE(stdfs::exists(dir.file("html")));
        EXPECT_FALSE(stdfs::exists(dir.file("notes")));
        EXPECT_FALSE(stdfs::exists(dir.file("pipe")));
    }
}

TEST(Project, creationNeverReplacesAProjectAndTakesBackWhatItMade)
{
    TempDir dir;
    project::Project old;
    old.create(dir.path(), "Old");
    const std::string before = readBytes(dir.file("Old.shf3"));
    project::Project again;
    // An existing project file makes create throw; its bytes stay as they were and no second page
    // is added to the old folder.
    EXPECT_THROW(again.create(dir.path(), "Old"), SheafError);
    EXPECT_EQ(readBytes(dir.file("Old.shf3")), before);
    EXPECT_FALSE(stdfs::exists(dir.file("Old/P0000002.txt")));

    // The project file cannot be written (a folder is in its place): the
    // folders and the page made on the way go again.
    stdfs::create_directories(dir.file("new/Blocked.shf3"));
    project::Project blocked;
    EXPECT_THROW(blocked.create(dir.file("new"), "Blocked", true), SheafError);
    EXPECT_FALSE(stdfs::exists(dir.file("new/Blocked")));
    EXPECT_FALSE(stdfs::exists(dir.file("new/html")));
    EXPECT_TRUE(stdfs::is_directory(dir.file("new/Blocked.shf3")));
}

TEST(Project, temporariesOfInterruptedWritesAreRemoved)
{
    TempDir dir;
    project::Project p;
    p.create(dir.path(), "Manual");
    const std::string leftovers[] = { dir.file(".sheaf~a1B2c3~Manual.shf3"),
        dir.file("Manual/.sheaf~zzzzzz~P0000001.txt"), dir.file("html/.sheaf~000000~P0000001.htm") };
    for (const auto& f : leftovers)
        writeBytes(f, "partial");
    writeBytes(dir.file("Manual/.sheaf~notes.txt"), "a file of the writer's own");
    EXPECT_EQ(p.removeTemporaries(), 3u);
    for (const auto& f : leftovers)
        EXPECT_FALSE(stdfs::exists(f)) << f;
    EXPECT_TRUE(stdfs::exists(dir.file("Manual/.sheaf~notes.txt")));
    EXPECT_TRUE(stdfs::exists(dir.file("Manual/P0000001.txt")));
}

// acquire writes the process id into the lock file, and destroying the lock object removes that
// file. A lock file naming a reaped child on this host counts as absent. A file naming pid 1,
// which always runs, also holds nothing, because only a live record lock counts; a LockHolder then
// takes the file over.
TEST(ProjectLock, heldWhileOpenAndStaleLocksAreAbsent)
{
    TempDir dir;
    const std::string project = dir.file("m.shf3");
    writeBytes(project, "SHF3");
    {
        project::ProjectLock lock;
        ASSERT_TRUE(lock.acquire(project));
        const std::string content = readBytes(project::ProjectLock::lockPath(project));
        EXPECT_NE(content.find(std::to_string(::getpid())), std::string::npos);
        EXPECT_FALSE(project::ProjectLock::heldByOther(project)) << "our own lock";
    }
    EXPECT_FALSE(stdfs::exists(project::ProjectLock::lockPath(project))) << "released with the lock object";

    // One byte is kept back so host stays null-terminated even if the name fills the buffer.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // A process that is certainly gone: a child that has exited and been reaped.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    writeBytes(
        project::ProjectLock::lockPath(project), "someone\n" + std::string(host) + "\n" + std::to_string(child) + "\n");
    EXPECT_FALSE(project::ProjectLock::heldByOther(project)) << "a stale lock counts as absent";
    // A file that only names a process holds nothing: the lock is the record
    // lock that a running owner keeps on it.
    writeBytes(project::ProjectLock::lockPath(project), "someone\n" + std::string(host) + "\n1\n");
    EXPECT_FALSE(project::ProjectLock::heldByOther(project));
    LockHolder other(project);
    ASSERT_TRUE(other.taken()) << "a lock file that nobody holds is taken over";
    EXPECT_EQ(project::ProjectLock::liveOwner(project)->pid, other.pid());
}

// Entries keep repeats, so two start-up visits of 0 give 0, 0, then 4 and 7. Each step's index is
// recorded again without adding an entry. Recording 9 at position 2 gives 0, 0, 4, 7, 9 with
// nothing left forward.
TEST(History, workedExample)
{
    project::VisitHistory h;
    h.recordVisit(0); // start-up
    h.recordVisit(0); // the first item of the opened project
    EXPECT_FALSE(h.backEnabled());
    h.recordVisit(4);
    EXPECT_TRUE(h.backEnabled());
    h.recordVisit(7);
    EXPECT_EQ(h.entries(), (std::vector<std::int32_t> { 0, 0, 4, 7 }));
    struct Step {
        bool back;
        std::int32_t shows;
        std::size_t position;
        bool backEnabled;
        bool forwardEnabled;
    };
    // Each step lists direction, the index shown, the resulting position and whether back and
    // forward are enabled; three steps back reach position 0, and two forward return to 2.
    const Step steps[] = { { true, 4, 2, true, true }, { true, 0, 1, true, true }, { true, 0, 0, false, true },
        { false, 0, 1, true, true }, { false, 4, 2, true, true } };
    for (const auto& s : steps) {
        const std::int32_t index = s.back ? h.stepBack() : h.stepForward();
        h.recordVisit(index); // the selection that follows is not recorded
        EXPECT_EQ(index, s.shows);
        EXPECT_EQ(h.position(), s.position);
        EXPECT_EQ(h.backEnabled(), s.backEnabled);
        EXPECT_EQ(h.forwardEnabled(), s.forwardEnabled);
    }
    h.recordVisit(9);
    EXPECT_EQ(h.entries(), (std::vector<std::int32_t> { 0, 0, 4, 7, 9 }));
    EXPECT_FALSE(h.forwardEnabled());
}
