#pragma once

#include "core/rules/Transaction.h"

#include <QDate>
#include <QList>
#include <QString>

#include <vector>

namespace tallyfox::duplicates {

// Transactions output before. Every run that writes its output keeps, per account, what it wrote
// (the input's own FITID where it had one, the date, the amount and the description as read, and
// the file) in
// the store under "OutputHistory", at most `historyLimit` per account, the oldest dropped first.
// A run that appends to an earlier output file (what was written to that file), or writes OFX for
// an account written before (what was written for the account), looks its transactions up there
// before the walk and may leave out those it finds.

// Store keys: the history (a dictionary of account name to a list of entries), and the window
// of days within which two dates count as one (absent: 3).
inline const QString historyKey = QStringLiteral("OutputHistory");
inline const QString dateWindowKey = QStringLiteral("DuplicateDateWindow");
constexpr qint64 defaultDateWindow = 3;
constexpr qsizetype historyLimit = 5000;

// Keys of an entry.
inline const QString fitidKey = QStringLiteral("FITID");
inline const QString dateKey = QStringLiteral("Date"); // ISO, 2024-03-01
inline const QString amountKey = QStringLiteral("Amount");
inline const QString descriptionKey = QStringLiteral("Description");
inline const QString fileKey = QStringLiteral("File"); // the output file it was written to

struct Entry {
    QString fitid;
    QDate date;
    QString amount; // the exact value, "-12.5"
    QString description;
    QString file;
};

// A transaction of the list as the history keeps it; nothing for an error entry or one without
// a date or an amount.
std::optional<Entry> entryOf(const TransactionList& list, qsizetype index);

// The indices of `list` (in order) that were output before: by FITID where both have one, else by
// equal amount and description (letter case and blanks aside) and dates at most `window` days
// apart, each earlier entry taken by one transaction at most. `entries` are the list's own
// (entryOf), in its order.
std::vector<qsizetype> find(const std::vector<std::optional<Entry>>& entries, const QList<Entry>& history,
                            qint64 window);

// The store's history of an account, and its window.
QList<Entry> history(const QString& account);
qint64 dateWindow();
// Adds what a run wrote to the file `file` to the account's history, dropping the oldest beyond
// the limit.
void record(const QString& account, const QList<Entry>& written, const QString& file);

// A transaction of a run's list that was written, with its description as read (before the
// output's changes to it): the entry entryOf makes of it, with that description.
struct Written {
    qsizetype index;
    TextRef description;
};
// The same for transactions of the list (each one entryOf makes an entry of), their entries made
// straight into the stored list; of more than the limit only the last ones are made.
void record(const QString& account, const TransactionList& list, const std::vector<Written>& written,
            const QString& file);

} // namespace tallyfox::duplicates
