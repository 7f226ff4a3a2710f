#pragma once

#include "core/base/PropertyList.h"

#include <QString>

namespace tallyfox {

// The session's messages. "%@" is the input's `source` unless said otherwise.
namespace sessiontext {
inline const QString fileSource = QStringLiteral("File \"%@\"");
inline const QString continuationSource = QStringLiteral("Continuation file \"%@\"");
inline const QString clipboardSource = QStringLiteral("The clipboard");
inline const QString clipboardInputFrom = QStringLiteral("Clipboard");

inline const QString clipboardEmptyTitle = QStringLiteral("Clipboard Empty");
inline const QString clipboardEmptyText =
    QStringLiteral("The clipboard does not appear to contain any text and cannot be processed.");
inline const QString noTransactionsTitle = QStringLiteral("No Transactions");
inline const QString noTransactionsText = QStringLiteral("%@ contains no QIF transactions to process.");
inline const QString invalidInputTitle = QStringLiteral("Invalid Input");
inline const QString multipleAccountsText = QStringLiteral(
    "%@ contains transactions for multiple accounts; it cannot be processed.  Tallyfox handles only one "
    "account at a time.");
inline const QString noTypeLineText = QStringLiteral("%@ contains no transactions; it cannot be processed.");
inline const QString investmentQIFText =
    QStringLiteral("%@ contains INVESTMENT QIF, which is not supported by Tallyfox. It cannot be processed.");
inline const QString notStatementOFXText = QStringLiteral(
    "%@ appears to contain QFX/OFX but does not represent Bank or Credit Card transactions; it cannot be "
    "processed.");
inline const QString noDateText = QStringLiteral(
    "The input is not in QIF format, and does not appear to contain a date.  It cannot be processed.");
inline const QString corruptedQIFText =
    QStringLiteral("%@ appears to contain corrupted QIF on line %ld; it cannot be processed.");
inline const QString invalidFormatTitle = QStringLiteral("Invalid Format");
inline const QString invalidFormatText =
    QStringLiteral("The text cannot be interpreted using the selected format.");
// A file that the system cannot read ("%@" the source, "%2" the system's reason).
inline const QString fileNotReadTitle = QStringLiteral("File Not Read");
inline const QString fileNotReadText = QStringLiteral("%@ could not be read: %2.");
// Inputs that are not read at all: not a regular file ("%2" what it is instead), larger than the
// setting "MaximumInputSize" allows ("%2" its size, "%3" the limit), or text in a wide encoding
// that the scanners cannot read ("%2" "UTF-16" or "UTF-32", "%3" the encoding's exact name).
inline const QString notRegularFileText =
    QStringLiteral("%@ is %2, not a regular file, so it was not read.  Tallyfox reads transactions from "
                   "files and from the clipboard.");
inline const QString inputTooLargeTitle = QStringLiteral("Input Too Large");
inline const QString inputTooLargeText = QStringLiteral(
    "%@ is %2; Tallyfox reads inputs of at most %3 (the setting \"MaximumInputSize\"), so it was not "
    "read.  Convert the transactions in smaller parts, or raise the setting.");
inline const QString clipboardTooLargeText = QStringLiteral(
    "The clipboard holds %2 of text; Tallyfox reads inputs of at most %3 (the setting "
    "\"MaximumInputSize\"), so it was not read.  Copy the transactions in smaller parts, or raise the "
    "setting.");
inline const QString wideTextTitle = QStringLiteral("Unreadable Text Encoding");
inline const QString wideTextText = QStringLiteral(
    "%@ is %2 text, which this version of Tallyfox cannot read.  Save it again as UTF-8 or plain text "
    "(in a text editor, or with \"iconv -f %3 -t UTF-8\") and open the new file.");
// A file of bytes that no text has (NUL bytes, or many other control bytes): a program, a picture,
// a compressed file, no statement.
inline const QString notTextTitle = QStringLiteral("Not a Statement");
inline const QString notTextText = QStringLiteral(
    "%@ is not text: it holds bytes that no statement holds, so it was not read.  Tallyfox reads "
    "QIF, OFX and QFX, CSV and other text files.");
// A continuation file that does not hold a continuation.
inline const QString continuationNotReadTitle = QStringLiteral("Continuation File Not Read");
inline const QString continuationNotReadText =
    QStringLiteral("%@ is not a continuation file that Tallyfox can read, so there is nothing to continue.");

// No stored input format matches the text, and no format can be learned here.
inline const QString noInputFormatTitle = QStringLiteral("No Input Format");
inline const QString noInputFormatText = QStringLiteral(
    "No stored input format matches this text, and this version of Tallyfox cannot learn a new input "
    "format (\"%@\").  If you have the input format as a file, import it with File > Import Input Format… "
    "and open the text again.");
// An output format name that is not stored, and no editor to define it.
inline const QString noOutputFormatTitle = QStringLiteral("No Such Output Format");
inline const QString noOutputFormatText = QStringLiteral(
    "There is no output format named \"%@\", and this version of Tallyfox cannot define new output "
    "formats.  Choose one of the output formats in the list, or QIF.");
// Investment input, whose converter this version does not have.
inline const QString investmentTitle = QStringLiteral("Investment Transactions");
inline const QString investmentText = QStringLiteral(
    "%@ holds investment transactions, which cannot be converted by this version of Tallyfox yet.");

// The list checks.
inline const QString noCategoriesTitle = QStringLiteral("No Categories");
inline const QString noCategoriesText = QStringLiteral(
    "Warning: If you are using financial software that supports categories and you use categories, you "
    "should export your Categories into a QIF file, and then open the resulting file with Tallyfox before "
    "proceeding. Alternatively you can use the Edit->Categories function to enter categories yourself. You "
    "will receive this warning only once.");
inline const QString noAccountsTitle = QStringLiteral("No Accounts");
inline const QString noAccountsText = QStringLiteral(
    "You specified in the preferences that you wanted the option to append your transactions to your "
    "previous file. To do this Tallyfox must know the account names(s) that will be meaningful to your "
    "financial software. If possible, you should export your Accounts from your financial software into a "
    "QIF file, and then open the resulting file with Tallyfox before proceeding. Alternatively you can use "
    "the Edit->Accounts function to enter account names and types yourself.");
inline const QString needSecuritiesTitle = QStringLiteral("Need Security Names");
inline const QString needSecuritiesText = QStringLiteral(
    "In order to process investment transactions, Tallyfox needs to know the names and optionally symbols "
    "that your financial software uses.\r\rIf your financial software supports it (Quicken 2007 does), you "
    "can export your Securities info into a QIF file, and then open the resulting file with Tallyfox "
    "before proceeding.\r\rOtherwise, you can enter each security when prompted, or use Edit->Securities "
    "to enter the information yourself.");

// The line under the table of the input's transactions: "%1" the count with its noun, "%2" and
// "%3" the first and last day; then, when there are more than the table shows, how many it shows
// ("%1"), and how many transactions cannot be read ("%1" with its noun).
inline const QString previewOneDay = QStringLiteral("%1 on %2");
inline const QString previewSpan = QStringLiteral("%1 from %2 to %3");
inline const QString previewFirstRows = QStringLiteral("; the first %1 are shown");
inline const QString previewUnreadable = QStringLiteral("; %1 cannot be read");
inline const QString previewNone = QStringLiteral("No transactions");

// The range chosen holds none of the input's transactions: said before the output file is asked
// for ("%@" the source, "%1" and "%2" the range's first and last day, "%3" the input's count
// with its noun, "%4" and "%5" its first and last day).
inline const QString emptyRangeTitle = QStringLiteral("No Transactions in the Range");
inline const QString emptyRangeText = QStringLiteral(
    "%@ holds no transaction from %1 to %2: its %3 are dated from %4 to %5.  Choose a range that "
    "holds them, or all transactions.");
inline const QString emptyRangeTextOne = QStringLiteral(
    "%@ holds no transaction from %1 to %2: its one transaction is dated %4.  Choose a range that "
    "holds it, or all transactions.");

// The end of a run.
inline const QString finishedTitle = QStringLiteral("Finished Processing Transactions");
inline const QString noTransactionsOutput = QStringLiteral("No transactions output.");
// After it, when the run was stopped before its end ("%1" how many were not reached, "%2" how
// many the run had, with the noun).
inline const QString stoppedWithLeft =
    QStringLiteral("\r\rThe run was stopped with %1 of %2 not yet converted; no file was written.");
// "%1" the count, "%2" "" or "s", "%3" the output file's name.
inline const QString transactionsOutput = QStringLiteral("\r\r%1 transaction%2 output to file \"%3\".");
inline const QString appendPanelPrompt = QStringLiteral("Append To");
inline const QString appendFileSelectedLater = QStringLiteral("File Selected after \"Process Transactions\"");
inline const QString outputFileSelectedLater = QStringLiteral("File selected after \"Process Transactions\"");
// The output could not be written, or the file to append to could not be read ("%1" the file's
// name, "%2" the system's reason, "%3" the count with its noun).
inline const QString outputNotWrittenTitle = QStringLiteral("Output File Not Written");
inline const QString outputNotWrittenText = QStringLiteral(
    "The %3 of this run could not be written to the file \"%1\": %2.\r\rChoose another file to save them "
    "in, or they will be lost.");
inline const QString appendNotReadText = QStringLiteral(
    "The file \"%1\" could not be read to append the %3 of this run to it: %2.  Nothing was written to "
    "it.\r\rChoose another file to save the new transactions in, or they will be lost.");
inline const QString saveElsewhereButton = QStringLiteral("Save in Another File…");
// Files the output never goes into (the reasons of the messages above and below).
inline const QString storeFileReason = QStringLiteral("It is the file Tallyfox keeps its settings in");
inline const QString inputFileReason = QStringLiteral("It is the file being converted");
// A file chosen for the output that cannot take it ("%1" its name, "%2" the reason).
inline const QString outputRefusedTitle = QStringLiteral("Output File Not Usable");
inline const QString outputRefusedText =
    QStringLiteral("The output cannot be saved in the file \"%1\": %2.\r\rChoose another file for it.");
inline const QString discardButton = QStringLiteral("Discard Them");
inline const QString outputDiscardedTitle = QStringLiteral("Transactions Not Saved");
inline const QString outputDiscardedText = QStringLiteral("The %1 of this run were not saved in any file.");

// The account texts shown in place of the account field.
inline const QString specifyAccount = QStringLiteral("(Specify proper account in your financial software.)");
inline const QString noAccountOfType = QStringLiteral("(ERROR: No account of above type found.)");
inline const QString accountNotInFormat = QStringLiteral("(Account not specified in output format.)");

// The account type labels.
inline const QString bankLabel = QStringLiteral("Bank");
inline const QString creditCardLabel = QStringLiteral("Credit Card");
inline const QString investmentLabel = QStringLiteral("Investment");
inline const QString bankOrCreditCardLabel = QStringLiteral("Bank or Credit Card");
inline const QString unknownLabel = QStringLiteral("Unknown");
} // namespace sessiontext

// Continuation files: the unfinished run kept to be finished later.
namespace continuation {
inline const QString extension = QStringLiteral("qifk");
// The keys of the continuation data.
inline const QString qif = QStringLiteral("qif");
inline const QString iqif = QStringLiteral("iqif");
inline const QString format = QStringLiteral("format");
inline const QString fileAsString = QStringLiteral("fileAsString");
inline const QString currentTransactionIndex = QStringLiteral("currentTransactionIndex");
inline const QString numberOfTransactionsAppended = QStringLiteral("numberOfTransactionsAppended");
inline const QString outputFormatText = QStringLiteral("outputFormatText");
inline const QString sameDateSwitch = QStringLiteral("sameDateSwitch");
inline const QString sameNumberSwitch = QStringLiteral("sameNumberSwitch");
inline const QString outputDateString = QStringLiteral("outputDateString");
inline const QString outputNumberString = QStringLiteral("outputNumberString");
inline const QString account = QStringLiteral("account");
// The reading options of the run, so that the transactions not yet reached are read as those
// before the break were (files without them read with the plain options).
inline const QString qifInputTypeTag = QStringLiteral("qifInputTypeTag");
inline const QString qfxInputTypeIndex = QStringLiteral("qfxInputTypeIndex");

inline const QString notCreatedTitle = QStringLiteral("Continuation File Not Created");
inline const QString cancelledText = QStringLiteral(
    "No transactions were placed in the output file.\r\rThe continuation file was not created.");
inline const QString createdTitle = QStringLiteral("Continuation File Created");
inline const QString createdText = QStringLiteral(
    "No transactions were placed in the output file.\r\rA continuation file with both your processed and "
    "unprocessed transactions was created.  You can open it later with Tallyfox to finish processing your "
    "transactions and place all of them in the output file you choose when you continue.");
inline const QString failedText = QStringLiteral(
    "No transactions were placed in the output file.\r\rThe continuation file could not be created because "
    "of an unknown error.");
// A failed write, before the user gives up ("%1" the file's name, "%2" the system's reason).
inline const QString notWrittenText = QStringLiteral(
    "The continuation file could not be written to \"%1\": %2.\r\rChoose another place for it, or the work "
    "of this run will be lost.");
inline const QString anotherPlaceButton = QStringLiteral("Choose Another Place…");
inline const QString giveUpButton = QStringLiteral("Discard the Run");

// What a continuation file may hold: far more than any run has (a hundred thousand
// transactions stay well inside), far less than would exhaust memory.
plist::Limits limits();
} // namespace continuation

} // namespace tallyfox
