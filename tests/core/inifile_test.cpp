/*
 * Tests settings::IniFile against a private-profile style file: case-insensitive sections and
 * keys, trimmed and unquoted values, and defaults for missing or non-integer entries. Each call
 * reads the file afresh, and each write rewrites the whole file with CR LF, keeping other lines
 * and creating missing folders. A write that fails leaves the previous file. The settings folder's
 * choice from the environment and the parsing and formatting of form positions are tested too.
 */
#include "core/error.h"
#include "core/settings/formposition.h"
#include "core/settings/inifile.h"
#include "core/settings/settingspath.h"
#include "core/text/sjis.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

using namespace sheaf;
using sheaf::sjis::sj;
using sheaf::test::readBytes;
using sheaf::test::TempDir;
using sheaf::test::writeBytes;

// Members initialize in declaration order, so dir exists before path is built and ini is bound to
// path, which no file holds yet.
class IniFileTest : public testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("Sheaf3.ini");
    settings::IniFile ini { path };
};

TEST_F(IniFileTest, readsThePrivateProfileForm)
{
    // The file uses LF only, and the reader accepts it.
    writeBytes(path,
        "[Customize]\nTreeFontSize=12\nShowMenuToolbar=0\n  TextFontName = \"" + sj("ＭＳ ゴシック")
            + "\"\nTreeBackColor=-2147483643\nTextLineSpace=abc\n"
              "[keyword]\n0=alpha\n2=\n5=Beta Gamma\n\n[Empty]\n");
    struct Case {
        const char* name;
        std::string section, key, expected;
    };
    const Case strings[] = {
        { "section and key without regard to case", "CUSTOMIZE", "treefontsize", "12" },
        { "enclosing quotes removed, blanks around name and value ignored", "Customize", "TextFontName",
            sj("ＭＳ ゴシック") },
        { "value to the end of the line", "Keyword", "5", "Beta Gamma" },
        { "empty value", "Keyword", "2", "" },
        { "missing key gives the default", "Keyword", "9", "default" },
        { "missing section gives the default", "None", "0", "default" },
    };
    for (const auto& c : strings) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ini.readString(c.section, c.key, "default"), c.expected);
    }
    EXPECT_EQ(ini.readInteger("Customize", "TreeFontSize", 10), 12);
    EXPECT_EQ(ini.readInteger("Customize", "TextLineSpace", 2), 2) << "not an integer";
    EXPECT_EQ(ini.readInteger("Customize", "Missing", 7), 7);
    EXPECT_FALSE(ini.readBool("Customize", "ShowMenuToolbar", true));
    EXPECT_TRUE(ini.readBool("Customize", "ShowMenuStatusbar", true));
    // -2147483643 is 0x80000005 as a signed 32-bit value; readColor returns it unchanged.
    EXPECT_EQ(ini.readColor("Customize", "TreeBackColor", 0), static_cast<std::int32_t>(0x80000005));
    // Keys come in file order, including "2" with an empty value.
    EXPECT_EQ(ini.readSection("Keyword"), (std::vector<std::string> { "0", "2", "5" }));
    EXPECT_TRUE(ini.sectionExists("empty"));
    EXPECT_TRUE(ini.readSectionValues("Empty").empty());
}

TEST_F(IniFileTest, writesKeepOtherLinesAndUseCrLf)
{
    // After writes, every line ends in CR LF, and the comment and blank lines stay. X=10 takes the
    // place of x=1 with the new spelling. z goes after the section's last key, before the blank
    // line, and the new section C follows a blank line.
    writeBytes(path, "; kept comment\n[A]\nx=1\n\n[B]\ny=2\n");
    ini.writeString("a", "X", "10"); // replaces in place, case-insensitively
    ini.writeString("A", "z", sj("値")); // appended to its section
    ini.writeInteger("C", "n", -5); // new section at the end
    EXPECT_EQ(readBytes(path),
        "; kept comment\r\n[A]\r\nX=10\r\nz=" + sj("値") + "\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nn=-5\r\n");
    ini.eraseSection("b");
    EXPECT_FALSE(ini.sectionExists("B"));
    EXPECT_EQ(ini.readInteger("C", "n", 0), -5);
    ini.deleteKey("A", "z");
    EXPECT_EQ(ini.readSection("A"), std::vector<std::string> { "X" });
}

// A write followed by an outside change to the file: the read sees the change.
TEST_F(IniFileTest, nothingIsCached)
{
    ini.writeString("S", "k", "first");
    writeBytes(path, "[S]\r\nk=changed elsewhere\r\n");
    EXPECT_EQ(ini.readString("S", "k", ""), "changed elsewhere");
}

TEST_F(IniFileTest, createsTheSettingsFolderOnFirstWrite)
{
    settings::IniFile nested(dir.file("a/b/Sheaf3.ini"));
    nested.writeBool("Customize", "ShowMenuFuncKey", true);
    EXPECT_EQ(readBytes(dir.file("a/b/Sheaf3.ini")), "[Customize]\r\nShowMenuFuncKey=1\r\n");
}

TEST_F(IniFileTest, failedWriteLeavesThePreviousFile)
{
    // Larger than the file-size limit below, so the temporary file cannot be written.
    const std::string original = "[S]\r\nk=" + std::string(2000, 'v') + "\r\n";
    writeBytes(path, original);
    // With SIGXFSZ ignored, going past the limit makes the write fail with an error instead of
    // killing the test, and IniFile turns that into a SheafError. The old limit is restored before
    // the file is read back.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(ini.writeString("S", "other", "x"), SheafError);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(readBytes(path), original);
}

// SHEAF3_HOME names the folder itself. Without it, the folder is sheaf3 under XDG_CONFIG_HOME.
TEST(SettingsFolder, environmentDecides)
{
    TempDir dir;
    ::setenv("SHEAF3_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(settings::settingsFolder(), dir.path());
    ::unsetenv("SHEAF3_HOME");
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(settings::settingsFolder(), dir.path() + "/sheaf3");
}

TEST(FormPosition, parseAndFormat)
{
    settings::FormRect r;
    // Left, top, width and height are comma-separated, in that order.
    settings::parseFormPosition("10,20,300,400", r);
    EXPECT_EQ(r, (settings::FormRect { 10, 20, 300, 400 }));

    settings::FormRect partial { 1, 1, 1, 1 };
    // Fields are applied left to right until one fails: "5,6" sets two fields and then throws for
    // the missing ones.
    EXPECT_THROW(settings::parseFormPosition("5,6", partial), SheafError);
    EXPECT_EQ(partial, (settings::FormRect { 5, 6, 1, 1 })) << "items before the failure are applied";
    EXPECT_THROW(settings::parseFormPosition("5,x,7,8", partial), SheafError);

    // Negative left and top are written as 0; the width and height stay.
    EXPECT_EQ(settings::formatFormPosition({ -8, -3, 870, 460 }), "0,0,870,460");
}
