// The readers of the bank and credit-card converter (QIF transaction lines and OFX/QFX
// statements), the amount normalisation and the run's amount formats.
#include "core/bank/BankingCreditCardQIF.h"

#include "core/base/InfoPlist.h"
#include "core/base/MacRoman.h"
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

bool inRange(QDate date, QDate fromDate, QDate toDate)
{
    return date.isValid() && date >= fromDate && date <= toDate;
}

// White space as the C library's default locale classes it.
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

// Reads one number as the C library's "%<width>ld" does: white space passed over, an optional
// sign (counted in the width) and at most `width` bytes of digits. Advances `pos` past it.
bool readNumber(QStringView text, qsizetype& pos, int width, long* value)
{
    qsizetype p = pos;
    while (p < text.size() && isSpace(text[p]))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == u'-' || text[p] == u'+')) {
        negative = text[p] == u'-';
        ++p;
        --width;
    }
    long magnitude = 0;
    const qsizetype digits = p;
    while (width > 0 && p < text.size() && text[p] >= u'0' && text[p] <= u'9') {
        magnitude = magnitude * 10 + (text[p].unicode() - u'0');
        ++p;
        --width;
    }
    if (p == digits)
        return false;
    *value = negative ? -magnitude : magnitude;
    pos = p;
    return true;
}

// The first occurrence of an OFX tag in the text from `from` on. A tag begins with "<", which
// is rare in the text: a plain loop looks for it and compares the rest of the tag only there
// (the library's general search costs several times as much on texts as short as one
// transaction's). Any other label is searched for as it stands.
qsizetype indexOfTag(QStringView text, QStringView tag, qsizetype from = 0)
{
    if (tag.isEmpty() || tag.front() != u'<')
        return text.indexOf(tag, from);
    const QChar* const chars = text.data();
    const QStringView rest = tag.sliced(1);
    for (qsizetype at = std::max<qsizetype>(from, 0), last = text.size() - tag.size(); at <= last; ++at) {
        if (chars[at] == u'<' && std::equal(rest.begin(), rest.end(), chars + at + 1))
            return at;
    }
    return -1;
}

// The date after "<DTPOSTED>": year, month and day of at most 4, 2 and 2 digits; what follows
// them (the time of day, a time zone) is not read.
std::optional<QDate> datePosted(QStringView piece)
{
    const qsizetype tag = indexOfTag(piece, ofxtag::datePosted);
    if (tag < 0)
        return std::nullopt;
    qsizetype pos = tag + ofxtag::datePosted.size();
    long year = 0;
    long month = 0;
    long day = 0;
    if (!readNumber(piece, pos, 4, &year) || !readNumber(piece, pos, 2, &month) ||
        !readNumber(piece, pos, 2, &day))
        return std::nullopt;
    return gZuDate->dateWithYear(year, month, day);
}

// The output texts of the dates of one read. A statement has few distinct dates: each is
// written once, and the records of one day share its text.
class DateTexts {
public:
    QString textOf(QDate date)
    {
        const auto [found, added] = m_texts.try_emplace(date.toJulianDay());
        if (added)
            found->second = gOutputDateLongFormat.format(date);
        return found->second;
    }

private:
    std::unordered_map<qint64, QString> m_texts;
};

// The bytes of a short text (a date) in Mac OS Roman, ended by a zero byte, as the byte
// scanners read them; a character outside the set becomes '?', as toMacRoman makes it.
void macRomanInto(QStringView text, QVarLengthArray<char, 64>& bytes)
{
    bytes.clear();
    for (const QChar c : text) {
        const int byte = unicodeToMacRoman(c.unicode());
        bytes.append(byte < 0 ? '?' : static_cast<char>(byte));
    }
    bytes.append('\0');
}

TransactionRecord errorRecord(const QString& message, QStringView piece)
{
    return {{txn::errorMessage, message}, {txn::errorText, piece.toString()}};
}

// Whether the walk writes an amount text as the number `value`: the normalisation's steps that
// hold in every run (the characters of "ZuRemoveFromAmounts" removed, a parenthesis or a trailing
// minus made a leading minus) leave a plain number, grouping commas aside, of that value.
bool writtenAsItsValue(QStringView text, const Decimal& value)
{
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

// The text a reader keeps as an amount: as written, where the walk will write it as its value;
// otherwise (a currency code, a fraction, other spaces or marks around the number) the value
// as a plain number. `checked` is the text as its reading saw it (decimal commas made points).
QString storedAmount(const QString& written, QStringView checked, const AmountText& reading)
{
    if (!reading.isAmount() || writtenAsItsValue(checked, reading.value))
        return written;
    return reading.value.toString();
}

// Where the OFX reader takes a transaction's number from.
enum class NumberSource { none, refNum, refNumOrCheckNum };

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
    beginRead();
    const bool european = Preferences::isOn(options::europeanDates);
    // Without any "^" line, empty lines end the transactions.
    const qsizetype carets = std::count_if(lines.cbegin(), lines.cend(), [](const QString& line) {
        return line.size() == 1 && line.front() == u'^';
    });
    const bool emptyLinesEndTransactions = carets == 0;
    qif.reserve(carets);

    // A line that ends a transaction: one that begins with "^", a "^" indented by blanks (the
    // reader would otherwise pass over it as an indented line and merge two transactions), and
    // without "^" lines an empty one.
    auto endsTransaction = [emptyLinesEndTransactions](QStringView line) {
        if (line.isEmpty())
            return emptyLinesEndTransactions;
        if (line.front() == u'^')
            return true;
        return (line.front() == u' ' || line.front() == u'\t') && line.trimmed() == u"^";
    };
    // The lines after the last one that ends a transaction are a transaction the end of the
    // input cut off, if they are one.
    qsizetype lastEnd = lines.size() - 1;
    while (lastEnd >= 0 && !endsTransaction(lines.at(lastEnd)))
        --lastEnd;

    DateTexts dateTexts;
    QVarLengthArray<char, 64> dateBytes;

    // The transaction being read.
    TransactionRecord record;
    qsizetype first = -1;          // its first line; -1 before any
    qsizetype last = -1;           // its last line
    int dateLines = 0;             // its "D" lines
    int datesOutside = 0;          // of them, the days outside the range
    bool dated = false;            // its date lies in the range
    bool amountLine = false;       // it has a "T" line
    std::optional<QString> defect; // why it cannot be written, naming the line
    QString splitCategory;
    std::optional<QString> splitMemo;

    auto named = [linesBefore](const QString& message, qsizetype index) {
        return QString(message).replace(u"%ld"_s, QString::number(linesBefore + index + 1));
    };
    auto noteDefect = [&](const QString& message, qsizetype index) {
        if (!defect)
            defect = named(message, index);
    };
    auto appendError = [&](const QString& message) {
        qif.append(errorRecord(message, lines.mid(first, last - first + 1).join(u'\n')));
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
                if (splits) {
                    record.insert(txn::splits, *splits);
                    record.remove(txn::category);
                }
                qif.append(record);
            }
        }
        record = TransactionRecord();
        splits.reset();
        first = last = -1;
        dateLines = datesOutside = 0;
        dated = amountLine = false;
        defect.reset();
    };

    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringView line = lines.at(i);
        if (endsTransaction(line)) {
            finish(false);
            continue;
        }
        if (line.isEmpty() || line.front() == u' ')
            continue;
        const QChar letter = line.front();
        if (letter != u'!') { // a header line is not part of the transaction after it
            if (first < 0)
                first = i;
            last = i;
        }
        const QStringView rest = line.mid(1);

        switch (letter.unicode()) {
        case u'D': {
            macRomanInto(rest, dateBytes);
            qint64 month = 0;
            qint64 day = 0;
            qint64 year = 0;
            const bool read = parseQIFDate(dateBytes.constData(), &month, &day, &year, european);
            if (!read && i < lastEnd) {
                endRead();
                return i + 1;
            }
            // A second date in one transaction: the "^" between two transactions is missing,
            // and their fields are mixed beyond telling apart.
            if (dateLines++ > 0)
                noteDefect(qiferror::secondDate, i);
            if (!read)
                break; // cut off: the transaction is named at the end of the input
            const std::optional<QDate> date = gZuDate->calendarDay(year, month, day);
            if (!date) {
                noteDefect(qiferror::impossibleDate, i);
            } else if (!inRange(*date, fromDate, toDate)) {
                ++datesOutside;
            } else if (!record.contains(txn::date)) {
                dated = true;
                record.insert(txn::date, dateTexts.textOf(*date));
            }
            break;
        }
        case u'N':
            record.insert(txn::number, rest.toString());
            break;
        case u'M':
            record.insert(txn::memo, rest.toString());
            break;
        case u'L':
            record.insert(txn::category, rest.toString());
            break;
        case u'C':
            record.insert(txn::cleared, rest.toString());
            break;
        case u'P':
            record.insert(txn::description, rest.toString());
            break;
        case u'T': {
            amountLine = true;
            const QString amount = convertEuropeanAmount(rest.toString());
            const AmountText reading = AmountText::read(amount);
            if (!reading.isAmount())
                noteDefect(qiferror::amountNotANumber, i);
            record.insert(txn::amount, storedAmount(amount, amount, reading));
            break;
        }
        case u'S':
            splitCategory = rest.toString();
            splitMemo.reset();
            if (!splits)
                splits.emplace();
            break;
        case u'E':
            splitMemo = rest.toString();
            break;
        case u'$':
            if (splits) {
                // A split without an amount is one: the walk gives the first such the
                // transaction's amount.
                const QString amount = rest.toString();
                const AmountText reading = AmountText::read(amount);
                if (reading.reading == AmountText::Reading::notAnAmount)
                    noteDefect(qiferror::amountNotANumber, i);
                splits->append(SplitEntry{
                    {split::category, splitCategory},
                    {split::memo, splitMemo.value_or(QString())},
                    {split::amount, storedAmount(amount, convertEuropeanAmount(amount), reading)}});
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

bool BankingCreditCardQIF::addField(const QString& field, QStringView ofxLabel,
                                    QStringView fromOFXTransaction, TransactionRecord& toQIFTransaction)
{
    const qsizetype found = indexOfTag(fromOFXTransaction, ofxLabel);
    if (found < 0)
        return false;
    qsizetype start = found + ofxLabel.size();
    while (start < fromOFXTransaction.size() && isSpace(fromOFXTransaction[start]))
        ++start;
    qsizetype end = start;
    while (end < fromOFXTransaction.size()) {
        const QChar c = fromOFXTransaction[end];
        if (c == u'\n' || c == u'\r' || c == u'<')
            break;
        ++end;
    }
    toQIFTransaction.insert(field, fromOFXTransaction.mid(start, end - start).toString());
    return true;
}

void BankingCreditCardQIF::fromOFX(const QString& text, QDate fromDate, QDate toDate)
{
    beginRead();
    const bool useType = Preferences::isOn(options::useOFXTRNTYPE);
    NumberSource numberSource = NumberSource::none;
    if (text.contains(ofxtag::creditCardMessages))
        numberSource = NumberSource::refNum;
    else if (text.contains(ofxtag::bankMessages))
        numberSource = NumberSource::refNumOrCheckNum;

    DateTexts dateTexts;
    const QStringView all(text);
    qsizetype tag = indexOfTag(all, ofxtag::transaction);
    while (tag >= 0) {
        const qsizetype start = tag + ofxtag::transaction.size();
        tag = indexOfTag(all, ofxtag::transaction, start);
        const QStringView piece = all.mid(start, (tag < 0 ? all.size() : tag) - start);

        const std::optional<QDate> date = datePosted(piece);
        if (!date) {
            qif.append(errorRecord(ofxerror::noDate, piece));
            continue;
        }
        if (!inRange(*date, fromDate, toDate))
            continue;

        TransactionRecord record{{txn::date, dateTexts.textOf(*date)}};
        if (numberSource == NumberSource::refNum) {
            addField(txn::number, ofxtag::refNum, piece, record);
        } else if (numberSource == NumberSource::refNumOrCheckNum) {
            if (!addField(txn::number, ofxtag::refNum, piece, record))
                addField(txn::number, ofxtag::checkNum, piece, record);
        }
        addField(txn::memo, ofxtag::memo, piece, record);
        if (!addField(txn::description, ofxtag::name, piece, record))
            record.insert(txn::description, QString());
        if (addField(txn::amount, ofxtag::amount, piece, record)) {
            // Statement amounts have no grouping separator: a lone comma is the decimal
            // separator that some banks write, and is made a point like every other amount's.
            QString amount = record.value(txn::amount).toString();
            if (amount.count(u',') == 1 && !amount.contains(u'.')) {
                amount.replace(u',', u'.');
                record.insert(txn::amount, amount);
            }
        } else {
            record = errorRecord(ofxerror::noAmount, piece);
        }

        if (useType) {
            if (addField(txn::trntype, ofxtag::type, piece, record)) {
                if (record.value(txn::trntype).toString() == ofxtag::debit && record.contains(txn::amount)) {
                    // A debit is written negative whichever sign the statement gave it: an
                    // amount that is already negative keeps its one minus, a "+" becomes one.
                    QString amount = record.value(txn::amount).toString();
                    if (amount.startsWith(u'+'))
                        amount[0] = u'-';
                    else if (!amount.startsWith(u'-'))
                        amount.prepend(u'-');
                    record.insert(txn::amount, amount);
                }
            } else {
                record = errorRecord(ofxerror::noType, piece);
            }
        }
        qif.append(record);
    }
    endRead();
}

std::optional<QString> BankingCreditCardQIF::normalizeQIFAmountIn(QVariantMap& record) const
{
    if (!record.contains(txn::amount))
        return std::nullopt;
    if (record.contains(txn::amountAlreadyConverted))
        return text(record, txn::amount);

    QString amount = text(record, txn::amount);
    const RemovedCharacters& removed = charactersRemovedFromAmounts();
    if (!removed.isEmpty())
        amount.removeIf([&removed](QChar c) { return removed.contains(c); });
    if (Preferences::isOn(options::outputEuropeanAmounts)) {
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
    record.insert(txn::amount, amount);
    record.insert(txn::amountAlreadyConverted, true);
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

} // namespace tallyfox
