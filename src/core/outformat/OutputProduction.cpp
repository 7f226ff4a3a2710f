#include "core/outformat/OutputFormats.h"

#include "core/base/MacRoman.h"
#include "core/scan/FormatKeys.h"
#include "core/outformat/OutputTemplate.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Categories.h"
#include "core/scan/ZuDate.h"
#include "core/scan/find.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox {

QString oneLineValue(const QString& value)
{
    if (std::none_of(value.cbegin(), value.cend(), [](QChar c) { return c == u'\n' || c == u'\r'; }))
        return value;
    QString line = value;
    line.replace(u"\r\n"_s, u" "_s);
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}

namespace {

// A check number of this many characters or more is left out of QIF with "removeLongNumber".
constexpr qsizetype longNumberLength = 6;

const QString fiveBlanks = u"     "_s;

QString leadingBlanksRemoved(const QString& number)
{
    qsizetype start = 0;
    while (start < number.size() && number.at(start) == u' ')
        ++start;
    return number.mid(start);
}

std::optional<QString> optionalText(const QVariantMap& record, const QString& key)
{
    if (!record.contains(key))
        return std::nullopt;
    return record.value(key).toString();
}

// The date forms `convertedDate` reads, in the order it tries them: long dates, then numeric
// dates with "/" and with "-". The output dates' day-and-month order decides which of two
// numbers is the day.
const QVariantMap& dateForm(int index, bool dayFirst)
{
    static const QVariantMap forms[2][3] = {
        {{{informat::dateDelimiter, u","_s}},
         {{informat::dateDelimiter, u"/"_s}},
         {{informat::dateDelimiter, u"-"_s}}},
        {{{informat::dateDelimiter, u","_s}, {informat::dayBeforeMonth, true}},
         {{informat::dateDelimiter, u"/"_s}, {informat::dayBeforeMonth, true}},
         {{informat::dateDelimiter, u"-"_s}, {informat::dayBeforeMonth, true}}},
    };
    return forms[dayFirst ? 1 : 0][index];
}

QString dashed(const QString& date)
{
    QString result = date;
    result.replace(u'/', u'-');
    return result;
}

// Writes the QIF line in one piece where the value is one line of ASCII, as nearly every value
// is (the same bytes in every encoding the output may have); answers false, having written
// nothing, for any other value, which is made one line and encoded in the output's encoding.
bool appendAsciiQIFLine(QByteArray& output, char letter, const QString& value)
{
    const qsizetype start = output.size();
    const qsizetype size = value.size();
    output.resize(start + size + 2);
    char* const line = output.data() + start;
    line[0] = letter;
    const QChar* const in = value.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i].unicode();
        if (c >= 0x80 || c == u'\n' || c == u'\r') {
            output.truncate(start);
            return false;
        }
        line[i + 1] = char(c);
    }
    line[size + 1] = '\n';
    return true;
}

} // namespace

void OutputFormats::appendText(QByteArray& output, QStringView text)
{
    const std::optional<qsizetype> lost = appendEncoded(output, text, m_textEncoding);
    if (lost && !m_unencodable)
        m_unencodable = Unencodable{text.toString(), *lost, m_producingDate + u' ' + m_producingDescription};
}

bool OutputFormats::isCommaSeparated(const OutputFormatRecord& format)
{
    return text(format, outformat::separator).startsWith(outformat::comma);
}

QString OutputFormats::delimitedExtension(const std::optional<OutputFormatRecord>& format)
{
    if (format && outformat::isOFXRecord(*format))
        return text(*format, outformat::layout) == outformat::qfxLayout ? QStringLiteral("qfx")
                                                                        : QStringLiteral("ofx");
    return format && isCommaSeparated(*format) ? QStringLiteral("csv") : QStringLiteral("txt");
}

QString OutputFormats::reformatDatePattern(const QString& percentPattern)
{
    QString pattern = percentPattern;
    pattern.replace(u"%b"_s, u"MMM"_s);
    pattern.replace(u"%B"_s, u"MMMM"_s);
    pattern.replace(u"%m"_s, u"M"_s);
    pattern.replace(u"%d"_s, u"d"_s);
    pattern.replace(u"%y"_s, u"yy"_s);
    pattern.replace(u"%Y"_s, u"yyyy"_s);
    return pattern;
}

void OutputFormats::setReformatDateFormatter(const OutputFormatRecord& format)
{
    if (format.value(outformat::reformatDate).toBool())
        m_reformatDateFormatter.emplace(reformatDatePattern(text(format, outformat::reformatDateFormat)));
    else
        m_reformatDateFormatter.reset();
}

QString OutputFormats::convertedDate(const QString& date) const
{
    if (!m_reformatDateFormatter)
        return date;
    const QByteArray bytes = toMacRoman(date);
    const bool dayFirst = gOutputDateLongFormat.pattern().startsWith(u'd');
    for (int form = 0; form < 3; ++form) {
        qint64 month = 0;
        qint64 day = 0;
        qint64 year = 0;
        if (!parseDate(bytes.constData(), dateForm(form, dayFirst), &month, &day, &year))
            continue;
        const QDate parsed = gZuDate->dateWithYear(year, month, day);
        if (!parsed.isValid())
            return date;
        return m_reformatDateFormatter->format(parsed);
    }
    return date;
}

void OutputFormats::produceNonQIFOutputField(const QString& field, bool csv, QString& into,
                                             qsizetype position)
{
    QString value = oneLineValue(field);
    if (csv) {
        if (value.contains(u',') || value.contains(u'"')) {
            value.replace(u"\""_s, u"\"\""_s);
            value = u'"' + value + u'"';
        }
        if (position >= 1)
            into.append(u',');
    } else {
        value.replace(u"\t"_s, fiveBlanks);
        if (position >= 1)
            into.append(u'\t');
    }
    into.append(value);
}

void OutputFormats::produceDelimitedLine(QString& output, const OutputFormatRecord& format,
                                         const ColumnFields& fieldsFor)
{
    const bool csv = isCommaSeparated(format);
    const QVariantList order = array(format, outformat::order);
    const QVariantList present = array(format, outformat::present);
    // A record whose two lists differ in length writes the positions both of them have.
    const qsizetype positions = std::min(order.size(), present.size());
    for (qsizetype i = 0; i < positions; ++i) {
        if (!present.at(i).toBool())
            continue;
        QStringList fields = fieldsFor(order.at(i).toString());
        if (fields.isEmpty())
            fields.append(QString());
        for (qsizetype j = 0; j < fields.size(); ++j)
            produceNonQIFOutputField(fields.at(j), csv, output, j == 0 ? i : 1);
    }
    output.append(u'\n');
}

OutputFormats::HeldSettings OutputFormats::currentSettings() const
{
    HeldSettings held;
    held.descriptionTemplate =
        gPrefs ? gPrefs->objectForKey(settings::descriptionOutput).toString() : QString();
    held.memoTemplate = gPrefs ? gPrefs->objectForKey(settings::memoOutput).toString() : QString();
    held.dashDates = Preferences::isOn(options::outputDashDates);
    held.removeLongNumber = Preferences::isOn(options::removeLongNumber);
    held.qif = producesQIF();
    return held;
}

void OutputFormats::produceBankCCOutput(
    QString& output, const std::optional<QString>& date, const std::optional<QString>& description,
    const std::optional<QString>& memo, const std::optional<QString>& amount,
    const std::optional<QString>& number, const std::optional<QString>& category,
    const std::optional<QString>& cleared, const std::optional<QVariantList>& splits,
    const ofxoutput::SourceFacts& source)
{
    QByteArray bytes;
    produceBankCCOutput(bytes, date, description, memo, amount, number, category, cleared, splits, source);
    output.append(decodeText(bytes, m_textEncoding));
}

void OutputFormats::produceBankCCOutput(
    QByteArray& output, const std::optional<QString>& date, const std::optional<QString>& description,
    const std::optional<QString>& memo, const std::optional<QString>& amount,
    const std::optional<QString>& number, const std::optional<QString>& category,
    const std::optional<QString>& cleared, const std::optional<QVariantList>& splits,
    const ofxoutput::SourceFacts& source)
{
    if (m_holding && !m_held)
        m_held = currentSettings();
    const std::optional<HeldSettings> now = m_held ? std::nullopt : std::optional(currentSettings());
    const HeldSettings& held = m_held ? *m_held : *now;
    const QString writtenDescription = expandOutputTemplate(held.descriptionTemplate, description, memo);
    const QString writtenMemo = expandOutputTemplate(held.memoTemplate, description, memo);

    if (category)
        Categories().addCategory(*category, m_prompts);
    // Split lines are written with the description left out: they keep their transaction's.
    if (description) {
        m_producingDate = date.value_or(QString());
        m_producingDescription = *description;
    }
    const auto appendQIFLine = [this](QByteArray& bytes, char letter, const QString& value) {
        if (appendAsciiQIFLine(bytes, letter, value))
            return;
        bytes.append(letter);
        appendText(bytes, oneLineValue(value));
        bytes.append('\n');
    };

    const bool qif = held.qif;
    std::optional<QString> writtenNumber;
    if (number && !number->isEmpty()) {
        writtenNumber = leadingBlanksRemoved(*number);
        if (qif && writtenNumber->size() >= longNumberLength && held.removeLongNumber)
            writtenNumber = QString();
    }

    if (qif) {
        const QString dateText = date.value_or(QString());
        appendQIFLine(output, 'D', held.dashDates ? dashed(dateText) : dateText);
        appendQIFLine(output, 'P', writtenDescription);
        appendQIFLine(output, 'M', writtenMemo);
        if (amount)
            appendQIFLine(output, 'T', *amount);
        if (writtenNumber)
            appendQIFLine(output, 'N', *writtenNumber);
        if (splits) {
            for (const QVariant& entry : *splits) {
                const QVariantMap split = entry.toMap();
                appendQIFLine(output, 'S', text(split, split::category));
                appendQIFLine(output, 'E', text(split, split::memo));
                appendQIFLine(output, '$', text(split, split::amount));
            }
        } else if (category) {
            appendQIFLine(output, 'L', *category);
        }
        if (cleared)
            appendQIFLine(output, 'C', *cleared);
        output.append("^\n");
        return;
    }

    const std::optional<OutputFormatRecord> format = formatForName(m_outputFormatText);
    if (!format)
        return;
    if (outformat::isOFXRecord(*format)) {
        const ofxoutput::Fields fields{m_account,
                                       date.value_or(QString()),
                                       amount.value_or(QString()),
                                       writtenDescription,
                                       writtenMemo,
                                       writtenNumber.value_or(QString()),
                                       source};
        // The block is kept in the run's output like any other; the run encodes the whole
        // statement as its header says when it writes it.
        QString block;
        ofxoutput::appendTransaction(block, ofxoutput::isXml(*format), fields, m_ofxIds);
        appendText(output, block);
        return;
    }
    setReformatDateFormatter(*format);
    const qint64 splitsOutput = integer(*format, outformat::splitsOutput);
    const QString amountText = amount.value_or(QString());
    const bool debit = amountText.startsWith(u'-');

    QString line;
    produceDelimitedLine(line, *format, [&](const QString& identifier) -> QStringList {
        if (identifier == column::date)
            return {convertedDate(date.value_or(QString()))};
        if (identifier == column::description)
            return {writtenDescription};
        if (identifier == column::memo)
            return {writtenMemo};
        if (identifier == column::amount)
            return {amountText};
        if (identifier == column::debit)
            return {debit ? amountText : QString()};
        if (identifier == column::credit)
            return {debit ? QString() : amountText};
        if (identifier == column::number)
            return {writtenNumber.value_or(QString())};
        if (identifier == column::category)
            return {category.value_or(QString())};
        if (identifier == column::account)
            return {m_account};
        if (identifier == column::splits && splitsOutput == outformat::splitsInColumn && splits) {
            // Amount, category and memo of each split; a transaction without splits writes
            // one empty field, as any column without a value does.
            QStringList fields;
            for (const QVariant& entry : *splits) {
                const QVariantMap split = entry.toMap();
                fields << text(split, split::amount) << text(split, split::category)
                       << text(split, split::memo);
            }
            return fields;
        }
        return {QString()};
    });
    appendText(output, line);

    if (splits && splitsOutput == outformat::splitsAsLines) {
        for (const QVariant& entry : *splits) {
            const QVariantMap split = entry.toMap();
            produceBankCCOutput(output, date, std::nullopt, optionalText(split, split::memo),
                                optionalText(split, split::amount), std::nullopt,
                                optionalText(split, split::category), std::nullopt, std::nullopt);
        }
    }
}

void OutputFormats::produceBankCCOutput(QString& output, const TransactionList& list, qsizetype index)
{
    QByteArray bytes;
    produceBankCCOutput(bytes, list, index);
    output.append(decodeText(bytes, m_textEncoding));
}

void OutputFormats::produceBankCCOutput(QByteArray& output, const TransactionList& list, qsizetype index)
{
    const Transaction& record = list.at(index);
    std::optional<QVariantList> splits;
    if (record.hasSplits) {
        splits.emplace();
        for (const SplitEntry& entry : list.splitsOf(record)) {
            QVariantMap part;
            if (entry.category.present())
                part.insert(split::category, list.text(entry.category));
            if (entry.memo.present())
                part.insert(split::memo, list.text(entry.memo));
            if (entry.amount.present())
                part.insert(split::amount, list.text(entry.amount));
            splits->append(part);
        }
    }
    produceBankCCOutput(
        output, list.optionalText(record.date), list.optionalText(record.description),
        list.optionalText(record.memo), list.optionalText(record.amount), list.optionalText(record.number),
        list.optionalText(record.category), list.optionalText(record.cleared), splits,
        {list.optionalText(record.fitid), list.optionalText(record.ofxType), record.parsedDate});
}

} // namespace tallyfox
