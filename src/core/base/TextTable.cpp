/*
 * Builds a table by appending text to one buffer and noting where each cell ends, then where each
 * row ends, so cells belong to no row until endRow() runs.
 */
#include "core/base/TextTable.h"

#include <algorithm>

namespace tallyfox {

TextTable::TextTable(std::initializer_list<QStringList> rows)
{
    for (const QStringList& row : rows) {
        for (const QString& cell : row)
            appendCell(QStringView(cell));
        endRow();
    }
}

TextTable TextTable::mid(qsizetype from, qsizetype count) const
{
    TextTable part;
    // A negative start moves to 0 without shortening the count: mid(-2, 3) gives rows 0 to 2.
    from = std::max<qsizetype>(from, 0);
    // With 5 rows, mid(3, 10) stops at 5 and copies rows 3 and 4.
    const qsizetype to = std::min(size(), from + std::max<qsizetype>(count, 0));
    for (qsizetype row = from; row < to; ++row) {
        const Row cells = at(row);
        for (qsizetype column = 0; column < cells.size(); ++column)
            part.appendCell(cells.cell(column));
        part.endRow();
    }
    return part;
}

void TextTable::clear()
{
    m_text.clear();
    m_cellEnds.clear();
    m_rowEnds.clear();
}

void TextTable::reserve(qsizetype rows, qsizetype cells, qsizetype characters)
{
    m_rowEnds.reserve(rows);
    m_cellEnds.reserve(cells);
    m_text.reserve(characters);
}

void TextTable::appendCell(QStringView text)
{
    m_text.append(text);
    // An empty cell still gets an entry, equal to the previous end: "ab" then "" gives 2, 2.
    m_cellEnds.append(m_text.size());
}

void TextTable::appendCell(QLatin1StringView text)
{
    m_text.append(text);
    m_cellEnds.append(m_text.size());
}

} // namespace tallyfox
