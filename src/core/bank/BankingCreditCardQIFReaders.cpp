// The QIF reader of the bank and credit-card converter, the amount normalisation and the run's
// amount formats. The OFX reader is in BankingCreditCardQIFOFX.cpp.
#include "core/bank/BankingCreditCardQIF.h"
#include "core/bank/BankingCreditCardQIFReading.h"

#include "core/base/InfoPlist.h"
#include "core/base/TextEncoding.h"
#include "core/prefs/Options.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/scan/AmountText.h"
#include "core/scan/ZuDate.h"
#include "core/scan/find.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bitset>
#include <charconv>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace tallyfox {

using namespace bankreading;

namespace {

// The characters that the amount normalisation deletes, read once from the information list:
// those of the ASCII range looked up in a table, the others in the text.
class RemovedCharacters {
public:
    explicit RemovedCharacters(const QString& characters) : m_characters(characters)
    {
        for (const QChar c : characters) {
            if (c.unicode() < m_ascii.size())
                m_ascii[c.unicode()] = true;
        }
    }

    bool isEmpty() const { return m_characters.isEmpty(); }
    bool contains(QChar c) const
    {
        return c.unicode() < m_ascii.size() ? m_ascii[c.unicode()] : m_characters.contains(c);
    }

private:
    QString m_characters;
    std::bitset<128> m_ascii;
};

const RemovedCharacters& charactersRemovedFromAmounts()
{
    static const RemovedCharacters characters(infoValue(removeFromAmountsKey).toString());
    return characters;
}

// Whether the walk writes an amount text as the number `value`: the normalisation's steps that
// hold in every run (the characters of "ZuRemoveFromAmounts" removed, a parenthesis or a trailing
// minus made a leading minus) leave a plain number, grouping commas aside, of that value.
bool writtenAsItsValue(QStringView text, const Decimal& value)
{
    // Most amounts are digits with a point, grouping commas and a sign in front, which the
    // normalisation leaves as they are.
    const qsizetype signs = !text.isEmpty() && (text.front() == u'-' || text.front() == u'+') ? 1 : 0;
    if (std::all_of(text.begin() + signs, text.end(),
                    [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u','; }))
        return true;
    const RemovedCharacters& removed = charactersRemovedFromAmounts();
    QVarLengthArray<QChar, 64> kept;
    for (const QChar c : text) {
        if (!removed.contains(c))
            kept.append(c);
    }
    if (!kept.isEmpty() && kept.front() == u'(')
        kept.front() = u'-';
    const auto minus = std::find(kept.begin(), kept.end(), QChar(u'-'));
    if (minus != kept.end() && minus != kept.begin()) {
        kept.erase(minus);
        kept.insert(kept.begin(), QChar(u'-'));
    }
    // Commas between digits group thousands; a number is left once they are gone.
    QVarLengthArray<QChar, 64> plain;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const bool grouping =
            kept[i] == u',' && i > 0 && kept[i - 1].isDigit() && i + 1 < kept.size() && kept[i + 1].isDigit();
        if (!grouping)
            plain.append(kept[i]);
    }
    const std::optional<Decimal> written = Decimal::parse(QStringView(plain.constData(), plain.size()));
    return written && *written == value;
}

} // namespace

namespace bankreading {

QString storedAmount(const QString& written, QStringView checked, const AmountText& reading)
{
    if (!reading.isAmount() || writtenAsItsValue(checked, reading.value))
        return written;
    return reading.value.toString();
}

std::optional<Decimal> plainAmount(QByteArrayView text)
{
    const char* const bytes = text.data();
    const qsizetype size = text.size();
    qsizetype i = size > 0 && (bytes[0] == '-' || bytes[0] == '+') ? 1 : 0;
    const bool negative = i == 1 && bytes[0] == '-';
    const qsizetype firstDigit = i;
    qsizetype point = -1;
    for (; i < size; ++i) {
        const char c = bytes[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c != '.' || point >= 0 || i == firstDigit)
            return std::nullopt;
        point = i;
    }
    const qsizetype digits = size - firstDigit - (point >= 0 ? 1 : 0);
    const int scale = point >= 0 ? int(size - point - 1) : 0;
    if (digits == 0 || (point >= 0 && scale == 0))
        return std::nullopt;
    // Up to 18 digits the units cannot overflow; more are added with a check.
    qint64 units = 0;
    for (qsizetype j = firstDigit; j < size; ++j) {
        if (j == point)
            continue;
        const qint64 digit = bytes[j] - '0';
        if (digits <= 18) {
            units = units * 10 + digit;
        } else if (__builtin_mul_overflow(units, qint64(10), &units) ||
                   __builtin_add_overflow(units, digit, &units)) {
            return std::nullopt;
        }
    }
    return Decimal::fromUnits(negative ? -units : units, scale);
}

} // namespace bankreading

namespace {

// Whether `normalizedAmount` leaves an amount's text as it is, with neither European output nor
// the sign inverted: ASCII, none of the removed characters, no parenthesis in front and a minus
// at most at the very front.
bool isNormalized(QByteArrayView amount)
{
    const RemovedCharacters& removed = charactersRemovedFromAmounts();
    if (!amount.isEmpty() && amount.front() == '(')
        return false;
    for (qsizetype i = 0; i < amount.size(); ++i) {
        const char c = amount[i];
        if (uchar(c) >= 0x80 || (c == '-' && i > 0) || removed.contains(QLatin1Char(c)))
            return false;
    }
    return true;
}

} // namespace

void BankingCreditCardQIF::beginRead()
{
    qif.clear();
    splits.reset();
    mustConfirm = Preferences::isOn(options::confirmAllTransactions);
    doingInvestmentBankingTransaction = false;
}

void BankingCreditCardQIF::endRead()
{
    splits.reset(); // the splits of a transaction left unfinished go with it
    currentTransactionIndex = 0;
    maxTransactionIndex = qif.size();
}

qint64 BankingCreditCardQIF::fromQIFLines(const QStringList& lines, QDate fromDate, QDate toDate,
                                          qint64 linesBefore)
{
    return fromQIFLines(TextLines::fromList(lines), fromDate, toDate, linesBefore);
}

qint64 BankingCreditCardQIF::fromQIFLines(const TextLines& lines, QDate fromDate, QDate toDate,
                                          qint64 linesBefore)
{
    beginRead();
    const bool european = Preferences::isOn(options::europeanDates);
    // Without any "^" line, empty lines end the transactions.
    qsizetype carets = 0;
    for (qsizetype i = lines.nextLineStartingWith('^', 0); i < lines.size();
         i = lines.nextLineStartingWith('^', i + 1))
        carets += lines.at(i).size() == 1;
    const bool emptyLinesEndTransactions = carets == 0;
    qif.reserve(carets);

    // Without "^" lines, the empty line after the text's last line end ends a transaction only
    // in a text that blank lines evidently separate: a file of "^" lines cut short before its
    // first "^" has none left, and its cut transaction must not pass for a whole one.
    bool blankSeparated = false;
    for (qsizetype i = 1; i + 1 < lines.size() && emptyLinesEndTransactions && !blankSeparated; ++i)
        blankSeparated = lines.at(i).isEmpty() && !lines.at(i - 1).isEmpty();
    const qsizetype lastLine = lines.size() - 1;

    // A line that ends a transaction: one that begins with "^", a "^" indented by blanks (the
    // reader would otherwise pass over it as an indented line and merge two transactions), and
    // without "^" lines an empty one.
    auto endsTransaction = [&](QByteArrayView line, qsizetype index) {
        if (line.isEmpty())
            return emptyLinesEndTransactions && (index < lastLine || blankSeparated);
        if (line.front() == '^')
            return true;
        return (line.front() == ' ' || line.front() == '\t') && line.trimmed() == "^";
    };
    // A "D" line that the end of the input cuts short is the last line with text.
    qsizetype lastText = lastLine;
    while (lastText >= 0 && lines.at(lastText).isEmpty())
        --lastText;

    DateTexts dateTexts(qif);
    QVarLengthArray<char, 64> dateBytes;
    // The last "D" line's text and what it read as: a statement lists its transactions by day,
    // so most dates are the one before.
    std::optional<QByteArrayView> lastDateText;
    bool lastDateRead = false;
    std::optional<QDate> lastDate;

    // The transaction being read.
    Transaction record;
    std::optional<std::vector<SplitEntry>> splitsRead; // its splits
    qsizetype first = -1;                              // its first line; -1 before any
    qsizetype last = -1;                               // its last line
    int dateLines = 0;                                 // its "D" lines
    int datesOutside = 0;                              // of them, the days outside the range
    bool dated = false;                                // its date lies in the range
    bool amountLine = false;                           // it has a "T" line
    std::optional<QString> defect;                     // why it cannot be written, naming the line
    QByteArrayView splitCategory;
    std::optional<QByteArrayView> splitMemo;

    auto named = [linesBefore](const QString& message, qsizetype index) {
        return QString(message).replace(u"%ld"_s, QString::number(linesBefore + index + 1));
    };
    auto noteDefect = [&](const QString& message, qsizetype index) {
        if (!defect)
            defect = named(message, index);
    };
    auto appendError = [&](const QString& message) {
        QByteArray text;
        for (qsizetype line = first; line <= last; ++line) {
            if (line > first)
                text.append('\n');
            text.append(lines.at(line));
        }
        qif.append(qif.errorEntry(message, text));
    };
    // Ends the transaction being read. A transaction without a "D" line is not one (an account
    // or list entry); one whose dates are all days outside the range is left out unseen, also
    // when it is defective or cut off; any other defective one is named.
    auto finish = [&](bool cutOff) {
        if (first >= 0) {
            const bool outside = dateLines > 0 && datesOutside == dateLines;
            if (cutOff) {
                if ((dateLines > 0 || amountLine) && !outside)
                    appendError(named(qiferror::cutOff, first));
            } else if (dateLines > 0 && defect) {
                if (!outside)
                    appendError(*defect);
            } else if (dated) {
                if (splitsRead) {
                    const quint32 firstSplit = qif.splitsEnd();
                    for (const SplitEntry& entry : *splitsRead)
                        qif.appendSplit(entry);
                    TransactionList::takeSplits(record, firstSplit, qif.splitsEnd());
                    record.category = TextRef();
                }
                qif.append(record);
            }
        }
        record = Transaction();
        splitsRead.reset();
        first = last = -1;
        dateLines = datesOutside = 0;
        dated = amountLine = false;
        defect.reset();
    };

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = lines.at(i);
        if (endsTransaction(line, i)) {
            finish(false);
            continue;
        }
        if (line.isEmpty() || line.front() == ' ')
            continue;
        const char letter = line.front();
        if (letter != '!') { // a header line is not part of the transaction after it
            if (first < 0)
                first = i;
            last = i;
        }
        const QByteArrayView rest = line.sliced(1);

        switch (letter) {
        case 'D': {
            if (!lastDateText || *lastDateText != rest) {
                dateBytes.clear();
                dateBytes.append(rest.data(), rest.size());
                dateBytes.append('\0');
                qint64 month = 0;
                qint64 day = 0;
                qint64 year = 0;
                lastDateText = rest;
                lastDateRead = parseQIFDate(dateBytes.constData(), &month, &day, &year, european);
                lastDate = lastDateRead ? gZuDate->calendarDay(year, month, day) : std::nullopt;
            }
            const bool read = lastDateRead;
            if (!read && i < lastText) {
                endRead();
                return i + 1;
            }
            // A second date in one transaction: the "^" between two transactions is missing,
            // and their fields are mixed beyond telling apart.
            if (dateLines++ > 0)
                noteDefect(qiferror::secondDate, i);
            if (!read)
                break; // cut short by the end of the input: its transaction is named there
            const std::optional<QDate>& date = lastDate;
            if (!date) {
                noteDefect(qiferror::impossibleDate, i);
            } else if (!inRange(*date, fromDate, toDate)) {
                ++datesOutside;
            } else if (!record.date.present()) {
                dated = true;
                record.date = dateTexts.textOf(*date);
                record.parsedDate = *date;
            }
            break;
        }
        case 'N':
            record.number = qif.storeBytes(rest);
            break;
        case 'M':
            record.memo = qif.storeBytes(rest);
            break;
        case 'L':
            record.category = qif.storeBytes(rest);
            break;
        case 'C':
            record.cleared = qif.storeBytes(rest);
            break;
        case 'P':
            record.description = qif.storeBytes(rest);
            break;
        case 'T': {
            amountLine = true;
            if (const std::optional<Decimal> plain = plainAmount(rest)) {
                record.amount = qif.storeBytes(rest);
                record.hasValue = true;
                record.value = *plain;
                break;
            }
            const QString amount = convertEuropeanAmount(decodeText(rest, qif.encoding()));
            const AmountText reading = AmountText::read(amount);
            if (!reading.isAmount())
                noteDefect(qiferror::amountNotANumber, i);
            record.amount = qif.store(storedAmount(amount, amount, reading));
            record.hasValue = reading.isAmount();
            record.value = reading.value;
            break;
        }
        case 'S':
            splitCategory = rest;
            splitMemo.reset();
            if (!splitsRead)
                splitsRead.emplace();
            break;
        case 'E':
            splitMemo = rest;
            break;
        case '$':
            if (splitsRead) {
                // A split without an amount is one: the walk gives the first such the
                // transaction's amount. One written plainly is kept as written.
                if (plainAmount(rest)) {
                    splitsRead->push_back(SplitEntry{qif.storeBytes(splitCategory),
                                                     qif.storeBytes(splitMemo.value_or(QByteArrayView(""))),
                                                     qif.storeBytes(rest)});
                    break;
                }
                const QString amount = decodeText(rest, qif.encoding());
                const AmountText reading = AmountText::read(amount);
                if (reading.reading == AmountText::Reading::notAnAmount)
                    noteDefect(qiferror::amountNotANumber, i);
                splitsRead->push_back(SplitEntry{
                    qif.storeBytes(splitCategory), qif.storeBytes(splitMemo.value_or(QByteArrayView(""))),
                    qif.store(storedAmount(amount, convertEuropeanAmount(amount), reading))});
            }
            break;
        default:
            break; // "!" headers and the letters this reader does not use (U, A, ...)
        }
    }
    // A transaction without its closing "^" was cut off by the end of the input.
    finish(true);
    endRead();
    return 0;
}

std::optional<QString> BankingCreditCardQIF::normalizeQIFAmountIn(QVariantMap& record) const
{
    if (!record.contains(txn::amount))
        return std::nullopt;
    if (record.contains(txn::amountAlreadyConverted))
        return text(record, txn::amount);
    const QString amount =
        normalizedAmount(text(record, txn::amount), Preferences::isOn(options::outputEuropeanAmounts));
    record.insert(txn::amount, amount);
    record.insert(txn::amountAlreadyConverted, true);
    return amount;
}

void BankingCreditCardQIF::normalizeAmountAt(qsizetype index, bool europeanOutput)
{
    Transaction& record = qif[index];
    if (!record.amount.present())
        return;
    WalkMarks& marks = qif.marks(index);
    if (marks.amountAlreadyConverted)
        return;
    // Most amounts are already as the normalisation leaves them: they keep their bytes.
    if (europeanOutput || (qifInputTypeTag & invertSignTag) || !isNormalized(qif.bytes(record.amount)))
        record.amount = qif.store(normalizedAmount(field(record.amount), europeanOutput));
    marks.amountAlreadyConverted = true;
}

QString BankingCreditCardQIF::normalizedAmount(QString amount, bool europeanOutput) const
{
    const RemovedCharacters& removed = charactersRemovedFromAmounts();
    if (!removed.isEmpty())
        amount.removeIf([&removed](QChar c) { return removed.contains(c); });
    if (europeanOutput) {
        amount.remove(u',');
        amount.replace(u'.', u',');
    }
    if (amount.startsWith(u'('))
        amount[0] = u'-';
    const qsizetype minus = amount.indexOf(u'-');
    if (minus > 0) {
        amount.remove(minus, 1);
        amount.prepend(u'-');
    }
    if (qifInputTypeTag & invertSignTag) {
        // An empty amount stays empty; an explicit "+" becomes the minus.
        if (amount.startsWith(u'-'))
            amount.remove(0, 1);
        else if (amount.startsWith(u'+'))
            amount[0] = u'-';
        else if (!amount.isEmpty())
            amount.prepend(u'-');
    }
    return amount;
}

void BankingCreditCardQIF::setPrecision(int precision, NumberFormatter& number)
{
    if (precision < 2 || precision > 6)
        return;
    const QString zeros(precision, u'0');
    number.setPattern(u"#,###."_s + zeros + u";0."_s + zeros + u";-#,##0."_s + zeros);
}

void BankingCreditCardQIF::setFormatters()
{
    const qint64 stored =
        gPrefs ? gPrefs->integerForKey(settings::bccAmountsPrecision) : settings::defaultBccAmountsPrecision;
    // A stored value outside what a printf precision can sensibly be (a negative one would
    // make an invalid format) is brought to the nearest sensible one.
    const int precision = int(std::clamp<qint64>(stored, 0, maxAmountPrecision));
    amountFormat = QString::asprintf("%%.%df", precision);
    m_amountPrecision = precision;
    setPrecision(precision, amountTextFormatter);
    setPrecision(precision, confirmAmountTextFormatter);
    const QChar separator = Preferences::isOn(options::outputEuropeanAmounts) ? u',' : u'.';
    amountTextFormatter.setDecimalSeparator(separator);
    confirmAmountTextFormatter.setDecimalSeparator(separator);
}

QString BankingCreditCardQIF::formattedAmount(double amount) const
{
    // As printf writes it in the C locale, whatever the locale the program runs in.
    char buffer[400]; // the longest double with the most decimals fits
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, m_amountPrecision);
    if (error != std::errc())
        return QString();
    return QString::fromLatin1(buffer, end - buffer);
}

QString BankingCreditCardQIF::formattedAmount(const Decimal& amount) const
{
    // With no more decimals than the precision, the value written with the precision's
    // decimals is exact. The double nearest to it is within half a unit of its last place,
    // which stays below half a unit of the precision's last decimal while the units at the
    // precision stay below 2^52: printf then writes the same digits. Beyond that the double's
    // own digits are what has always been written.
    if (amount.scale() <= m_amountPrecision) {
        constexpr qint64 limit = qint64(1) << 52;
        qint64 units = amount.units() < 0 ? -amount.units() : amount.units();
        bool close = units < limit;
        for (int scale = amount.scale(); close && scale < m_amountPrecision; ++scale) {
            units *= 10;
            close = units < limit;
        }
        if (close)
            return amount.toString(m_amountPrecision);
    }
    return formattedAmount(amount.toDouble());
}

} // namespace tallyfox
