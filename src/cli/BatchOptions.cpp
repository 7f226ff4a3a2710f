/*
 * Turns the arguments of the command-line converter into a filled and checked set of options, and
 * holds the usage text that goes with them. Qt's parser splits the arguments; then --help and
 * --version are settled, the values are copied into the result, and the checks run, first on
 * single options and then on combinations. The first problem found ends the work with one message
 * in the result's error. Nothing here opens a file, interprets a date or prints: paths, dates and
 * format names are passed on as typed.
 */
#include "cli/BatchOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace tallyfox::batch {

// The usage text is kept by hand: the options below are declared with empty descriptions, so Qt's
// parser has nothing to build a help page from. A new option, policy word or default has to be
// entered here as well as in parseCommandLine, or the two drift apart.
QString helpText()
{
    // A raw string, so line breaks and the indentation of the columns reach the reader exactly as
    // typed. A closing parenthesis directly followed by a double quote would end the text early.
    return uR"(Usage: tallyfox-convert [options] INPUT...

Converts bank and credit-card statements (QIF, OFX/QFX, or text and CSV in a stored input
format) into QIF or a stored output format, with the instructions, lists and formats kept in
Tallyfox's preference store. Each INPUT is converted on its own.

Options:
  --prefs FILE            use this preference store instead of your own
  --input-format NAME     read text with this stored input format (default: the stored
                          format whose match text the input holds); also reads a QIF file as text
  --output FILE           write the output here (default: beside each input, as NAME.qif, or
                          NAME-converted.qif when the input is itself NAME.qif)
  --output-format NAME    a stored output format (default: QIF)
  --account NAME          the account the output names, where the output names one
  --from DATE, --to DATE  only transactions dated from DATE to DATE, both included (DATE as
                          2024-01-31, or as Tallyfox shows dates: month/day/year or
                          day/month/year, as set in its preferences)
  --last-month            only the transactions of last month
  --append                add to the end of the output file instead of replacing it
  --date TEXT             give every transaction this date
  --number TEXT           give every transaction this number
  --date-order ORDER      read numeric dates day-first or month-first (default: as the input
                          format says, for QIF as set in Tallyfox's preferences); without it,
                          a run whose dates can only be read in the other order is refused,
                          naming the date
  --unmatched=POLICY      a transaction that matches no instruction is
                            pass: written as read, with its own category (the default)
                            skip: left out, and named on standard error
                            fail: named on standard error; nothing is written, exit code 1
                            propose: written as read, and an instruction proposed for it from
                              the instructions taught before, all written to the instruction
                              file OUTPUT-proposals.csv (see --import-instructions)
  --import-lists          take the account, category and security lists of a finance
                          program's list export found in the input (default: leave them)
  --learn                 keep what the run adds to the store (descriptions, categories,
                          imported lists); without it the store is never changed
  --pdf-password-file FILE
                          the password of encrypted PDF inputs is the first line of FILE
  --dump-text             print the text of each input as it is read (for a PDF, the text
                          rebuilt from its pages), and convert nothing
  --export-instructions FILE
                          write the store's instructions to FILE as CSV (after any import)
  --import-instructions FILE
                          put the instructions of the CSV file FILE into the store (before any
                          input), each replacing the one of the same match text; a file with a
                          bad row imports nothing
  --instructions FILE     convert with the instructions of the CSV file FILE instead of the
                          store's, which are left as they are
  --duplicates=POLICY     a transaction output before (when appending, or writing OFX for an
                          account written before; kept in the store with --learn) is
                            skip: left out, and named on standard error (the default)
                            keep: written again
                            fail: named on standard error; nothing is written, exit code 1
  --progress              show how far each conversion has come on standard error, when
                          that is a terminal
  --input-encoding NAME   read every input in this text encoding (utf-8, windows-1252 or
                          macroman) instead of the one found in its bytes
  --output-encoding NAME  write the output in this text encoding (utf-8, windows-1252 or
                          macroman; default: as set in Tallyfox's preferences, where the
                          default is the input's own); a character it cannot hold is named
                          and nothing is written
  --help                  show this text
  --version               show the version

Transactions that need confirmation are accepted as shown. A transaction that cannot be read is
left out, with a message on standard error. An investment transaction whose type or security the
store does not know is named, and nothing is written (with --unmatched=skip it is left out).

Exit codes: 0 done, 1 transactions needed a decision under --unmatched=fail (or an investment
type or security the store does not know), 2 bad input or usage, or the output could not be
written.
)"_s;
}

// Expects the program's name as the first element, as Qt's parser skips that one. A failure is
// told by a non-empty error, and the action is then never set here, so a caller has to look at the
// error before the action. The options may be partly filled at that point, because they are
// written straight into the result as the checks go on.
ParsedCommandLine parseCommandLine(const QStringList& arguments)
{
    ParsedCommandLine result;
    QCommandLineParser parser;
    // Makes a single dash work like two for whole words: -learn is read as --learn, not as the
    // bundled letters -l -e -a -r -n.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption prefs(u"prefs"_s, {}, u"FILE"_s);
    const QCommandLineOption inputFormat(u"input-format"_s, {}, u"NAME"_s);
    const QCommandLineOption output(u"output"_s, {}, u"FILE"_s);
    const QCommandLineOption outputFormat(u"output-format"_s, {}, u"NAME"_s);
    const QCommandLineOption account(u"account"_s, {}, u"NAME"_s);
    const QCommandLineOption from(u"from"_s, {}, u"DATE"_s);
    const QCommandLineOption to(u"to"_s, {}, u"DATE"_s);
    const QCommandLineOption lastMonth(u"last-month"_s);
    const QCommandLineOption append(u"append"_s);
    const QCommandLineOption date(u"date"_s, {}, u"TEXT"_s);
    const QCommandLineOption number(u"number"_s, {}, u"TEXT"_s);
    const QCommandLineOption unmatched(u"unmatched"_s, {}, u"POLICY"_s);
    const QCommandLineOption importLists(u"import-lists"_s);
    const QCommandLineOption learn(u"learn"_s);
    const QCommandLineOption pdfPasswordFile(u"pdf-password-file"_s, {}, u"FILE"_s);
    const QCommandLineOption dumpText(u"dump-text"_s);
    const QCommandLineOption exportInstructions(u"export-instructions"_s, {}, u"FILE"_s);
    const QCommandLineOption importInstructions(u"import-instructions"_s, {}, u"FILE"_s);
    const QCommandLineOption instructions(u"instructions"_s, {}, u"FILE"_s);
    const QCommandLineOption duplicates(u"duplicates"_s, {}, u"POLICY"_s);
    const QCommandLineOption dateOrder(u"date-order"_s, {}, u"ORDER"_s);
    const QCommandLineOption progress(u"progress"_s);
    const QCommandLineOption inputEncoding(u"input-encoding"_s, {}, u"NAME"_s);
    const QCommandLineOption outputEncoding(u"output-encoding"_s, {}, u"NAME"_s);
    // The long name comes first, in keeping with the other options, whose messages take the first
    // name. This is the one option with a short form, -h.
    const QCommandLineOption help(QStringList{u"help"_s, u"h"_s});
    const QCommandLineOption version(u"version"_s);
    // An option has to be registered before parse() runs; one that is declared above but left out
    // of these lists would be refused as unknown when the user gives it.
    parser.addOptions({prefs, inputFormat, output, outputFormat, account, from, to, lastMonth, append, date,
                       number, unmatched, importLists, learn, pdfPasswordFile, dumpText, help, version});
    parser.addOptions({exportInstructions, importInstructions, instructions, duplicates});
    parser.addOptions({dateOrder, progress});
    parser.addOptions({inputEncoding, outputEncoding});

    // parse() only reports, where process() would print and exit by itself. It fails on unknown
    // options and on a missing value, such as --output as the last argument. This comes before the
    // help check, so --help beside an unknown option yields the error.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    // Help and version are answered before any value is checked, so --help works without an input
    // and even beside a bad policy word. With both given, help wins.
    if (parser.isSet(help)) {
        result.action = ParsedCommandLine::Action::Help;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = ParsedCommandLine::Action::Version;
        return result;
    }

    // Every option that takes a value takes one only.
    for (const QCommandLineOption* option :
         {&prefs, &inputFormat, &output, &outputFormat, &account, &from, &to, &date, &number, &unmatched,
          &pdfPasswordFile, &exportInstructions, &importInstructions, &instructions, &duplicates, &dateOrder,
          &inputEncoding, &outputEncoding}) {
        // value() would quietly take the last of several, so --to given twice would drop the first
        // date unnoticed. Plain switches are not in the list, since repeating one changes nothing.
        // A new option with a value has to be added to it.
        if (parser.values(*option).size() > 1) {
            result.error = u"--%1 is given more than once."_s.arg(option->names().constFirst());
            return result;
        }
    }

    BatchOptions& o = result.options;
    // Whatever is not an option or an option's value is an input, in the order given. Options may
    // stand before or after inputs, and a file name that starts with a dash can be given after a
    // bare --.
    o.inputs = parser.positionalArguments();
    o.prefsPath = parser.value(prefs);
    o.inputFormat = parser.value(inputFormat);
    o.output = parser.value(output);
    o.outputFormat = parser.value(outputFormat);
    o.account = parser.value(account);
    o.from = parser.value(from);
    o.to = parser.value(to);
    o.lastMonth = parser.isSet(lastMonth);
    o.append = parser.isSet(append);
    // value() answers an empty string for an option that was not given, so --date and --number are
    // copied only when present; otherwise their defaults would be overwritten.
    if (parser.isSet(date))
        o.date = parser.value(date);
    if (parser.isSet(number))
        o.number = parser.value(number);
    o.importLists = parser.isSet(importLists);
    o.learn = parser.isSet(learn);
    o.pdfPasswordFile = parser.value(pdfPasswordFile);
    o.dumpText = parser.isSet(dumpText);
    o.exportInstructions = parser.value(exportInstructions);
    o.importInstructions = parser.value(importInstructions);
    o.instructions = parser.value(instructions);
    // An empty string stands for "not given" in these three fields, as the check for a missing
    // input below relies on. Without this test, --export-instructions= would pass for an option
    // that was never typed.
    for (const QCommandLineOption* option : {&exportInstructions, &importInstructions, &instructions}) {
        if (parser.isSet(*option) && parser.value(*option).isEmpty()) {
            result.error = u"--%1 takes a file."_s.arg(option->names().constFirst());
            return result;
        }
    }
    o.progress = parser.isSet(progress);

    // When the option is absent, the field keeps the default it has in BatchOptions. The words are
    // compared exactly, so Skip with a capital is refused, and so is an empty value.
    if (parser.isSet(unmatched)) {
        const QString policy = parser.value(unmatched);
        if (policy == u"pass"_s)
            o.unmatched = Unmatched::Pass;
        else if (policy == u"skip"_s)
            o.unmatched = Unmatched::Skip;
        else if (policy == u"fail"_s)
            o.unmatched = Unmatched::Fail;
        else if (policy == u"propose"_s)
            o.unmatched = Unmatched::Propose;
        else {
            result.error = u"--unmatched takes pass, skip, fail or propose, not \"%1\"."_s.arg(policy);
            return result;
        }
    }

    if (parser.isSet(duplicates)) {
        const QString policy = parser.value(duplicates);
        if (policy == u"skip"_s)
            o.duplicates = Duplicates::Skip;
        else if (policy == u"keep"_s)
            o.duplicates = Duplicates::Keep;
        else if (policy == u"fail"_s)
            o.duplicates = Duplicates::Fail;
        else {
            result.error = u"--duplicates takes skip, keep or fail, not \"%1\"."_s.arg(policy);
            return result;
        }
    }

    // Left out, the field stays as it was, which lets the input format or the preferences decide
    // the order later.
    if (parser.isSet(dateOrder)) {
        const QString order = parser.value(dateOrder);
        if (order == u"day-first"_s)
            o.dateOrder = dateorder::Order::DayFirst;
        else if (order == u"month-first"_s)
            o.dateOrder = dateorder::Order::MonthFirst;
        else {
            result.error = u"--date-order takes day-first or month-first, not \"%1\"."_s.arg(order);
            return result;
        }
    }

    // Each option is paired with the field it fills, so both encodings go through the same lookup
    // and the same message.
    for (const auto& [option, chosen] :
         {std::pair{&inputEncoding, &o.inputEncoding}, std::pair{&outputEncoding, &o.outputEncoding}}) {
        if (!parser.isSet(*option))
            continue;
        const QString name = parser.value(*option);
        *chosen = encodingNamed(name);
        // The lookup's result is stored first and tested in place: an unknown name leaves the
        // field without an encoding, and the run is refused instead of falling back to a detected
        // one.
        if (!*chosen) {
            result.error = u"--%1 takes utf-8, windows-1252 or macroman, not \"%2\"."_s.arg(
                option->names().constFirst(), name);
            return result;
        }
    }

    // Importing or exporting instructions is work enough without an input. --instructions is not,
    // since it only chooses what an input is converted with.
    if (o.inputs.isEmpty() && o.exportInstructions.isEmpty() && o.importInstructions.isEmpty()) {
        result.error = u"No input file is given."_s;
        return result;
    }
    if (o.lastMonth && (!o.from.isEmpty() || !o.to.isEmpty())) {
        result.error = u"--last-month and --from or --to cannot be given together."_s;
        return result;
    }
    // Catches --from= with nothing after it, which would otherwise look like no limit at all. It
    // also catches --last-month with an empty --from, which the check above lets through because
    // it tests for text, not presence.
    if ((parser.isSet(from) && o.from.isEmpty()) || (parser.isSet(to) && o.to.isEmpty())) {
        result.error = u"--from and --to take a date."_s;
        return result;
    }
    // With a.qif, b.qif and --output all.qif, the second conversion would overwrite the first. One
    // input passes, several with --append pass, and several without --output pass, each then
    // getting its own file.
    if (!o.output.isEmpty() && o.inputs.size() > 1 && !o.append) {
        result.error = u"--output names one file, and each of several inputs would replace the one before: "
                       u"give --append to add them to it one after the other, or leave --output out to "
                       u"write each beside its input."_s;
        return result;
    }
    // Reached only when every check has passed. A run that just imports or exports instructions
    // gets this action too, with an empty list of inputs.
    result.action = ParsedCommandLine::Action::Convert;
    return result;
}

} // namespace tallyfox::batch
