// The sheaf command on a project folder received from someone else, on
// folders spelt in other ways, next to other runs and after killed ones.
#include "core/project/journal.h"
#include "core/project/projectfile.h"
#include "core/text/sjis.h"
#include "support/lockholder.h"
#include "support/projectbuilder.h"
#include "support/sheafrun.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

CommandResult sheafCommand(const TempDir& dir, const std::vector<std::string>& args)
{
    return runSheaf(dir, args);
}

// dir/s.shf3 with items a and b, their pages in dir/s and, converted, in dir/html.
void makeConvertedProject(const TempDir& dir)
{
    project::ItemList items = makeItems({ { 0, "a" }, { 1, "b" } }, dir.file("s"));
    writeProjectFile(dir.file("s.shf3"), items);
    writeBytes(dir.file("s/a.txt"), "Alpha\r\n");
    writeBytes(dir.file("s/b.txt"), "Beta\r\n");
    const CommandResult r = sheafCommand(dir, { "html", "s.shf3", "--yes" });
    ASSERT_EQ(r.status, 0) << r.err;
}

} // namespace

// A crafted journal beside the project: a mere listing neither renames a
// file outside the project nor writes one; it says so and keeps the journal.
TEST(UntrustedProject, aJournalFromElsewhereTouchesNothingOutside)
{
    TempDir dir, home;
    makeConvertedProject(dir);
    writeBytes(home.file("notes.txt"), "mine");
    writeBytes(home.file(".profile"), "my profile");
    project::ChangeJournal j;
    j.direction = project::ChangeJournal::Direction::RollForward;
    j.entries.push_back({ home.file("notes.txt"), {}, home.file("moved.txt") });
    j.projectFile = home.file(".profile");
    j.projectBytes = "rm -rf ~";
    j.write(dir.file("s.shf3"));

    const CommandResult r = sheafCommand(dir, { "list", "s.shf3" });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("何も変更せずに"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(home.file("notes.txt")), std::string::npos) << "names what it refused: " << r.err;
    EXPECT_EQ(readBytes(home.file("notes.txt")), "mine");
    EXPECT_FALSE(stdfs::exists(home.file("moved.txt")));
    EXPECT_EQ(readBytes(home.file(".profile")), "my profile");
    EXPECT_TRUE(stdfs::exists(dir.file("s.shf3.journal")));
}

// The html folder's state file a link to a file of the user's: the
// conversion replaces the link and leaves the file alone.
TEST(UntrustedProject, theHtmlStateIsNeverWrittenThroughALink)
{
    TempDir dir, home;
    makeConvertedProject(dir);
    writeBytes(home.file("thesis.txt"), "years of work");
    stdfs::remove(dir.file("html/.sheaf-html-state"));
    stdfs::create_symlink(home.file("thesis.txt"), dir.file("html/.sheaf-html-state"));
    writeBytes(dir.file("s/a.txt"), "Alpha changed\r\n");
    const CommandResult r = sheafCommand(dir, { "html", "s.shf3", "--yes" });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(home.file("thesis.txt")), "years of work");
    EXPECT_FALSE(stdfs::is_symlink(dir.file("html/.sheaf-html-state")));
}

// The page folder spelt with "./" and "/.", or through a link: the pages in
// use stay, only the unused file goes to Backup.
TEST(UntrustedProject, cleanKnowsThePageFolderHoweverItIsSpelt)
{
    for (const std::string spelling : { "./s/.", "s/./", "link", "./link/." }) {
        TempDir dir;
        makeConvertedProject(dir);
        stdfs::create_directory_symlink(dir.file("s"), dir.file("link"));
        writeBytes(dir.file("s/old.txt"), "unused");
        const CommandResult r = sheafCommand(dir, { "clean", "s.shf3", spelling });
        EXPECT_EQ(r.status, 0) << spelling << ": " << r.err;
        EXPECT_TRUE(stdfs::exists(dir.file("s/a.txt"))) << spelling;
        EXPECT_TRUE(stdfs::exists(dir.file("s/b.txt"))) << spelling;
        EXPECT_FALSE(stdfs::exists(dir.file("s/old.txt"))) << spelling;
        EXPECT_TRUE(stdfs::exists(dir.file("s/Backup/old.txt"))) << spelling;
    }
}

// The web folder never is one of the project's own folders, however it is
// spelt, and an empty name is no folder; likewise for a new project.
TEST(UntrustedProject, webAndNewRefuseFoldersTheyMustNotWriteInto)
{
    TempDir dir;
    makeConvertedProject(dir);
    stdfs::create_directory_symlink(dir.file("html"), dir.file("htmllink"));
    const std::string page = readBytes(dir.file("html/a.htm"));
    for (const std::string out : { ".", "./", "s", "./s/.", "html", "./html/.", "htmllink", "" }) {
        const CommandResult r = sheafCommand(dir, { "web", "s.shf3", "--out", out });
        EXPECT_EQ(r.status, 1) << "--out '" << out << "'";
        EXPECT_NE(r.err.find("出力先"), std::string::npos) << out << ": " << r.err;
    }
    EXPECT_EQ(readBytes(dir.file("html/a.htm")), page) << "the converted pages are the project's own";
    EXPECT_FALSE(stdfs::exists(dir.file("index.html")));
    EXPECT_FALSE(stdfs::exists(dir.file("html/html")));

    const CommandResult r = sheafCommand(dir, { "new", "n", "--dir", "" });
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(stdfs::exists(dir.file("n.shf3")));
    EXPECT_EQ(sheafCommand(dir, { "web", "s.shf3", "--out", "site" }).status, 0);
}

// Links in the images folder: one out of the project (a private folder) is
// reported and skipped, one back into the folder is not walked forever, one
// to an image inside is copied.
TEST(UntrustedProject, webCopiesOnlyTheImagesFolder)
{
    TempDir dir, home;
    makeConvertedProject(dir);
    writeBytes(home.file(".ssh/id_rsa"), "PRIVATE KEY");
    writeBytes(dir.file("html/images/logo.png"), "png");
    writeBytes(dir.file("html/images/sub/pic.png"), "pic");
    stdfs::create_directory_symlink(home.file(".ssh"), dir.file("html/images/ssh"));
    stdfs::create_symlink(home.file(".ssh/id_rsa"), dir.file("html/images/key.png"));
    stdfs::create_directory_symlink(dir.file("html/images"), dir.file("html/images/sub/loop"));
    stdfs::create_directory_symlink("/", dir.file("html/images/root"));
    stdfs::create_symlink(dir.file("html/images/logo.png"), dir.file("html/images/alias.png"));

    const CommandResult r = sheafCommand(dir, { "web", "s.shf3" });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir.file("web/html/images/logo.png")), "png");
    EXPECT_EQ(readBytes(dir.file("web/html/images/sub/pic.png")), "pic");
    EXPECT_EQ(readBytes(dir.file("web/html/images/alias.png")), "png");
    EXPECT_FALSE(stdfs::exists(dir.file("web/html/images/ssh")));
    EXPECT_FALSE(stdfs::exists(dir.file("web/html/images/key.png")));
    EXPECT_FALSE(stdfs::exists(dir.file("web/html/images/root")));
    EXPECT_FALSE(stdfs::exists(dir.file("web/html/images/sub/loop/sub")));
    for (const char* reported : { "images/ssh", "images/key.png", "images/root" })
        EXPECT_NE(r.err.find(reported), std::string::npos) << reported << ": " << r.err;
}

// A killed run's temporaries go with the next run; a neighbour's live ones
// stay: sheaf replace cleaning up while a conversion writes the html folder.
TEST(UntrustedProject, temporariesOfKilledRunsGoThoseOfLiveOnesStay)
{
    TempDir dir;
    makeConvertedProject(dir);
    ASSERT_EQ(sheafCommand(dir, { "web", "s.shf3" }).status, 0);
    const std::string dead = "~@" + std::to_string(deadPid()) + "~";
    for (const char* f : { "web/.sheaf~Abc123", "web/html/.sheaf~Abc124" })
        writeBytes(dir.file(f + dead + "x.htm"), "half");
    ASSERT_EQ(sheafCommand(dir, { "web", "s.shf3" }).status, 0);
    EXPECT_FALSE(stdfs::exists(dir.file("web/.sheaf~Abc123" + dead + "x.htm")));
    EXPECT_FALSE(stdfs::exists(dir.file("web/html/.sheaf~Abc124" + dead + "x.htm")));

    LockHolder converting(dir.file("html/.sheaf-html")); // a live conversion's process
    const std::string live = dir.file("html/.sheaf~Abc125~@" + std::to_string(converting.pid()) + "~a.htm");
    writeBytes(live, "being written");
    const CommandResult r = sheafCommand(dir, { "replace", "s.shf3", "Alpha", "Omega" });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(stdfs::exists(live));
}

// Two help builds at once: the second is refused with the first's owner.
// A build that fails its checks has not written the keywords first.
TEST(UntrustedProject, helpHoldsItsFilesAndChecksBeforeItWrites)
{
    TempDir dir;
    makeConvertedProject(dir);
    {
        LockHolder building(dir.file("s.hhp"));
        ASSERT_TRUE(building.taken());
        const CommandResult r = sheafCommand(dir, { "help", "s.shf3", "--no-compile" });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("プロセス " + std::to_string(building.pid())), std::string::npos) << r.err;
    }
    stdfs::remove(dir.file("html/b.htm"));
    const std::string before = readBytes(dir.file("s.shf3"));
    const CommandResult r = sheafCommand(dir, { "help", "s.shf3", "--set-keywords", "--no-compile" });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readBytes(dir.file("s.shf3")), before);
    ASSERT_EQ(sheafCommand(dir, { "html", "s.shf3", "--yes" }).status, 0);
    EXPECT_EQ(sheafCommand(dir, { "help", "s.shf3", "--set-keywords", "--no-compile" }).status, 0);
    EXPECT_NE(readBytes(dir.file("s.shf3")), before);
}

// A lock file that cannot be made is said to be one, with its reason.
TEST(UntrustedProject, aLockFileThatIsAFifoIsNamedSo)
{
    TempDir dir;
    makeConvertedProject(dir);
    ASSERT_EQ(::mkfifo(dir.file("s.shf3.lock").c_str(), 0644), 0);
    const CommandResult r = sheafCommand(dir, { "replace", "s.shf3", "Alpha", "Omega" });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ロックファイルを作成できませんでした"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("FIFO"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Invalid argument"), std::string::npos) << r.err;
}
