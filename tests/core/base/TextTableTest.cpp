// The compact table of text cells: rows of different lengths, empty cells, cells outside the
// table, a part of it, and copies.
#include "core/base/TextTable.h"

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

TEST(TextTableTest, cellsAreFoundByRowAndColumnAndNothingOutsideTheRows)
{
    TextTable table{{u"01/02/2024"_s, u""_s, u"Caf\u00e9"_s}, {}, {u"x"_s}};
    table.appendCell(QLatin1StringView("last"));
    table.appendCell(QStringView());
    table.endRow();

    ASSERT_EQ(table.size(), 4);
    EXPECT_EQ(table.at(0).size(), 3);
    EXPECT_EQ(table.at(0).text(0), u"01/02/2024"_s);
    EXPECT_TRUE(table.at(0).cell(1).isEmpty());
    EXPECT_EQ(table.at(0).text(2), u"Caf\u00e9"_s);
    EXPECT_TRUE(table.at(1).isEmpty()); // a row without cells takes none of its neighbours'
    EXPECT_EQ(table.at(2).size(), 1);
    EXPECT_EQ(table.at(2).text(0), u"x"_s);
    EXPECT_EQ(table.at(3).size(), 2);
    EXPECT_EQ(table.at(3).text(0), u"last"_s);
    EXPECT_TRUE(table.at(3).cell(1).isEmpty());
    const struct {
        qsizetype row, column;
    } outside[] = {{-1, 0}, {4, 0}, {0, -1}, {0, 3}, {1, 0}, {2, 1}};
    for (const auto& c : outside)
        EXPECT_TRUE(table.cell(c.row, c.column).isEmpty()) << c.row << " " << c.column;
}

TEST(TextTableTest, aPartHoldsItsRowsAndCopiesCompareByTheirCells)
{
    const TextTable table{{u"a"_s, u"b"_s}, {u"c"_s}, {u"d"_s, u"e"_s, u"f"_s}};
    const TextTable part = table.mid(1, 5); // runs to the end
    ASSERT_EQ(part.size(), 2);
    EXPECT_EQ(part.at(0).text(0), u"c"_s);
    EXPECT_EQ(part.at(1).text(2), u"f"_s);
    EXPECT_TRUE(table.mid(3, 2).isEmpty());
    EXPECT_EQ(table.mid(-2, 1), (TextTable{{u"a"_s, u"b"_s}}));

    TextTable copy = table;
    EXPECT_EQ(copy, table);
    copy.appendCell(u"g"_s);
    copy.endRow();
    EXPECT_NE(copy, table);
    EXPECT_EQ(table.size(), 3); // the copy's rows are its own
    // The same texts cut into other cells are another table.
    EXPECT_NE((TextTable{{u"ab"_s}}), (TextTable{{u"a"_s, u"b"_s}}));
}
