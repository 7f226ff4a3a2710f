#pragma once

#include "core/ports/MainWindowPort.h"
#include "core/session/Input.h"
#include "core/session/Intake.h"

#include <QDate>
#include <QList>
#include <QString>

#include <vector>

namespace tallyfox {

// The transactions of a classified input as a run would read them (with all dates, its readers,
// no walk, no question to the user), for the main window before the run: the first rows of its
// table, how many there are, the days they span, and how many of them a range holds. The one
// place outside the run that reads the input with the readers.
class Preview {
public:
    // The table shows at most this many rows.
    static constexpr qsizetype maxRows = 500;

    // Reads the input: QIF and bank or credit-card OFX with their readers, text with the stored
    // input format of that name, a continuation from its saved transactions. Investment input,
    // text without a stored format and input the reader refuses read as nothing (`read` false).
    static Preview of(const Input& input, const intake::Classification& classification,
                      const QString& inputFormat);

    bool read = false;          // the input could be read so
    QList<TransactionRow> rows; // the first maxRows transactions in input order
    qint64 count = 0;           // transactions read, the unreadable ones not among them
    qint64 unreadable = 0;      // transactions that cannot be read
    QDate first;                // the earliest and the latest day; invalid when none is dated
    QDate last;

    // How many transactions are dated from `from` to `to` (both included; an invalid date sets no
    // bound).
    qint64 countIn(QDate from, QDate to) const;

    // The line under the table: "12 transactions from 3/1/2024 to 3/15/2024", the first rows of
    // more, those that cannot be read; empty when nothing was read.
    QString summary() const;

private:
    std::vector<qint64> m_days; // the Julian day of every dated transaction
};

} // namespace tallyfox
