#pragma once

#include "core/ports/PdfText.h"
#include "core/ports/Prompts.h"
#include "core/rules/AccountType.h"
#include "core/session/Input.h"

#include <QString>

#include <optional>
#include <variant>

namespace tallyfox {

// The front door of a session: an input taken from a file or the clipboard, and what it is.
namespace intake {

// An input refused, in the words the information alert shows: the title and the text format,
// whose "%@" (when there is one) takes `argument`, the input's name in messages.
struct Refusal {
    QString title;
    QString format;
    std::optional<QString> argument;
    // Whether the input was found to be text (to be read with an input format) before it was
    // refused; nothing when it was refused before that was known.
    std::optional<bool> text;
};

// Reads the file at `path` into `input`: a continuation file (extension "qifk", whose saved
// output text becomes the text), or any other input, within the size the setting
// "MaximumInputSize" allows; pipes, devices and folders are refused unread, UTF-16 and UTF-32
// text by its encoding. (An exported input format, "lxef", is no input: the caller imports it.)
// A PDF file (extension "pdf") is read through `pdf`: its text rebuilt from its words
// (PdfInput.h); without it, PDF files are refused.
std::optional<Refusal> readFile(const QString& path, Input& input, PdfReading* pdf = nullptr);

// The clipboard's text as the input; nothing on the clipboard, or more than an input may be,
// is refused.
std::optional<Refusal> fromClipboard(const std::optional<QString>& text, Input& input);

// What an input was found to be.
struct Classification {
    enum class Kind { QIF, OFX, Text };
    Kind kind = Kind::Text;
    qint64 accountType = UnknownType; // the filter of the account and output format lists
    QString accountTypeLabel;         // "Bank", "Credit Card", ..., or the input format's type
    QString account;                  // the account the input names itself (OFX id, QIF header)
    bool qifReadingOptions = false;   // the QIF reading options are offered
    bool qfxReadingOptions = false;   // the OFX reading options are offered
    bool readAsTextOffered = false;   // input taken for QIF may be read as text instead
    QString helpAnchor;               // "QIF", "QFX" or "Text"
    // Text: the stored input format whose match text occurs in the text (the longest, or with
    // "formatFirstMatch" the first to occur); empty when none does.
    QString inputFormat;
};

using Result = std::variant<Classification, Refusal>;

// Classifies the input: NUL characters become blanks; the list importer takes the account,
// category and security lists off the front of its lines (asking through `prompts`); then it is
// OFX, QIF (the header lines removed from `lines`, counted in `skippedLines`) or text, for which
// a date must be present and the stored input format is chosen. The lists a run needs are checked
// first (no category list: the one-time warning; no account list when appending).
Result classify(Input& input, Prompts& prompts);
// Classifies the input as text, whatever it looks like (input that was taken for QIF).
Result classifyAsText(Input& input);

// The account type and label text input gets from the input format of that name (none stored:
// unknown).
void applyInputFormat(Classification& classification, const QString& name);

// The filter of the account list for an input of that type: bank and credit-card accounts
// together for either when the option "showAllAccountNames" is on.
qint64 accountListFilter(qint64 accountType);

// The list checks before a run. No category list: the one-time warning (an empty list is made,
// so it comes once); no account list while appending: the advice to import one.
std::optional<Refusal> checkCategories();
std::optional<Refusal> checkAccountsForAppend();

} // namespace intake

} // namespace tallyfox
