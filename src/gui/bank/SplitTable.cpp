/*
 * Fills a read-only table from a list of split maps. A column's number serves as its header
 * position, its cell index and, through keyOf, the choice of its map key, so a change of columns
 * has to reach the enum, the header labels and keyOf together. The constructor settles the columns
 * and the look once; render can then run any number of times and keeps the cells it made before.
 */
#include "gui/bank/SplitTable.h"

#include "core/rules/Transaction.h"

#include <QHeaderView>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

enum Column { CategoryColumn, MemoColumn, AmountColumn, ColumnCount };

const QString& keyOf(int column)
{
    // A column without a case of its own reads the amount, so one added to the enum would repeat
    // the amounts until it gets a case here.
    switch (column) {
    case CategoryColumn:
        return split::category;
    case MemoColumn:
        return split::memo;
    default:
        return split::amount;
    }
}

} // namespace

SplitTable::SplitTable(const QString& outlet, QWidget* parent) : QTableWidget(0, ColumnCount, parent)
{
    setObjectName(outlet);
    setHorizontalHeaderLabels({tr("Category"), tr("Memo"), tr("Amount")});
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(22);
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(CategoryColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(MemoColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(AmountColumn, QHeaderView::ResizeToContents);
    header->setHighlightSections(false);
    // Room for four splits before the table scrolls.
    setMinimumHeight(header->sizeHint().height() + 4 * 22 + 2 * frameWidth());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SplitTable::render(const SplitTableControl& control)
{
    // Shrinking deletes the surplus rows with their items, while growing leaves the new cells
    // null. Going from 2 rows to 3 therefore reuses six items and creates three below.
    setRowCount(int(control.rows.size()));
    for (int row = 0; row < control.rows.size(); ++row) {
        const QVariantMap entry = control.rows.at(row).toMap();
        for (int column = 0; column < ColumnCount; ++column) {
            const QString value = entry.value(keyOf(column)).toString();
            QTableWidgetItem* cell = item(row, column);
            if (!cell) {
                cell = new QTableWidgetItem;
                setItem(row, column, cell);
            }
            cell->setText(value);
            cell->setToolTip(value);
            if (column == AmountColumn)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    setVisible(control.visible);
}

} // namespace tallyfox
