#pragma once

#include "core/base/TextTable.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace tallyfox {

// What a column of a statement holds, as the names banks write in a header row say it.
enum class ColumnRole {
    date,
    description,
    memo,
    amount, // one column of signed amounts
    debit,
    credit,
    indicator, // says whether the amount beside it is a debit or a credit
    check,
    category,
    // Investment statements.
    type,
    security,
    symbol,
    shares,
    price,
    commission,
    // Named, and known to be none of the above (a balance, a currency): never guessed.
    other,
};

// A statement's header row read for the learning dialogue: which column holds what, by the names
// banks write in English, German, French, Dutch and Spanish (with their common variants, letter
// case, accents and punctuation disregarded), and for a column of debit and credit marks, which
// mark stands for which. The dialogue pre-answers its questions from it; a guess is only ever a
// proposal that the user confirms or changes. Pure functions over texts.
class HeaderGuess {
public:
    // The role a header cell's name gives its column; none for a name not in the tables.
    static std::optional<ColumnRole> roleOfName(const QString& name);

    // Whether a line reads as a header row: at least two of its cells (cut at commas,
    // semicolons, tabs, bars or runs of blanks, quotes removed) are header names, one of them
    // of a column the questions ask for. Bytes in Mac
    // OS Roman, as the session holds them; UTF-8 and Windows-1252 names are recognised too.
    static bool looksLikeHeaderLine(QByteArrayView line);

    // Reads `header` (the header row's cells, as the sample table cuts them) over the sample's
    // rows (their cells by column). Header cell h describes the
    // transactions' field h - `offset` (the transactions begin `offset` fields into their
    // lines); cells before the offset describe no field. A column whose cells are all debit and
    // credit marks, one of each kind at least, is taken for the indicator column when no header
    // name says which it is.
    static HeaderGuess read(const QStringList& header, const TextTable& rows, qsizetype offset = 0);

    // At least two columns were named: the line is a header row.
    bool isHeader() const { return m_named >= 2; }
    // The field of the first column with that role; none when no column has it.
    std::optional<int> column(ColumnRole role) const;
    // The indicator column's mark of a debit and of a credit, and a row that shows each; empty
    // (and -1) when not found.
    const QString& debitMark() const { return m_debitMark; }
    const QString& creditMark() const { return m_creditMark; }
    qsizetype debitMarkRow() const { return m_debitMarkRow; }
    qsizetype creditMarkRow() const { return m_creditMarkRow; }

    // A mark of a debit or a credit in an indicator column (DR, D, Debit, Af, S...): -1 debit,
    // 1 credit, 0 neither.
    static int markKind(const QString& cell);

private:
    QHash<int, int> m_columns; // role -> field
    int m_named = 0;
    QString m_debitMark;
    QString m_creditMark;
    qsizetype m_debitMarkRow = -1;
    qsizetype m_creditMarkRow = -1;
};

} // namespace tallyfox
