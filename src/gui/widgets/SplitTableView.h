#pragma once

#include "core/ports/DialogControls.h"
#include "core/rules/Categories.h"
#include "gui/widgets/ZuCellEditing.h"

#include <QList>
#include <QString>

namespace tallyfox {

// An editable table of split entries: one row per split with its category, memo and amount,
// rows 22 pixels high, the category cells list fields over the category list that complete as
// the user types (ZuNSComboBoxPlus). It shows the rows its owner renders and hands every value
// typed into a cell (cellEdited, with the split key of its column) and every selection
// (rowsSelected) back; it holds no split of its own. The instruction editor's two split tables
// are these; the bank dialogues' split tables can be.
class SplitTableView : public ZuCellTableView {
    Q_OBJECT
public:
    explicit SplitTableView(const QString& outlet, QWidget* parent = nullptr);
    ~SplitTableView() override;

    // Shows the rows and whether the table is shown. While the number of rows stays, the
    // selection and the cell being edited stay; splits added or deleted leave nothing selected.
    void render(const SplitTableControl& control);
    // Starts editing the category cell of `row`, its text selected.
    void editCategory(qsizetype row);
    QList<qsizetype> selectedRows() const;

    // The split key ("category", "memo" or "amount") of a column.
    static const QString& keyOf(int column);

Q_SIGNALS:
    void cellEdited(qsizetype row, const QString& key, const QString& value);
    void rowsSelected(const QList<qsizetype>& rows);

private:
    class Model;

    Model* m_model = nullptr;
    Categories m_categories; // the category cells' list and typed text
};

} // namespace tallyfox
