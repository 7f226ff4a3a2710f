// The learning dialogue's sample table as the view shows it: each cell's text from the compact
// rows, nothing for a cell past a short row, new rows shown when their revision changes, and a
// retitled column without the rows being built again.
#include "gui/informat/SampleTable.h"

#include <QHeaderView>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

SampleTableState stateOf(const TextTable& rows, quint64 revision, int shownColumns)
{
    SampleTableState state;
    state.rows = rows;
    state.revision = revision;
    state.shownColumns = shownColumns;
    state.columnWidth = 80;
    state.selectedRow = 0;
    return state;
}

} // namespace

TEST(SampleTableViewTest, showsTheRowsCellsAndTheirChanges)
{
    SampleTable table(u"table"_s);
    table.resize(500, 300);
    const TextTable rows{{u"01/02/2024"_s, u"Caf\u00e9"_s, u"-3.50"_s}, {u"01/03/2024"_s}};
    table.render(stateOf(rows, 1, 3));

    const QAbstractItemModel* model = table.model();
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->index(0, 1).data(), QVariant(u"Caf\u00e9"_s));
    EXPECT_EQ(model->index(0, 2).data(Qt::ToolTipRole), QVariant(u"-3.50"_s));
    EXPECT_EQ(model->index(1, 0).data(), QVariant(u"01/03/2024"_s));
    EXPECT_FALSE(model->index(1, 1).data().isValid()); // the row has no such field
    EXPECT_EQ(table.columnWidth(2), 80);

    // A title given: the same rows, the header told.
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy titled(model, &QAbstractItemModel::headerDataChanged);
    SampleTableState titledState = stateOf(rows, 1, 3);
    titledState.columnTitles = QStringList{u"Date"_s, QString(), QString()};
    table.render(titledState);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(titled.count(), 1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal), QVariant(u"Date"_s));

    // The one column of amounts reads "Amount"; beside a debit column it is the credit column.
    titledState.columnTitles = QStringList{u"Date"_s, QString(), u"Credit"_s};
    table.render(titledState);
    EXPECT_EQ(model->headerData(2, Qt::Horizontal), QVariant(u"Amount"_s));
    titledState.columnTitles = QStringList{u"Date"_s, u"Debit"_s, u"Credit"_s};
    table.render(titledState);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal), QVariant(u"Debit"_s));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal), QVariant(u"Credit"_s));

    // The sample cut anew: the new rows.
    table.render(stateOf(TextTable{{u"01/02/2024,Caf\u00e9,-3.50"_s}}, 2, 1));
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->columnCount(), 1);
    EXPECT_EQ(model->index(0, 0).data(), QVariant(u"01/02/2024,Caf\u00e9,-3.50"_s));
}
