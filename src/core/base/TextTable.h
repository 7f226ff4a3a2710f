#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>

namespace tallyfox {

// Rows of text cells, kept compactly: the text of every cell one after another in one buffer,
// and the end of each cell and of each row as offsets. A table of thousands of rows is three
// allocations, freed as three; a cell becomes a string of its own only when it is asked for.
// Copies share the data (Qt's implicit sharing), so a state that carries a table is cheap to
// copy and to compare with its copy.
class TextTable {
public:
    // One row: its cells by column, from 0. A view into its table, which must outlive it.
    class Row {
    public:
        qsizetype size() const { return m_last - m_first; }
        bool isEmpty() const { return m_last == m_first; }
        // The cell's text; empty for a column past the row's last cell.
        QStringView cell(qsizetype column) const
        {
            return column < 0 || column >= size() ? QStringView() : m_table->cellAt(m_first + column);
        }
        QString text(qsizetype column) const { return cell(column).toString(); }

    private:
        friend class TextTable;
        Row(const TextTable* table, qsizetype first, qsizetype last)
            : m_table(table), m_first(first), m_last(last)
        {}
        const TextTable* m_table;
        qsizetype m_first; // the row's first cell among all cells
        qsizetype m_last;  // one past its last
    };

    TextTable() = default;
    // A table of these rows, each a list of cells (tests and small tables).
    TextTable(std::initializer_list<QStringList> rows);

    qsizetype size() const { return m_rowEnds.size(); }
    bool isEmpty() const { return m_rowEnds.isEmpty(); }
    // The row at `row`, which must be below size().
    Row at(qsizetype row) const { return Row(this, row == 0 ? 0 : m_rowEnds.at(row - 1), m_rowEnds.at(row)); }
    Row operator[](qsizetype row) const { return at(row); }
    // The cell's text; empty for a row or column outside the table.
    QStringView cell(qsizetype row, qsizetype column) const
    {
        return row < 0 || row >= size() ? QStringView() : at(row).cell(column);
    }
    // At most `count` rows from `from` on, as a table of their own.
    TextTable mid(qsizetype from, qsizetype count) const;

    // ---- Building: cells are appended to the row being built, which endRow() closes ----

    void clear();
    void reserve(qsizetype rows, qsizetype cells, qsizetype characters);
    void appendCell(QStringView text);
    void appendCell(QLatin1StringView text);
    void endRow() { m_rowEnds.append(m_cellEnds.size()); }

    bool operator==(const TextTable&) const = default;

private:
    QStringView cellAt(qsizetype cell) const
    {
        const qsizetype start = cell == 0 ? 0 : m_cellEnds.at(cell - 1);
        return QStringView(m_text).sliced(start, m_cellEnds.at(cell) - start);
    }

    QString m_text;              // every cell's text, in row and column order
    QList<qsizetype> m_cellEnds; // per cell: the end of its text in m_text
    QList<qsizetype> m_rowEnds;  // per row: one past its last cell
};

} // namespace tallyfox
