#pragma once

#include "core/ports/FormatLearningPort.h"

#include <QAbstractTableModel>
#include <QTableView>

namespace tallyfox {

class CellTextDelegate;

// The sample table's rows as a table model: a cell per field of each row, the header
// titles the fields given to the columns. Rebuilt only when the rows themselves change (their
// revision), so that a click that only retitles a column costs a header repaint.
class SampleTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setState(const SampleTableState& state);
    // Whether cells open an editor in which text can be selected (a label question).
    void setCellsEditable(bool editable) { m_editable = editable; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    SampleTableState m_state;
    bool m_editable = false;
};

// The table of sample transactions of the learning dialogue's second and third windows. Its
// header shows, in bold, which field each column was given and the mark of a chosen label.
// Double-clicking a cell of an editable table opens the cell's text for selecting (not for
// changing); the selection is reported as it changes.
class SampleTable final : public QTableView {
    Q_OBJECT
public:
    explicit SampleTable(const QString& objectName, QWidget* parent = nullptr);

    // Shows the rows, the column widths and titles of `state`.
    void render(const SampleTableState& state);
    void setCellsEditable(bool editable);
    // Opens the editor on that cell with its text selected from `start` for `length`.
    void showTextSelected(const CellSelection& selection);
    // The text selected in the cell editor last opened (empty when none is selected).
    const CellSelection& cellSelection() const { return m_cellSelection; }
    void clearCellSelection() { m_cellSelection = {}; }
    // The column selected, or -1.
    int selectedColumn() const;

Q_SIGNALS:
    void cellTextSelected();

private:
    SampleTableModel* m_model = nullptr;
    CellTextDelegate* m_delegate = nullptr;
    CellSelection m_cellSelection;
    quint64 m_revision = 0;
    int m_columnWidth = -1;
    int m_shownColumns = -1;
};

} // namespace tallyfox
