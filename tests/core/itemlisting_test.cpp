/*
 * Tests utility::listItems, which turns each item into text columns and flags items whose file is
 * missing, and the two duplicate finders. Each finder returns groups of item indexes for equal
 * file names or equal serials. File names match by their name part regardless of folder and case,
 * and the groups come in the order of their first items.
 */
#include "core/text/sjis.h"
#include "core/utility/itemlisting.h"
#include "support/projectbuilder.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace sheaf;
using namespace sheaf::test;

TEST(ItemListing, columns)
{
    TempDir dir;
    project::ItemList items = makeItems({ { 0, "Intro" }, { 1, "Missing" } }, dir.path());
    // 1,234,567 bytes shows the thousands separators in the size column, which is padded to 12
    // characters.
    writeBytes(items[0]->sFileName, std::string(1234567, 'x'));
    items[0]->bTag2 = 1;
    const auto rows = utility::listItems(items);
    ASSERT_EQ(rows.size(), 2u);
    const auto& c = rows[0].columns;
    EXPECT_EQ(c[0], "Intro");
    EXPECT_EQ(c[1], "    0");
    EXPECT_EQ(c[2], "       2");
    EXPECT_EQ(c[3], "0");
    EXPECT_EQ(c[5], "1");
    EXPECT_EQ(c[7], "   1,234,567");
    EXPECT_EQ(c[8], "Intro.txt");
    EXPECT_EQ(c[9], dir.path());
    EXPECT_EQ(c[10].size(), 19u);
    EXPECT_FALSE(rows[0].fileMissing);
    EXPECT_TRUE(rows[1].fileMissing);
    // A missing file lists size 0 and "0" in its last column instead of the 19 characters of an
    // existing file.
    EXPECT_EQ(rows[1].columns[7], "           0");
    EXPECT_EQ(rows[1].columns[10], "0");
}

TEST(ItemListing, duplicates)
{
    project::ItemList items = makeItems({ { 0, "a" }, { 0, "b" }, { 0, "c" }, { 0, "d" } });
    // A Windows-style path in another folder still matches item 0 by name alone.
    items[2]->sFileName = "C:\\other\\A.TXT"; // same name as item 0 in another folder, other case
    items[1]->nSerial = 9;
    items[2]->nSerial = 9;
    items[3]->nSerial = 9;
    EXPECT_EQ(utility::duplicateFileNames(items), (std::vector<std::vector<std::size_t>> { { 0, 2 } }));
    EXPECT_EQ(utility::duplicateSerials(items), (std::vector<std::vector<std::size_t>> { { 1, 2, 3 } }));
    project::ItemList none = makeItems({ { 0, "a" }, { 0, "b" } });
    EXPECT_TRUE(utility::duplicateFileNames(none).empty());
    EXPECT_TRUE(utility::duplicateSerials(none).empty());

    // Several groups come in the order of their first items, each in item order.
    project::ItemList many
        = makeItems({ { 0, "a" }, { 0, "b" }, { 0, "c" }, { 0, "d" }, { 0, "e" }, { 0, "f" }, { 0, "g" } });
    // Trace: 70000 at 0, 2 and 6, 5 at 1 and 3, and 3 at 4 and 5 make three groups, ordered by
    // first index 0, 1 and 4.
    const int serials[] = { 70000, 5, 70000, 5, 3, 3, 70000 };
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i]->nSerial = serials[i];
    EXPECT_EQ(
        utility::duplicateSerials(many), (std::vector<std::vector<std::size_t>> { { 0, 2, 6 }, { 1, 3 }, { 4, 5 } }));
}
