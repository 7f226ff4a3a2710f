#pragma once

#include "core/base/TextEncoding.h"
#include "core/session/DateOrder.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tallyfox::batch {

// What to do with a transaction that no instruction matches, where the application would ask
// for a new instruction.
enum class Unmatched {
    Pass,    // written as read, with its own description and category
    Skip,    // not written; named on standard error
    Fail,    // named on standard error; nothing is written and the exit code is 1
    Propose, // written as read; a proposed instruction for each kept in an instruction file
};

// What to do with transactions that were output before (appending, or OFX for an account written
// before).
enum class Duplicates {
    Skip, // left out, each named on standard error
    Keep, // written again
    Fail, // named on standard error; nothing is written and the exit code is 1
};

// The command line of the batch converter, read and checked.
struct BatchOptions {
    QStringList inputs;
    QString prefsPath; // empty: the user's own store
    QString inputFormat;
    QString output; // empty: beside each input
    QString outputFormat;
    QString account;
    QString from; // the range's ends as given; empty: open
    QString to;
    bool lastMonth = false;
    bool append = false;
    std::optional<QString> date;   // one date for every transaction
    std::optional<QString> number; // one number for every transaction
    Unmatched unmatched = Unmatched::Pass;
    bool importLists = false;
    bool learn = false;
    QString pdfPasswordFile; // holds the password of encrypted PDF inputs
    bool dumpText = false;   // print each input's text as the engine reads it, convert nothing
    QString exportInstructions; // FILE: the store's instructions written as a CSV file
    QString importInstructions; // FILE: a CSV file's instructions put into the store
    QString instructions;       // FILE: a CSV file's instructions used for this run only
    Duplicates duplicates = Duplicates::Skip;
    // How numeric dates are read; none: as the input format, or for QIF the preference, says.
    std::optional<dateorder::Order> dateOrder;
    bool progress = false; // how far each input has come, on standard error when it is a terminal
    // The encoding inputs are read in instead of the one found in their bytes, and the one the
    // output is written in instead of the preference's; none: as found, as the preference says.
    std::optional<TextEncoding> inputEncoding;
    std::optional<TextEncoding> outputEncoding;
};

// What reading the command line came to.
struct ParsedCommandLine {
    enum class Action { Convert, Help, Version, Error } action = Action::Error;
    BatchOptions options;
    QString error; // for Error: what is wrong, in one sentence
};

ParsedCommandLine parseCommandLine(const QStringList& arguments);

// The text of --help.
QString helpText();

// The exit codes.
constexpr int exitDone = 0;
constexpr int exitUndecided = 1; // transactions needed a decision (--unmatched=fail, unknown investment types)
constexpr int exitBadInput = 2;  // bad input or usage, or the output could not be written

} // namespace tallyfox::batch
