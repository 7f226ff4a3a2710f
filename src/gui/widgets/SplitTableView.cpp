/*
 * Shows split rows that belong to someone else and reports what the user does to them. A value
 * typed into a cell travels from the delegate to the model's setData, which only emits cellEdited;
 * the cell shows the new value once the owner answers with render. Render hands the rows to the
 * model, which works out the smallest change in row count, and drops the selection when that count
 * changed. Selection changes go out as rowsSelected with sorted row numbers.
 */
#include "gui/widgets/SplitTableView.h"

#include "core/rules/Transaction.h"
#include "gui/widgets/ZuNSComboBoxPlus.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>

#include <algorithm>

namespace tallyfox {

namespace {

// The order is the order on screen. ColumnCount must stay last, as it serves as the number of
// columns (3).
enum Column { CategoryColumn, MemoColumn, AmountColumn, ColumnCount };

} // namespace

// The rows as last rendered; a typed value goes to the owner, whose answer is rendered.
class SplitTableView::Model final : public QAbstractTableModel {
public:
    explicit Model(SplitTableView& view) : QAbstractTableModel(&view), m_view(view) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        if (role == Qt::TextAlignmentRole && index.column() == AmountColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
            return {};
        // A row is a map under the split keys; a key it lacks shows as an empty cell.
        return m_rows.at(index.row()).toMap().value(keyOf(index.column())).toString();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case CategoryColumn:
            return SplitTableView::tr("Category");
        case MemoColumn:
            return SplitTableView::tr("Memo");
        default:
            return SplitTableView::tr("Amount");
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }

    // Leaves m_rows alone and answers true even if the owner turns the value down: only the next
    // setRows changes what is shown.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole || index.row() >= m_rows.size())
            return false;
        Q_EMIT m_view.cellEdited(index.row(), keyOf(index.column()), value.toString());
        return true;
    }

    // Shows the rows in place of the ones before: rows added or removed at the end, the others
    // changed where they stand, so that a cell being stored keeps its editor. Answers whether the
    // number of rows changed.
    bool setRows(const QVariantList& rows)
    {
        // Equal rows send no signals at all, so rendering the same state again disturbs neither
        // selection nor editor.
        if (rows == m_rows)
            return false;
        const qsizetype before = m_rows.size();
        if (rows.size() > before) {
            // Going from 2 rows to 3 announces row 2 as new, wherever the split was really added;
            // the dataChanged below then refreshes the rows whose contents have shifted.
            beginInsertRows({}, int(before), int(rows.size() - 1));
            m_rows = rows;
            endInsertRows();
        } else if (rows.size() < before) {
            // Going from 4 rows to 2 announces rows 2 to 3 as removed. Deleting the first split is
            // therefore also shown as a removal at the end, with the remaining rows refreshed.
            beginRemoveRows({}, int(rows.size()), int(before - 1));
            m_rows = rows;
            endRemoveRows();
        } else {
            m_rows = rows;
        }
        // Without rows there is no valid last index to name, so the signal is left out.
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size() - 1), ColumnCount - 1));
        return rows.size() != before;
    }

private:
    SplitTableView& m_view;
    QVariantList m_rows;
};

const QString& SplitTableView::keyOf(int column)
{
    switch (column) {
    case CategoryColumn:
        return split::category;
    case MemoColumn:
        return split::memo;
    default:
        return split::amount;
    }
}

SplitTableView::SplitTableView(const QString& outlet, QWidget* parent) : ZuCellTableView(parent)
{
    setObjectName(outlet);
    m_model = new Model(*this);
    setModel(m_model);
    auto* delegate = new ZuCellDelegate(this);
    // Called for each category cell that is opened. All these fields share m_categories as their
    // store, so the store has to live as long as the view.
    delegate->setListField(CategoryColumn, [this](QWidget* cellParent) {
        auto* field = new ZuNSComboBoxPlus(cellParent);
        field->setObjectName(QStringLiteral("splitCategoryCell"));
        field->setStore(&m_categories);
        field->setNumberOfVisibleItems(10, false);
        return field;
    });
    setItemDelegate(delegate);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setShowGrid(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(22);
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(CategoryColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(MemoColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(AmountColumn, QHeaderView::Interactive);
    header->resizeSection(AmountColumn, 110);
    header->setHighlightSections(false);
    // Room for four splits before the table scrolls.
    setMinimumHeight(header->sizeHint().height() + 4 * 22 + 2 * frameWidth());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // This follows changes made by code too: the clearSelection in render and the select in
    // editCategory reach the owner as rowsSelected when they alter the selection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Q_EMIT rowsSelected(selectedRows()); });
}

SplitTableView::~SplitTableView() = default;

void SplitTableView::render(const SplitTableControl& control)
{
    // Splits added or deleted: nothing is selected any more.
    if (m_model->setRows(control.rows))
        selectionModel()->clearSelection();
    setVisible(control.visible);
}

// A row outside the table gives an invalid index and nothing happens, so the owner must render an
// added split before asking to edit it.
void SplitTableView::editCategory(qsizetype row)
{
    const QModelIndex index = m_model->index(int(row), CategoryColumn);
    if (!index.isValid())
        return;
    setFocus(Qt::OtherFocusReason);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The row is already selected; NoUpdate moves the current cell without touching that
    // selection.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    edit(index);
}

// The selection model promises no order, so the rows are sorted: row 4 picked before row 1 still
// gives 1, 4.
QList<qsizetype> SplitTableView::selectedRows() const
{
    QList<qsizetype> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace tallyfox
