#pragma once

#include "core/outformat/OutputFormats.h"
#include "core/rules/AccountType.h"
#include "core/session/DateOrder.h"
#include "core/session/Input.h"
#include "core/session/Intake.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tallyfox {

// The remembered run settings ("ControlSettings") and their keys.
namespace runsettings {
inline const QString whichTransactions = QStringLiteral("whichTransactions");
inline const QString dateFrom = QStringLiteral("dateFrom");
inline const QString dateTo = QStringLiteral("dateTo");
inline const QString outputDate = QStringLiteral("outputDate");
inline const QString outputNumberString = QStringLiteral("outputNumberString");
inline const QString outputFilePath = QStringLiteral("outputFilePath");
inline const QString outputFormat = QStringLiteral("outputFormat");
inline const QString inputQIFType = QStringLiteral("inputQIFType");

// The ends of the range "all transactions".
inline const QDate distantPast = QDate(1, 1, 1);
inline const QDate distantFuture = QDate(4001, 1, 1);

// The record of a store that has none (or an incomplete one): every default, dates now.
QVariantMap defaultRecord();
// The stored record; a missing or incomplete one is replaced by the default record, which is
// stored (and the store written) at once.
QVariantMap rememberedRecord();
// A remembered date (a date of the store, or a calendar day) as a calendar day.
QDate dateOf(const QVariant& value);
// A calendar day as the store keeps it: local midnight.
QVariant storedDate(const QDate& date);
} // namespace runsettings

// The tags of the range cells.
enum WhichTransactions : qint64 { allTransactions = 0, lastMonth = 1, dateRange = 2 };

// An item of the reading-option pop-ups: its title and the tag the converter reads.
struct ReadingOption {
    QString title;
    qint64 tag = 0;
};
// The QIF reading options: the tag's bits are BankingCreditCardQIF::swapDescriptionAndMemoTag
// and invertSignTag. The OFX reading options: the item's index is what the converter reads.
const QList<ReadingOption>& qifReadingOptions();
const QList<ReadingOption>& qfxReadingOptions();

// A date typed into one of the main window's date fields (or given to the batch converter): read
// with the long output date format, and when its year comes out at 999 or below (a two-digit year
// typed into the four-digit pattern) with the short-year format. Nothing for a text that is no date.
std::optional<QDate> readDateText(const QString& text);

// What the output file part of the main window offers for an output format: whether the run may
// append (`doAppend`), the append switch, the previous output file offered by name, and the texts
// shown in their place.
struct AppendOffer {
    bool doAppend = false;
    bool switchShown = false;
    bool switchOn = false; // the switch's state when the part is filled in
    bool keepSwitch = false; // the switch keeps whatever state it had (QIF without appending)
    bool popUpShown = false; // delimited output: the previous file or one chosen later
    QString previousFileName;
    bool fileNameShown = false;
    QString fileNameText;
    bool fileMessageShown = false;
};
// QIF is appended to the previous file when the option "append" is on, an account is offered and
// the file can be written and begins with an account header; delimited output to the previous
// file when it can be written and its extension suits the format, or to one chosen after
// "Process Transactions".
AppendOffer appendOffer(bool qif, bool appendOption, qsizetype accountCount, const QString& previousPath,
                        const std::optional<OutputFormatRecord>& format);

// What the account part offers: an account field (from the list, or any name for a delimited
// format with an account column), or a fixed text in its place.
struct AccountOffer {
    bool field = false;
    bool anyName = false;
    QString fixedText;
};
AccountOffer accountOffer(bool qif, bool appendOption, qsizetype accountCount,
                          const std::optional<OutputFormatRecord>& format, const QString& accountTypeLabel);

// Every choice of the main window for one run, as a value: the window fills it in from the
// remembered settings and the user's edits, the batch converter from its command line. The run
// reads it; `check` says whether a run can start with it and, when not, why.
struct RunSettings {
    // Input: the input format of text input, and how QIF and OFX are read.
    QString inputFormat;
    qsizetype inputQIFTypeItem = 0; // the selected item of the QIF reading options (remembered)
    qint64 qifInputTypeTag = 0;     // its tag: description and memo swapped, signs inverted
    qint64 qfxInputTypeIndex = 0;   // OFX: the payee (0) or the memo (1) as the description
    // The account of the finance program: the account field's text.
    QString account;
    // What a continuation keeps as its account: the field's text, or the fixed text shown in its
    // place.
    QString shownAccount;
    // Which transactions: all, last month, or the range of the two date texts.
    qint64 whichTransactions = allTransactions;
    QString dateFromText;
    QString dateToText;
    // Output.
    QString outputFormat = outformat::qifName;
    bool sameDate = false;
    QString outputDateText;
    bool sameNumber = false;
    QString outputNumberText;
    bool append = false;           // the append switch is on
    bool appendToPrevious = true;  // delimited output: the previous file rather than one chosen later
    QString previousOutputFile;    // the output file of the last run
    // The order of month and day in numeric dates when it is given for this run (the batch
    // converter's --date-order); otherwise the input format's, for QIF the option "europeanDates".
    std::optional<dateorder::Order> dateOrder;

    // The first and last day of the run's range: the date texts, last month's first and last day
    // (from today), or the distant past and future; invalid dates for a tag of no range.
    QDate fromDate() const;
    QDate toDate() const;
    // Whether the date texts make a range (both dates, the first not after the second).
    bool dateRangeValid() const;

    // The settings of the record as the main window restores them (without the account, the
    // input format and the switches the window decides).
    static RunSettings remembered();
    // Puts the record of a run that starts into the store (written by the next write): the tag,
    // the range, the output date and number texts, the output file and format, the QIF item.
    void remember(const QString& outputPath) const;
};

// Why a run cannot start with its settings. The window keeps its process button disabled and
// shows the text; the batch converter prints it with its own options named.
enum class RunBlocker {
    None,
    AccountNeeded,       // QIF appended to an account: several accounts offered, none named
    NoAccount,           // QIF appended to an account: no account of the input's type
    OutputFormatMissing, // no output format of that name
    DateRangeInvalid,    // the date range holds no day, or a date text is no date
    InputFormatMissing,  // text input without a stored input format of that name
    DateOrderContradicted, // the input's dates prove the other order of month and day
};
struct RunCheck {
    RunBlocker blocker = RunBlocker::None;
    QString text; // "" when the run can start

    bool canStart() const { return blocker == RunBlocker::None; }
};
// Checks the settings for an input that is text (read with an input format) or not, with
// `accountCount` accounts offered for its account type; `dateRangeValid` says whether the date
// texts make a range (the window decides it when a date field's editing ends).
RunCheck checkRunSettings(const RunSettings& settings, bool textInput, qsizetype accountCount,
                          bool dateRangeValid);

// The order in which a run with these settings reads the numeric dates of an input of that kind:
// the one given for the run; else the input format's for text, the option "europeanDates" for QIF.
dateorder::Order dateOrderOf(const RunSettings& settings, intake::Classification::Kind kind);
// Looks at every date of the input (the QIF "D" lines; the dates the input format finds in text):
// when they prove the order the run does not read them in, the run cannot start, and the text
// names the date that proves it. An order given for the run is taken as given; continuations and
// OFX carry no such dates.
RunCheck checkDateOrder(const RunSettings& settings, const Input& input, intake::Classification::Kind kind);
// Makes `order` the order such input is read in from now on: the input format's, stored, for text;
// the option "europeanDates" for QIF.
void storeDateOrder(dateorder::Order order, const RunSettings& settings, intake::Classification::Kind kind);

// The texts of the checks.
namespace runcheck {
inline const QString accountNeeded = QStringLiteral("name the account");
inline const QString noAccount = QStringLiteral("no account of the input's type is known");
inline const QString outputFormatMissing = QStringLiteral("there is no output format named \"%1\"");
inline const QString dateRangeInvalid = QStringLiteral("the date range from %1 to %2 holds no day");
inline const QString inputFormatMissing = QStringLiteral("no stored input format is named \"%1\"");
inline const QString noInputFormat = QStringLiteral("no stored input format matches this text");
} // namespace runcheck

} // namespace tallyfox
