#pragma once

#include "core/ports/DialogControls.h"

#include <QTableWidget>

namespace tallyfox {

// A table of split entries as the converter's dialogue state gives them: one row per split with
// its category, memo and amount, rows 22 pixels high. The confirmation dialogue shows the splits
// in effect in one, the new-instruction dialogue the instruction's and the amount instruction's.
// The table shows the list; it holds none of it.
class SplitTable : public QTableWidget {
    Q_OBJECT
public:
    explicit SplitTable(const QString& outlet, QWidget* parent = nullptr);

    void render(const SplitTableControl& control);
};

} // namespace tallyfox
