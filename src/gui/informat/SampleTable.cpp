/*
 * Shows sample rows in a table whose cells can open for selecting text. A state given to `render`
 * goes to the model, which resets itself only for a new revision or column count; the view
 * compares the same two values to know when to set the column widths again. In the other
 * direction, a selection made in a cell's editor goes through the delegate's callback into
 * `m_cellSelection`, and `cellTextSelected` tells the listeners. The model's editable flag decides
 * whether an editor can open.
 */
#include "gui/informat/SampleTable.h"

#include "core/scan/FormatKeys.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// The header cells' colour: cyan 0.56, magenta 0.07, yellow 0.98, black 0.21.
QColor headerColour()
{
    return QColor::fromCmykF(0.56f, 0.07f, 0.98f, 0.21f);
}

} // namespace

// Cells open in a read-only line edit: its text can be selected, not changed.
class CellTextDelegate final : public QStyledItemDelegate {
public:
    CellTextDelegate(SampleTable* table, std::function<void(const CellSelection&)> selected)
        : QStyledItemDelegate(table), m_selected(std::move(selected))
    {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(u"cellEditor"_s);
        editor->setReadOnly(true);
        editor->setFrame(false);
        const qsizetype row = index.row();
        const int column = index.column();
        // Row and column are copied, so the report does not depend on the index staying valid.
        // With nothing selected, QLineEdit gives start -1 and the length is 0: a cleared selection
        // is reported too.
        QObject::connect(editor, &QLineEdit::selectionChanged, editor, [this, editor, row, column] {
            m_selected({row, column, editor->selectionStart(), editor->selectedText().size()});
        });
        // The view deletes the editor when it closes; the QPointer then turns null by itself.
        m_editor = editor;
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::DisplayRole).toString());
    }
    // Does nothing, so that closing an editor writes nothing back to the model.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

    // The editor opened last, while it is open.
    QLineEdit* editor() const { return m_editor; }

private:
    std::function<void(const CellSelection&)> m_selected;
    mutable QPointer<QLineEdit> m_editor;
};

void SampleTableModel::setState(const SampleTableState& state)
{
    // A reset makes the view drop its selection and open editors, so it is kept for changed rows.
    // Rows that differ under an unchanged revision are not announced to the view. With revision 7
    // kept, 4 columns and one new title, only header sections 0 to 3 are announced.
    if (state.revision != m_state.revision || state.shownColumns != m_state.shownColumns) {
        beginResetModel();
        m_state = state;
        endResetModel();
        return;
    }
    const bool titles = state.columnTitles != m_state.columnTitles;
    m_state = state;
    if (titles && m_state.shownColumns > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_state.shownColumns - 1);
}

int SampleTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_state.rows.size());
}

int SampleTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_state.shownColumns;
}

QVariant SampleTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_state.rows.size())
        return {};
    // Made when the view asks, for the cells it shows: nothing is built ahead for the others.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::EditRole)
        return {};
    const TextTable::Row row = m_state.rows.at(index.row());
    if (index.column() >= row.size())
        return {}; // the row has fewer fields than the table columns
    return row.text(index.column());
}

QVariant SampleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // The one column of amounts is stored under the credit key; a person reads it as the
        // amounts, and "Credit" only beside a debit column.
        const QString title = m_state.columnTitles.value(section);
        if (title == informat::credit && !m_state.columnTitles.contains(informat::debit))
            return tr("Amount");
        return title;
    }
    case Qt::FontRole: {
        // The system font, bold.
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    case Qt::ForegroundRole:
        return headerColour();
    default:
        return {};
    }
}

Qt::ItemFlags SampleTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (m_editable)
        flags |= Qt::ItemIsEditable;
    return flags;
}

SampleTable::SampleTable(const QString& objectName, QWidget* parent) : QTableView(parent)
{
    setObjectName(objectName);
    m_model = new SampleTableModel(this);
    setModel(m_model);
    m_delegate = new CellTextDelegate(this, [this](const CellSelection& selection) {
        // Stored before the signal, so that a slot reading `cellSelection()` gets the new
        // selection.
        m_cellSelection = selection;
        Q_EMIT cellTextSelected();
    });
    setItemDelegate(m_delegate);
    setEditTriggers(QAbstractItemView::DoubleClicked);
    setWordWrap(false);
    setAlternatingRowColors(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(24);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void SampleTable::render(const SampleTableState& state)
{
    // Worked out before the stored values change below. The stored width and column count start at
    // -1, so the first call sets the widths; later calls with equal values leave widths the user
    // has dragged.
    const bool rebuilt = state.revision != m_revision || state.shownColumns != m_shownColumns;
    m_model->setState(state);
    if (rebuilt || state.columnWidth != m_columnWidth) {
        // With the minimum of 24, a width of 10 becomes 24 and one of 80 stays.
        for (int column = 0; column < state.shownColumns; ++column)
            setColumnWidth(column, std::max(state.columnWidth, horizontalHeader()->minimumSectionSize()));
    }
    m_revision = state.revision;
    m_shownColumns = state.shownColumns;
    m_columnWidth = state.columnWidth;
}

void SampleTable::setCellsEditable(bool editable)
{
    m_model->setCellsEditable(editable);
    // Clearing the flag does not close an editor that is open already.
    if (!editable && state() == QAbstractItemView::EditingState)
        closePersistentEditor(currentIndex());
}

void SampleTable::showTextSelected(const CellSelection& selection)
{
    const QModelIndex index = m_model->index(int(selection.row), selection.column);
    if (!index.isValid())
        return;
    scrollTo(index);
    setCurrentIndex(index);
    // `edit` has the delegate create the editor, so it comes before the text is selected.
    // Selecting it then reports the selection as a user's would be.
    edit(index);
    if (QLineEdit* editor = m_delegate->editor())
        editor->setSelection(int(selection.start), int(selection.length));
}

int SampleTable::selectedColumn() const
{
    // Counts a column only when all its cells are selected; with several, the first in the list is
    // returned.
    const QModelIndexList columns = selectionModel()->selectedColumns();
    return columns.isEmpty() ? -1 : columns.first().column();
}

} // namespace tallyfox
