/*
 * These tests cover a two-step file replacement. prepareReplacementStreamed runs a producer that
 * writes chunks through a ChunkWriter into a prepared file. commitReplacement then puts that file
 * at the target path, and discardReplacement drops it. The tests check that output equal to the
 * existing target is marked unchanged and left in place, that the target keeps its bytes until
 * commit, and that a failing producer or a discard changes nothing. They also check that no
 * temporary file is ever left beside the target.
 */
#include "core/error.h"
#include "core/fs/preparedfile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

using namespace sheaf;
using namespace sheaf::test;
namespace stdfs = std::filesystem;

namespace {

// The return of stat is ignored and st starts zero-filled, so a path with no target yields zeros;
// those are only compared in the unchanged rows, where a target exists.
struct stat statOf(const std::string& path)
{
    struct stat st { };
    ::stat(path.c_str(), &st);
    return st;
}

// Each piece, including empty ones, is passed to the writer as one chunk, in order.
fs::PreparedFile prepare(const std::string& path, const std::vector<std::string>& pieces)
{
    return fs::prepareReplacementStreamed(path, "write", [&](const fs::ChunkWriter& write) {
        for (const auto& p : pieces)
            write(p);
    });
}

// True when the folder holds exactly one entry, the target, so no temporary file remains.
bool onlyTarget(const TempDir& dir)
{
    return std::distance(stdfs::directory_iterator(dir.path()), stdfs::directory_iterator()) == 1;
}

std::string bigText(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i)
        s += "line " + std::to_string(i) + "\r\n";
    s.resize(n);
    return s;
}

// Probes whether the folder's file system accepts O_TMPFILE; the check that a new file has no name
// is made only where this succeeds.
bool unnamedFilesWork(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

TEST(PreparedReplacement, writesOnlyWhatDiffersAndLeavesAnEqualTargetAlone)
{
    // 3 << 20 is 3 MiB of text.
    const std::string big = bigText(3 << 20);
    std::string bigChanged = big;
    // The byte at offset 2.5 MiB has its lowest bit flipped, so the content differs while the size
    // stays the same.
    bigChanged[(5 << 20) / 2] ^= 1; // in the third block of the comparison
    // Cuts s into n-byte pieces, the last one shorter when s.size() is not a multiple of n.
    const auto split = [](const std::string& s, std::size_t n) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < s.size(); i += n)
            out.push_back(s.substr(i, n));
        return out;
    };
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::vector<std::string> pieces;
        bool unchanged;
    };
    // Equal bytes count as unchanged whatever the piece bounds, including an empty piece. A prefix
    // in either direction, or empty output over a non-empty target, is a change. The last row
    // feeds 2 MiB pieces, so a single chunk spans the comparison.
    const Case cases[] = {
        { "no target yet", std::nullopt, { "ab", "c" }, false },
        { "equal, other piece bounds", "abcdef", { "ab", "", "cdef" }, true },
        { "output a prefix of the target", "abcdef", { "abc" }, false },
        { "target a prefix of the output", "abc", { "abc", "def" }, false },
        { "differs inside a piece", "abcdef", { "abX", "def" }, false },
        { "empty output over a page", "abc", {}, false },
        { "large and equal", big, split(big, 1000), true },
        { "large, one byte differs far in", big, split(bigChanged, 1000), false },
        { "large, one piece over the buffer", big, split(bigChanged, 2 << 20), false },
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("p.htm");
        if (c.before)
            writeBytes(path, *c.before);
        // Taken before prepare so the unchanged rows can show the commit left the same inode and
        // modification time.
        const struct stat before = statOf(path);
        std::string expected;
        for (const auto& p : c.pieces)
            expected += p;

        fs::PreparedFile prepared = prepare(path, c.pieces);
        EXPECT_EQ(prepared.unchanged(), c.unchanged) << c.name;
        if (!c.before && unnamedFilesWork(dir.path())) {
            EXPECT_TRUE(stdfs::is_empty(dir.path())) << c.name << ": a new file has no name until it is put in place";
        }
        if (c.before) {
            EXPECT_EQ(readBytes(path), *c.before) << c.name << ": the target is untouched until the commit";
        }
        // Commit runs even for unchanged output; the target must then end with the expected bytes.
        fs::commitReplacement(prepared, path, "write");
        EXPECT_EQ(readBytes(path), expected) << c.name;
        EXPECT_TRUE(onlyTarget(dir)) << c.name << ": no temporary file stays";
        // Same inode and the same nanosecond mtime show the unchanged target was neither rewritten
        // nor swapped for a copy.
        if (c.unchanged) {
            const struct stat after = statOf(path);
            EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.name;
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.name;
        }
    }
}

TEST(PreparedReplacement, aFailingProducerOrADiscardLeavesTheTargetAsItWas)
{
    TempDir dir;
    const std::string path = dir.file("p.htm");
    writeBytes(path, "old page");
    // The producer's exception comes out of prepare, after it had already written a chunk.
    EXPECT_THROW(fs::prepareReplacementStreamed(path, "write",
                     [](const fs::ChunkWriter& write) {
                         write("new");
                         throw std::runtime_error("conversion failed");
                     }),
        std::runtime_error);
    EXPECT_EQ(readBytes(path), "old page");
    EXPECT_TRUE(onlyTarget(dir));

    fs::PreparedFile discarded = prepare(path, { "new page" });
    fs::discardReplacement(discarded);
    EXPECT_EQ(readBytes(path), "old page");
    EXPECT_TRUE(onlyTarget(dir));

    // A target made by someone else between the two steps, or after the
    // folder was listed, is replaced.
    const std::string late = dir.file("late.htm");
    fs::PreparedFile prepared = prepare(late, { "new" });
    writeBytes(late, "made meanwhile");
    fs::commitReplacement(prepared, late, "write");
    EXPECT_EQ(readBytes(late), "new");
    // Target::Missing prepares as if the target were absent, yet commit still replaces the file
    // now in its place.
    fs::PreparedFile listedMissing = fs::prepareReplacementStreamed(
        late, "write", [](const fs::ChunkWriter& write) { write("newer"); }, fs::Target::Missing);
    fs::commitReplacement(listedMissing, late, "write");
    EXPECT_EQ(readBytes(late), "newer");
    stdfs::remove(late);

    // A folder in the way is reported at the commit; nothing is left behind.
    const std::string folder = dir.file("d.htm");
    stdfs::create_directory(folder);
    fs::PreparedFile blocked = prepare(folder, { "x" });
    // The error appears at commit, not at prepare.
    EXPECT_THROW(fs::commitReplacement(blocked, folder, "write"), SheafError);
    EXPECT_TRUE(stdfs::is_directory(folder));
    // Exactly two entries remain, p.htm and the d.htm folder, so the failed commit left no
    // temporary behind.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir.path()), stdfs::directory_iterator()), 2);
}
