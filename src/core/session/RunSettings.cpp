/*
 * Turns the stored settings record into the values a run starts from and back again, works out
 * what the window offers for them, and checks before a run whether they can be used. The record
 * goes through rememberedRecord() into RunSettings::remembered(), and remember() replaces it with
 * the current values. A date range stays as text in the settings and is parsed each time
 * fromDate(), toDate() or dateRangeValid() is asked. The two checks return an empty RunCheck when
 * nothing blocks the run, otherwise the first blocker found. The date order is shared:
 * checkDateOrder() tests the input against what dateOrderOf() answers, and storeDateOrder() writes
 * to the place dateOrderOf() reads.
 */
#include "core/session/RunSettings.h"

#include "core/bank/BankingCreditCardQIF.h"
#include "core/base/Clock.h"
#include "core/base/Records.h"
#include "core/informat/Formats.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/scan/ZuDate.h"
#include "core/session/SessionText.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// False for an empty path, a missing file and a directory alike, so a caller needs no test of its
// own before offering to append.
bool isWritableFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isWritable();
}

// The first bytes of a file; empty when it cannot be read.
QByteArray fileStart(const QString& path, qint64 length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file shorter than `length` gives just the bytes it has, so a prefix test on the result
    // fails without a special case.
    return file.read(length);
}

bool hasAccountColumn(const std::optional<OutputFormatRecord>& format)
{
    if (!format)
        return false;
    // The two lists run in parallel: `present` at i says whether the column named by `order` at i
    // is written. A `present` list that is too short counts the rest as absent: with the account
    // column at index 1 and a single flag, 1 < 1 fails and the answer is false.
    const QVariantList order = array(*format, outformat::order);
    const QVariantList present = array(*format, outformat::present);
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (order.at(i).toString() == column::account && i < present.size() && present.at(i).toBool())
            return true;
    }
    return false;
}

} // namespace

// ---- The remembered record ----

QVariantMap runsettings::defaultRecord()
{
    // The output date is a date and time here, while remember() stores it as text; remembered()
    // therefore accepts both.
    const QDateTime now = clock::now();
    // No range yet: the ends of "all transactions", which the window shows as the input's span.
    return {
        {whichTransactions, qint64(allTransactions)},
        {dateFrom, storedDate(distantPast)},
        {dateTo, storedDate(distantFuture)},
        {outputDate, now},
        {outputNumberString, QString()},
        {outputFilePath, QString()},
        {outputFormat, outformat::qifName},
        {inputQIFType, qint64(0)},
    };
}

QVariantMap runsettings::rememberedRecord()
{
    if (!gPrefs)
        return defaultRecord();
    const QVariant stored = gPrefs->objectForKey(settings::controlSettings);
    const QVariantMap record = stored.toMap();
    // The output number and the QIF reading option are not required, so a record without them is
    // still accepted. A record that lacks one of these six keys is dropped whole, not filled up
    // key by key.
    static const QStringList required = {whichTransactions, dateTo,       outputDate,
                                         outputFilePath,    outputFormat, dateFrom};
    const bool complete = stored.typeId() == QMetaType::QVariantMap &&
                          std::all_of(required.cbegin(), required.cend(),
                                      [&record](const QString& key) { return record.contains(key); });
    if (complete)
        return record;
    const QVariantMap defaults = defaultRecord();
    // The defaults are stored as well as returned, so the next call finds a complete record.
    gPrefs->setObject(defaults, settings::controlSettings);
    gPrefs->synchronize();
    return defaults;
}

QDate runsettings::dateOf(const QVariant& value)
{
    // The moment is turned into local time before its day is taken: 23:00 UTC on 31 March is 1
    // April in a zone one hour ahead. A value of another type, text included, gives an invalid
    // date.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toLocalTime().date();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    return {};
}

QVariant runsettings::storedDate(const QDate& date)
{
    // Local midnight, so dateOf() gives the same day back as long as the time zone has not
    // changed.
    return QDateTime(date, QTime(0, 0));
}

// ---- Reading options ----

const QList<ReadingOption>& qifReadingOptions()
{
    // The record remembers the position in this list, not the tag beside the label. Reordering the
    // entries would make a stored record select a different option.
    static const QList<ReadingOption> options = {
        {u"Amounts and Texts as They Are"_s, 0},
        {u"Swap Description and Memo"_s, BankingCreditCardQIF::swapDescriptionAndMemoTag},
        {u"Invert the Amounts' Signs"_s, BankingCreditCardQIF::invertSignTag},
        {u"Swap Description and Memo, Invert Signs"_s,
         BankingCreditCardQIF::swapDescriptionAndMemoTag | BankingCreditCardQIF::invertSignTag},
    };
    return options;
}

const QList<ReadingOption>& qfxReadingOptions()
{
    static const QList<ReadingOption> options = {
        {u"Payee as Description, Memo as Memo"_s, 0},
        {u"Memo as Description, Payee as Memo"_s, BankingCreditCardQIF::swapDescriptionAndMemoQFXIndex},
    };
    return options;
}

// ---- Dates ----

std::optional<QDate> readDateText(const QString& text)
{
    // The long format goes first. A year of 999 or less suggests a shortened year taken literally,
    // such as 24, so the short format gets a try; if it cannot read the text either, the first
    // result stands.
    std::optional<QDate> date = gOutputDateLongFormat.parse(text);
    if (date && date->year() <= 999) {
        if (const std::optional<QDate> shortYear = gOutputDateShortFormat.parse(text))
            date = shortYear;
    }
    return date;
}

QDate RunSettings::fromDate() const
{
    switch (whichTransactions) {
    case dateRange:
        return readDateText(dateFromText).value_or(QDate());
    case lastMonth: {
        // The start is derived from toDate(), so both ends fall in the same month. On 15 March
        // 2024 the end is 29 February and the start 1 February 2024.
        const QDate end = toDate();
        return gZuDate->dateWithYear(end.year(), end.month(), 1);
    }
    case allTransactions:
        return runsettings::distantPast;
    default:
        return QDate();
    }
}

QDate RunSettings::toDate() const
{
    switch (whichTransactions) {
    case dateRange:
        return readDateText(dateToText).value_or(QDate());
    case lastMonth: {
        // The day before the first of this month.
        const QDate today = clock::today();
        // Stepping back from the first of the month takes care of month lengths and the turn of
        // the year: on 10 January 2025 this gives 31 December 2024.
        return gZuDate->dateWithYear(today.year(), today.month(), 1).addDays(-1);
    }
    case allTransactions:
        return runsettings::distantFuture;
    default:
        return QDate();
    }
}

bool RunSettings::dateRangeValid() const
{
    const std::optional<QDate> from = readDateText(dateFromText);
    const std::optional<QDate> to = readDateText(dateToText);
    // Equal ends are valid and mean a single day. The texts are judged whatever choice of
    // transactions is set; checkRunSettings() uses the result for a date range alone.
    return from && to && *from <= *to;
}

// ---- What the window offers ----

AppendOffer appendOffer(bool qif, bool appendOption, qsizetype accountCount, const QString& previousPath,
                        const std::optional<OutputFormatRecord>& format)
{
    AppendOffer offer;
    const QString name = QFileInfo(previousPath).fileName();
    if (qif) {
        // Appending QIF takes all of these: the option, at least one account, and a writable
        // previous file that begins with an account header. The 8 bytes read are exactly the
        // length of "!Account".
        if (appendOption && accountCount >= 1 && isWritableFile(previousPath) &&
            fileStart(previousPath, 8).startsWith("!Account")) {
            offer.doAppend = true;
            offer.fileNameShown = true;
            offer.fileNameText = name;
            offer.switchShown = true;
            offer.switchOn = true;
        } else {
            offer.keepSwitch = true;
            offer.fileMessageShown = true;
        }
        return offer;
    }
    if (format && outformat::isOFXRecord(*format)) {
        // One statement per file: a new file every time.
        offer.fileMessageShown = true;
        return offer;
    }
    // Set even when the previous file does not suit; in that case the switch is not turned on and
    // the name field says that the file is selected later.
    offer.doAppend = true;
    offer.switchShown = true;
    const QString suited = OutputFormats::delimitedExtension(format);
    // The previous file must carry the extension of the chosen format, in either case: "Bank.CSV"
    // suits "csv", but a "txt" file does not.
    if (isWritableFile(previousPath) &&
        QFileInfo(previousPath).suffix().compare(suited, Qt::CaseInsensitive) == 0) {
        offer.popUpShown = true;
        offer.previousFileName = name;
        offer.switchOn = true;
    } else {
        offer.fileNameShown = true;
        offer.fileNameText = sessiontext::outputFileSelectedLater;
    }
    return offer;
}

AccountOffer accountOffer(bool qif, bool appendOption, qsizetype accountCount,
                          const std::optional<OutputFormatRecord>& format, const QString& accountTypeLabel)
{
    AccountOffer offer;
    if (qif) {
        if (accountCount >= 1 && appendOption) {
            // QIF offers a choice among the known accounts, so `anyName` is not set here as it is
            // for the other formats below.
            offer.field = true;
        } else if (!accountTypeLabel.startsWith(u"Unknown"_s) && !accountTypeLabel.startsWith(u"(Enter"_s)) {
            // With the append option on, this branch is reached only when there are no accounts,
            // hence the first text. For a label starting with "Unknown" or "(Enter", neither the
            // field nor a text is set.
            offer.fixedText = appendOption ? sessiontext::noAccountOfType : sessiontext::specifyAccount;
        }
        return offer;
    }
    // OFX names the statement's account: any name, or the input's own.
    if (hasAccountColumn(format) || (format && outformat::isOFXRecord(*format))) {
        offer.field = true;
        offer.anyName = true;
    } else {
        offer.fixedText = sessiontext::accountNotInFormat;
    }
    return offer;
}

// ---- The settings ----

RunSettings RunSettings::remembered()
{
    const QVariantMap record = runsettings::rememberedRecord();
    RunSettings settings;
    const qint64 item = integer(record, runsettings::inputQIFType);
    // A position outside the list falls back to the first option: with four options, a stored 4
    // becomes 0.
    settings.inputQIFTypeItem = item >= 0 && item < qifReadingOptions().size() ? item : 0;
    qint64 tag = integer(record, runsettings::whichTransactions);
    // Relies on `allTransactions` being the lowest tag and `dateRange` the highest; a new choice
    // has to lie between them or it is reset here.
    if (tag < allTransactions || tag > dateRange)
        tag = allTransactions;
    settings.whichTransactions = tag;
    // The ends of "all transactions" are no range of the user's: the fields stay empty for the
    // window to fill in.
    const auto rangeText = [&record](const QString& key) {
        const QDate date = runsettings::dateOf(record.value(key));
        // A day off either end, which a time zone's shift of the stored midnight can make.
        if (!date.isValid() || date <= runsettings::distantPast.addDays(1) ||
            date >= runsettings::distantFuture.addDays(-1))
            return QString();
        return gOutputDateLongFormat.format(date);
    };
    // remember() stores the computed ends for each choice, so after a run on last month these
    // fields hold that month's dates even though the choice is not a date range.
    settings.dateFromText = rangeText(runsettings::dateFrom);
    settings.dateToText = rangeText(runsettings::dateTo);
    // Text comes back exactly as the user left it, without being parsed. A stored date, as in the
    // default record, is formatted, and anything else becomes today.
    const QVariant outputDate = record.value(runsettings::outputDate);
    if (outputDate.typeId() == QMetaType::QString)
        settings.outputDateText = outputDate.toString();
    else if (const QDate date = runsettings::dateOf(outputDate); date.isValid())
        settings.outputDateText = gOutputDateLongFormat.format(date);
    else
        settings.outputDateText = gOutputDateLongFormat.format(clock::today());
    settings.outputNumberText = text(record, runsettings::outputNumberString);
    const QString outputFormat = text(record, runsettings::outputFormat);
    // The remembered format may have been deleted or renamed since; QIF then takes its place.
    settings.outputFormat = OutputFormats().formatForName(outputFormat) ? outputFormat : outformat::qifName;
    settings.previousOutputFile = text(record, runsettings::outputFilePath);
    return settings;
}

void RunSettings::remember(const QString& outputPath) const
{
    if (!gPrefs)
        return;
    // Replaces the whole record, so each key that rememberedRecord() requires has to be written
    // here. The account, the input format and a date order given for the run are not kept.
    // `outputPath` comes back as the previous output file.
    gPrefs->setObject(
        QVariantMap{
            {runsettings::whichTransactions, whichTransactions},
            {runsettings::dateFrom, runsettings::storedDate(fromDate())},
            {runsettings::dateTo, runsettings::storedDate(toDate())},
            {runsettings::outputDate, outputDateText},
            {runsettings::outputNumberString, outputNumberText},
            {runsettings::outputFilePath, outputPath},
            {runsettings::outputFormat, outputFormat},
            {runsettings::inputQIFType, qint64(inputQIFTypeItem)},
        },
        settings::controlSettings);
}

RunCheck checkRunSettings(const RunSettings& settings, bool textInput, qsizetype accountCount,
                          bool dateRangeValid)
{
    OutputFormats outputFormats;
    outputFormats.setOutputFormatText(settings.outputFormat);
    if (outputFormats.producesQIF()) {
        if (Preferences::isOn(options::append)) {
            if (accountCount < 1)
                return {RunBlocker::NoAccount, runcheck::noAccount};
            // A single account needs no choice, so an empty name blocks the run only when there
            // are two or more.
            if (accountCount > 1 && settings.account.isEmpty())
                return {RunBlocker::AccountNeeded, runcheck::accountNeeded};
        }
    } else if (!outputFormats.formatForName(settings.outputFormat)) {
        return {RunBlocker::OutputFormatMissing, runcheck::outputFormatMissing.arg(settings.outputFormat)};
    }
    // The caller's verdict on the range counts only when a range is chosen; unreadable date fields
    // do not block the other choices.
    if (settings.whichTransactions == dateRange && !dateRangeValid)
        return {RunBlocker::DateRangeInvalid,
                runcheck::dateRangeInvalid.arg(settings.dateFromText, settings.dateToText)};
    if (textInput && !Formats().formatForName(settings.inputFormat)) {
        return {RunBlocker::InputFormatMissing, settings.inputFormat.isEmpty()
                                                    ? runcheck::noInputFormat
                                                    : runcheck::inputFormatMissing.arg(settings.inputFormat)};
    }
    return {};
}

dateorder::Order dateOrderOf(const RunSettings& settings, intake::Classification::Kind kind)
{
    // An order given for the run wins over the stored one.
    if (settings.dateOrder)
        return *settings.dateOrder;
    bool dayFirst = false;
    if (kind == intake::Classification::Kind::Text) {
        const std::optional<InputFormatRecord> format = Formats().formatForName(settings.inputFormat);
        // A missing format or a missing key both read as month first.
        dayFirst = format && format->value(informat::dayBeforeMonth).toBool();
    } else {
        dayFirst = Preferences::isOn(options::europeanDates);
    }
    return dayFirst ? dateorder::Order::DayFirst : dateorder::Order::MonthFirst;
}

RunCheck checkDateOrder(const RunSettings& settings, const Input& input, intake::Classification::Kind kind)
{
    // An order given for the run is the user's word for it (a file read month first with one
    // date written the other way is read, and that date named).
    if (settings.dateOrder || input.continuation || kind == intake::Classification::Kind::OFX)
        return {};
    dateorder::Evidence evidence;
    if (kind == intake::Classification::Kind::QIF) {
        evidence = dateorder::ofQIFLines(input.lines, input.skippedLines);
    } else {
        const std::optional<InputFormatRecord> format = Formats().formatForName(settings.inputFormat);
        // Without its format the text cannot be searched for dates. checkRunSettings() is what
        // reports the missing format.
        if (!format)
            return {};
        // The buffer and the number of lines to skip must change together. For a format whose
        // dates start at a newline, 3 skipped lines are passed on as 2.
        const bool newline = text(*format, informat::dateStart) == u"\n"_s;
        const char* bytes = newline ? input.bytesAfterNewline() : input.bytes();
        evidence = dateorder::ofText(bytes, *format, input.skippedLines - (newline ? 1 : 0));
    }
    if (const std::optional<dateorder::Proof> proof =
            dateorder::contradiction(evidence, dateOrderOf(settings, kind)))
        return {RunBlocker::DateOrderContradicted, dateorder::contradictionText(*proof)};
    return {};
}

void storeDateOrder(dateorder::Order order, const RunSettings& settings, intake::Classification::Kind kind)
{
    const bool dayFirst = order == dateorder::Order::DayFirst;
    // Input other than text shares one preference, so a change made for one file applies to later
    // ones too; text input keeps the order in its own format.
    if (kind != intake::Classification::Kind::Text) {
        if (dayFirst)
            Preferences::add(options::europeanDates);
        else
            Preferences::remove(options::europeanDates);
        if (gPrefs)
            gPrefs->synchronize();
        return;
    }
    Formats formats;
    std::optional<InputFormatRecord> format = formats.formatForName(settings.inputFormat);
    if (!format)
        return;
    // Month first is stored as the absence of the key, which dateOrderOf() reads as false.
    if (dayFirst)
        format->insert(informat::dayBeforeMonth, true);
    else
        format->remove(informat::dayBeforeMonth);
    // The record edited above is a copy, so the new order takes effect only once it is handed back
    // here.
    formats.addFormat(*format);
}

} // namespace tallyfox
