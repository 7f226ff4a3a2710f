/*
 * Puts a ListTable on screen as a table with Add and Delete buttons and an error line. The
 * ListTable holds the data, the selection and the messages; the model here keeps no copy and reads
 * it at each request. Each user action goes to the ListTable first, and render then brings the
 * selection, message and buttons in line with its state. Actions that can change the rows also
 * reset the model. While the code itself alters the view, m_rendering is set so that the change is
 * not taken for the user's.
 */
#include "gui/widgets/ZuCellTableViewArray.h"

#include <QDialog>
#include <QDialogButtonBox>

#include "gui/widgets/ZuCellEditing.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

// The rows as the ListTable holds them, read at every paint; edits go to the ListTable.
class ZuCellTableViewArray::Model final : public QAbstractTableModel {
public:
    explicit Model(ZuCellTableViewArray& owner) : QAbstractTableModel(&owner), m_owner(owner) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_owner.m_table.numberOfRows());
    }

    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_owner.m_table.numberOfColumns();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const ListTable& table = m_owner.m_table;
        // A tick box column answers no text role, otherwise the value would be written beside the
        // box.
        if (table.isCheckBox(index.column())) {
            if (role != Qt::CheckStateRole)
                return {};
            return table.objectValue(index.row(), index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
            return {};
        const QVariant value = table.objectValue(index.row(), index.column());
        const QStringList& choices = table.columns().at(index.column()).choices;
        if (choices.isEmpty())
            return value.toString();
        // A pop-up cell shows its item; an empty value is the first.
        const qint64 chosen = value.toString().isEmpty() ? 0 : value.toLongLong();
        // The pop-up editor needs the index, while display and tooltip need the words. An index
        // outside the list shows as an empty string.
        if (role == Qt::EditRole)
            return chosen;
        return choices.value(chosen);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        const QList<ListTableColumn>& columns = m_owner.m_table.columns();
        return section >= 0 && section < columns.size() ? columns.at(section).title : QString();
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // A tick box is toggled and never opens an editor, so it gets the checkable flag in place
        // of the editable one.
        if (m_owner.m_table.isCheckBox(index.column()))
            return m_owner.m_table.isEditable(index.column()) ? flags | Qt::ItemIsUserCheckable : flags;
        if (m_owner.m_table.isEditable(index.column()))
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid())
            return false;
        if (role == Qt::CheckStateRole && m_owner.m_table.isCheckBox(index.column())) {
            // The table receives a plain bool; any state other than Checked counts as false.
            m_owner.cellEdited(index, value.toInt() == int(Qt::Checked));
            return true;
        }
        if (role != Qt::EditRole)
            return false;
        // No dataChanged is sent here, since cellEdited resets the whole model.
        m_owner.cellEdited(index, value);
        return true;
    }

    // The reset comes in two halves so that the owner can change the ListTable between them, with
    // the view told before and after.
    void aboutToReset() { beginResetModel(); }
    void didReset() { endResetModel(); }

private:
    ZuCellTableViewArray& m_owner;
};

ZuCellTableViewArray::ZuCellTableViewArray(const QString& outlet, QWidget* parent) : QWidget(parent)
{
    setObjectName(outlet);
    m_model = new Model(*this);
    m_view = new ZuCellTableView(this);
    m_view->setObjectName(u"tableView"_s);
    m_view->setModel(m_model);
    m_delegate = new ZuCellDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setAlternatingRowColors(true);
    m_view->setWordWrap(false);
    m_view->setShowGrid(false);
    m_view->verticalHeader()->setVisible(false);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(22);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    m_errorMsgField = new QLabel(this);
    m_errorMsgField->setObjectName(u"errorMsgField"_s);
    // Messages are shown literally, even if a value quoted in them looks like markup.
    m_errorMsgField->setTextFormat(Qt::PlainText);
    m_errorMsgField->setWordWrap(true);
    QPalette warning = m_errorMsgField->palette();
    warning.setColor(QPalette::WindowText, QColor(0xB0, 0x1C, 0x1C));
    m_errorMsgField->setPalette(warning);
    m_errorMsgField->hide();

    m_addButton = new QPushButton(tr("Add"), this);
    m_addButton->setObjectName(u"addButton"_s);
    // Push buttons in a dialog are auto-default unless told otherwise; without this, having the
    // focus would make Add the button that Return presses.
    m_addButton->setAutoDefault(false);
    m_deleteButton = new QPushButton(tr("Delete"), this);
    m_deleteButton->setObjectName(u"deleteButton"_s);
    m_deleteButton->setAutoDefault(false);
    m_deleteButton->setEnabled(false);

    auto* buttons = m_buttonRow = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_errorMsgField);
    layout->addLayout(buttons);

    // Lets the ListTable have an open cell stored without knowing the view. With no cell open it
    // does nothing.
    m_table.endEditing = [this] { m_view->endEditing(true); };
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        m_table.addEntryToTable();
        reload();
    });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] {
        m_table.deleteSelectedEntriesFromTable();
        reload();
    });
    // The selection model exists only since setModel above; giving the view another model would
    // replace it and lose this connection.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ZuCellTableViewArray::userSelectionChanged);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // In tables that do not open entries, a double-click is left to the edit triggers set in
        // configure.
        if (!m_table.opensEntriesOnDoubleClick())
            return;
        m_table.doubleClicked(index.row());
        reload();
    });
}

// Left to the base class, the view would be deleted with the other child widgets, after the member
// m_table is already gone.
ZuCellTableViewArray::~ZuCellTableViewArray()
{
    // The view goes before the table its model reads.
    delete m_view;
    m_view = nullptr;
}

void ZuCellTableViewArray::initWithArray(QVariantList* array, const QList<ListTableColumn>& columns,
                                         const QStringList& keys, ListTableDelegate delegate)
{
    // A cell still open belongs to the old rows, so its text is abandoned before the new array
    // arrives.
    m_view->endEditing(false);
    m_table.initWithArray(array, columns, keys, std::move(delegate));
    reload();
}

// Runs at every reload, because the columns and the meaning of a double-click come from m_table
// and may be new after initWithArray.
void ZuCellTableViewArray::configure()
{
    const QList<ListTableColumn>& columns = m_table.columns();
    for (int column = 0; column < columns.size(); ++column) {
        if (!columns.at(column).choices.isEmpty())
            m_delegate->setChoices(column, columns.at(column).choices);
    }
    // A double-click that opens the entry must not also edit its cell.
    m_view->setEditTriggers(m_table.opensEntriesOnDoubleClick()
                                ? QAbstractItemView::EditKeyPressed
                                : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::SelectedClicked);
}

// The ListTable decides the code; the reload afterwards shows the state it has left.
int ZuCellTableViewArray::ok()
{
    const int code = m_table.ok();
    reload();
    return code;
}

int ZuCellTableViewArray::cancel()
{
    // Abandoning the cell first matters: the endEditing hook given to m_table stores, but now it
    // would find no open editor.
    m_view->endEditing(false);
    const int code = m_table.cancel();
    reload();
    return code;
}

void ZuCellTableViewArray::reloadData()
{
    reload();
}

void ZuCellTableViewArray::setListField(int column, std::function<ZuNSComboBoxPlus*(QWidget* parent)> make)
{
    m_delegate->setListField(column, std::move(make));
}

void ZuCellTableViewArray::setAddButtonShown(bool shown)
{
    m_addButton->setVisible(shown);
}

// Relies on the stretch staying last: with Add, Delete and the stretch, count() is 3 and the
// button goes in at 2, right after Delete.
void ZuCellTableViewArray::addToButtonRow(QWidget* button)
{
    // Before the stretch that ends the row.
    m_buttonRow->insertWidget(m_buttonRow->count() - 1, button);
}

// Shows everything anew after the rows may have changed. The reset throws away the view's
// selection and current cell, so render has to follow and restore them from the state of m_table.
void ZuCellTableViewArray::reload()
{
    configure();
    {
        const QScopedValueRollback<bool> rollback(m_rendering, true);
        m_model->aboutToReset();
        m_model->didReset();
    }
    render();
}

// Brings the view in line with the state of m_table without resetting the rows, so it may run
// after a mere change of selection. Scrolling and editing come last, as they need the rows and
// selection in place.
void ZuCellTableViewArray::render()
{
    const ListTable::State& state = m_table.state();
    {
        const QScopedValueRollback<bool> rollback(m_rendering, true);
        QItemSelectionModel* selection = m_view->selectionModel();
        // Each selected row becomes a range from the first to the last column; selecting the first
        // cell alone would not count as a selected row.
        QItemSelection rows;
        const int lastColumn = m_model->columnCount() - 1;
        for (const qsizetype row : state.selectedRows)
            rows.select(m_model->index(int(row), 0), m_model->index(int(row), lastColumn));
        if (rows != selection->selection())
            selection->select(rows, QItemSelectionModel::ClearAndSelect);
        // The current cell moves only when it lies outside the selection. With rows 3 and 4
        // selected and the current cell in row 0, it goes to row 3, column 0; in row 4 it would
        // stay.
        if (!state.selectedRows.isEmpty() && !state.selectedRows.contains(selection->currentIndex().row()))
            selection->setCurrentIndex(m_model->index(int(state.selectedRows.first()), 0),
                                       QItemSelectionModel::NoUpdate);
    }
    if (m_errorMsgField->text() != state.errorMsgField.text)
        m_errorMsgField->setText(state.errorMsgField.text);
    m_errorMsgField->setVisible(state.errorMsgField.visible);
    m_deleteButton->setEnabled(state.deleteButton.enabled);

    if (const std::optional<qsizetype> row = m_table.takeScrollRequest())
        m_view->scrollTo(m_model->index(int(*row), 0));
    if (const std::optional<ListTableCell> cell = m_table.takeEditRequest()) {
        const QModelIndex index = m_model->index(int(cell->row), cell->column);
        // A request for a row that does not exist or a column that cannot be edited is dropped
        // without a message.
        if (index.isValid() && m_table.isEditable(cell->column)) {
            m_view->setFocus(Qt::OtherFocusReason);
            m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            m_view->edit(index);
        }
    }
}

// Stores an edited value between the two halves of a reset, because the ListTable may reorder or
// change its rows in answer. The delegate has closed the editor by then, so the reset does not
// take it away in mid-edit.
void ZuCellTableViewArray::cellEdited(const QModelIndex& index, const QVariant& value)
{
    {
        const QScopedValueRollback<bool> rollback(m_rendering, true);
        m_model->aboutToReset();
        // Column comes before row here, unlike in a model index: row 2, column 1 is passed as 1,
        // 2.
        m_table.setObjectValue(value, index.column(), index.row());
        m_model->didReset();
    }
    render();
}

void ZuCellTableViewArray::userSelectionChanged()
{
    // Breaks the circle: render selects rows, which raises the signal connected to this method,
    // which would call render again.
    if (m_rendering)
        return;
    QList<qsizetype> rows;
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    rows.reserve(selected.size());
    for (const QModelIndex& index : selected)
        rows.append(index.row());
    // The ListTable may settle on another selection than the user's; render then shows its answer.
    m_table.selectionDidChange(rows);
    render();
}

QDialogButtonBox* listTableButtons(QDialog* window)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, window);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(u"okButton"_s);
    ok->setAutoDefault(false);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setObjectName(u"cancelButton"_s);
    cancel->setAutoDefault(false);
    // Accept and reject are virtual, so a window that overrides them ends its table there before
    // it closes.
    QObject::connect(buttons, &QDialogButtonBox::accepted, window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::reject);
    return buttons;
}

} // namespace tallyfox
