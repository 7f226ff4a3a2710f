#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariantList>

#include <optional>

namespace tallyfox::instructionfile {

// The instructions as a file a person edits in a spreadsheet and keeps under version control:
// comma-separated values (RFC 4180: a field holding a comma, a double quote or a line end is
// quoted, inner quotes doubled; CRLF between records), UTF-8, a header row of the columns below.
//
//   kind,match,amount,description,memo,category,confirm,number,empty
//
// One row per instruction ("kind" description or category: which text "match" is compared
// with), followed by one row per amount variant ("kind" amount, the "match" of its instruction
// repeated) and one row per split ("kind" split: of the instruction or amount row above it; its
// "category", "memo" and "amount"). "description", "memo" and "category" are what matching
// transactions get; "confirm" and "number" are flags ("Y" or empty). An empty cell leaves its key
// out, unless the row's "empty" cell names it (blank-separated: description, memo, category,
// amount), which keeps it with an empty text: a memo that is made blank is not a memo left as it
// was.

inline const QString extension = QStringLiteral("csv");

// The file's bytes for the instruction list as the store holds it.
QByteArray write(const QVariantList& instructions);

// What a file held: every instruction, or the first row that cannot be taken and why.
struct Read {
    QVariantList instructions;
    qint64 line = 0; // where the refused row begins (1 is the header row); 0: none refused
    QString reason;
    bool ok() const { return line == 0; }
};
Read read(QByteArrayView bytes);

// The store's instructions written to `path`; the system's reason when the file cannot be
// written.
std::optional<QString> exportTo(const QString& path);

// The file at `path` read; its instructions are not stored (see `merged`).
Read readFile(const QString& path);

// The store's list with the file's instructions: each replaces the stored one of the same match
// text (letter case aside) or is put in its place in order.
QVariantList merged(const QVariantList& stored, const QVariantList& imported);

// The message of a refused file, "line 7: ...": for an import, or (`forOneRun`) for a run that
// would have used it.
QString refusalText(const QString& path, const Read& read, bool forOneRun = false);

} // namespace tallyfox::instructionfile
