#pragma once

#include "core/base/Records.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <span>

namespace tallyfox::test {

// One statement: how the user answers the learning dialogue for it, and what was derived by
// hand from the file.
struct Statement {
    const char* name;   // the expected output is tests/data/e2e/<name>.qif
    const char* corpus; // the input under tests/data/corpus/csv/
    // The first window: what the user selects and switches (the dialogue stores the character
    // before and after the selected date, its delimiter, and the match text).
    QVariantMap firstWindow;
    // The second window: the separator choice and its switches.
    int separatorTag;
    bool oneTransactionPerLine;
    // The third window: the column (or label) chosen for each question.
    QVariantMap answers;
    QString header;     // the QIF header the session writes for the account type
    int transactions;   // the transaction rows of the file, counted by hand
    QString last;       // the last transaction as QIF, written by hand
    int unreadable = 0; // the rows the reader names as unreadable instead
};

// The corpus CSV statements whose input formats the tests learn, with what was derived from each
// by hand.
std::span<const Statement> corpusStatements();

// The statement's format as the learning dialogue stores it, stored in gPrefs (the first window's
// record, the second window's separator and switches applied by the sample table, the answers of
// the third).
void learnFormat(const Statement& s, const QByteArray& input);

} // namespace tallyfox::test
