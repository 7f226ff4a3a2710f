// The readers of the bank and credit-card converter (QIF transaction lines and OFX/QFX
// statements), the amount normalisation and the run's amount formats.
#include "core/bank/BankingCreditCardQIF.h"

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

// ---- OFX tags ----

// A blank inside a tag's angle brackets, as OFX allows ("<STMTTRN >"); a NUL counts as one.
bool isTagBlank(QChar c)
{
    return isSpace(c) || c == u'\0';
}

bool isNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' ||
           u == u'_';
}

// One tag of an OFX text: "<", blanks, "/" for a closing tag, the name, blanks, ">".
struct OFXTag {
    qsizetype start = -1; // the "<"; -1: no tag
    qsizetype end = 0;    // just after the ">"
    bool closing = false;
    QStringView name;
};

// The next tag at or after `from`. A "<" that begins no tag (a comment, "<?xml", a "<" cut off
// by the end of the text) is passed over.
OFXTag nextTag(QStringView text, qsizetype from)
{
    const qsizetype size = text.size();
    for (qsizetype at = text.indexOf(u'<', from); at >= 0; at = text.indexOf(u'<', at + 1)) {
        qsizetype p = at + 1;
        while (p < size && isTagBlank(text[p]))
            ++p;
        const bool closing = p < size && text[p] == u'/';
        if (closing) {
            ++p;
            while (p < size && isTagBlank(text[p]))
                ++p;
        }
        const qsizetype nameStart = p;
        while (p < size && isNameCharacter(text[p]))
            ++p;
        const qsizetype nameEnd = p;
        while (p < size && isTagBlank(text[p]))
            ++p;
        if (nameEnd > nameStart && p < size && text[p] == u'>')
            return {at, p + 1, closing, text.sliced(nameStart, nameEnd - nameStart)};
    }
    return {};
}

// Tag names compare without regard to case: "<stmttrn>" is the tag "<STMTTRN>". Values keep
// theirs (a type "debit" is not "DEBIT"). Names are ASCII (isNameCharacter), so folding the
// letters is all it takes, and far cheaper than the library's comparison without case.
bool isNamed(QStringView name, QStringView tagName)
{
    if (name.size() != tagName.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t a = name[i].unicode();
        char16_t b = tagName[i].unicode();
        a = a >= u'a' && a <= u'z' ? char16_t(a - 32) : a;
        b = b >= u'a' && b <= u'z' ? char16_t(b - 32) : b;
        if (a != b)
            return false;
    }
    return true;
}

// The name inside a tag text such as "<NAME>"; empty for a text that is not one.
QStringView nameInside(QStringView tag)
{
    if (tag.size() < 3 || tag.front() != u'<' || tag.back() != u'>')
        return {};
    return tag.sliced(1, tag.size() - 2);
}

// The value after a tag that ends at `from`: white space passed over, up to the next line end
// or "<" or the end of the text. An empty value is a value.
QStringView valueAt(QStringView text, qsizetype from)
{
    qsizetype start = from;
    while (start < text.size() && isSpace(text[start]))
        ++start;
    qsizetype end = start;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r' && text[end] != u'<')
        ++end;
    return text.sliced(start, end - start);
}

// Whether a start tag that ends at `from` opens an aggregate: no value follows it.
bool opensAggregate(QStringView text, qsizetype from)
{
    while (from < text.size() && isSpace(text[from]))
        ++from;
    return from >= text.size() || text[from] == u'<';
}

// The names of what a statement transaction holds: its elements and aggregates and theirs. A
// tag of another name marks text outside any transaction.
bool isTransactionPart(QStringView name)
{
    static const QString parts[] = {
        u"TRNTYPE"_s,  u"DTPOSTED"_s,     u"DTUSER"_s,        u"DTAVAIL"_s,  u"TRNAMT"_s,
        u"FITID"_s,    u"CORRECTFITID"_s, u"CORRECTACTION"_s, u"SRVRTID"_s,  u"CHECKNUM"_s,
        u"REFNUM"_s,   u"SIC"_s,          u"PAYEEID"_s,       u"NAME"_s,     u"EXTDNAME"_s,
        u"PAYEE"_s,    u"ADDR1"_s,        u"ADDR2"_s,         u"ADDR3"_s,    u"CITY"_s,
        u"STATE"_s,    u"POSTALCODE"_s,   u"COUNTRY"_s,       u"PHONE"_s,    u"BANKACCTTO"_s,
        u"CCACCTTO"_s, u"BANKID"_s,       u"BRANCHID"_s,      u"ACCTID"_s,   u"ACCTTYPE"_s,
        u"ACCTKEY"_s,  u"MEMO"_s,         u"IMAGEDATA"_s,     u"CURRENCY"_s, u"ORIGCURRENCY"_s,
        u"CURRATE"_s,  u"CURSYM"_s,       u"INV401KSOURCE"_s,
    };
    return std::any_of(std::begin(parts), std::end(parts),
                       [name](const QString& part) { return isNamed(name, part); });
}

// Line numbers of positions in a text, counted as findLines counts lines ("\r\n", a lone "\r"
// and a lone "\n" each end one). Asked for positions in increasing order it passes over the text
// once.
class LineCounter {
public:
    explicit LineCounter(QStringView text) : m_text(text) {}

    qint64 lineOf(qsizetype position)
    {
        if (position < m_position) {
            m_position = 0;
            m_line = 1;
        }
        for (; m_position < position && m_position < m_text.size(); ++m_position) {
            const QChar c = m_text[m_position];
            if (c == u'\n' ||
                (c == u'\r' && (m_position + 1 >= m_text.size() || m_text[m_position + 1] != u'\n')))
                ++m_line;
        }
        return m_line;
    }

    // Where the line that holds `position` begins.
    qsizetype lineStart(qsizetype position) const
    {
        while (position > 0 && m_text[position - 1] != u'\n' && m_text[position - 1] != u'\r')
            --position;
        return position;
    }

    // Where the line after the one that holds `position` begins, when that is before `limit`;
    // else `position`.
    qsizetype nextLineStart(qsizetype position, qsizetype limit) const
    {
        for (qsizetype p = position; p < limit; ++p) {
            if (m_text[p] == u'\n' || m_text[p] == u'\r') {
                qsizetype next = p + 1;
                if (m_text[p] == u'\r' && next < limit && m_text[next] == u'\n')
                    ++next;
                return next < limit ? next : position;
            }
        }
        return position;
    }

private:
    QStringView m_text;
    qsizetype m_position = 0;
    qint64 m_line = 1;
};

// The output texts of the dates of one read. A statement has few distinct dates: each is
// written once into the list's storage, and the records of one day share its bytes.
class DateTexts {
public:
    explicit DateTexts(TransactionList& list) : m_list(list) {}

    TextRef textOf(QDate date)
    {
        const auto [found, added] = m_texts.try_emplace(date.toJulianDay());
        if (added)
            found->second = m_list.store(gOutputDateLongFormat.format(date));
        return found->second;
    }

private:
    TransactionList& m_list;
    std::unordered_map<qint64, TextRef> m_texts;
};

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

// The text a reader keeps as an amount: as written, where the walk will write it as its value;
// otherwise (a currency code, a fraction, other spaces or marks around the number) the value
// as a plain number. `checked` is the text as its reading saw it (decimal commas made points).
QString storedAmount(const QString& written, QStringView checked, const AmountText& reading)
{
    if (!reading.isAmount() || writtenAsItsValue(checked, reading.value))
        return written;
    return reading.value.toString();
}

// The value of an amount written plainly, as nearly every QIF file writes its amounts: a sign,
// digits and at most one point with digits after it, in ASCII ("-71.30", "1200", "+5.5"). Such a
// text reads as its own value in every run and is kept as written, without the general reading
// (nothing for any other text, or one whose value does not fit).
std::optional<Decimal> plainAmount(QByteArrayView text)
{
    qsizetype i = !text.isEmpty() && (text.front() == '-' || text.front() == '+') ? 1 : 0;
    const bool negative = i == 1 && text.front() == '-';
    qint64 units = 0;
    int scale = 0;
    qsizetype digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point && digits > 0) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        ++digits;
        if (point)
            ++scale;
        if (__builtin_mul_overflow(units, qint64(10), &units) ||
            __builtin_add_overflow(units, qint64(c - '0'), &units))
            return std::nullopt;
    }
    if (digits == 0 || (point && scale == 0))
        return std::nullopt;
    return Decimal::fromUnits(negative ? -units : units, scale);
}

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
    return fromQIFLines(TextLines::fromList(lines), fromDate, toDate, linesBefore);
}

qint64 BankingCreditCardQIF::fromQIFLines(const TextLines& lines, QDate fromDate, QDate toDate,
                                          qint64 linesBefore)
{
    beginRead();
    const bool european = Preferences::isOn(options::europeanDates);
    // Without any "^" line, empty lines end the transactions.
    qsizetype carets = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = lines.at(i);
        carets += line.size() == 1 && line.front() == '^';
    }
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
                // transaction's amount.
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

bool BankingCreditCardQIF::addField(const QString& field, QStringView ofxLabel,
                                    QStringView fromOFXTransaction, QVariantMap& toQIFTransaction)
{
    qsizetype valueFrom = -1;
    if (const QStringView name = nameInside(ofxLabel); !name.isEmpty()) {
        for (OFXTag tag = nextTag(fromOFXTransaction, 0); tag.start >= 0;
             tag = nextTag(fromOFXTransaction, tag.end)) {
            if (!tag.closing && isNamed(tag.name, name)) {
                valueFrom = tag.end;
                break;
            }
        }
    } else if (const qsizetype found = fromOFXTransaction.indexOf(ofxLabel); found >= 0) {
        valueFrom = found + ofxLabel.size(); // any other label as it stands
    }
    if (valueFrom < 0)
        return false;
    toQIFTransaction.insert(field, valueAt(fromOFXTransaction, valueFrom).toString());
    return true;
}

namespace {

// The elements of a statement transaction that the reader takes.
enum Element {
    datePostedElement,
    refNumElement,
    checkNumElement,
    memoElement,
    nameElement,
    amountElement,
    typeElement,
    fitidElement,
    elementCount
};

std::optional<Element> elementNamed(QStringView name)
{
    static const std::pair<QStringView, Element> elements[] = {
        {nameInside(ofxtag::datePosted), datePostedElement},
        {nameInside(ofxtag::refNum), refNumElement},
        {nameInside(ofxtag::checkNum), checkNumElement},
        {nameInside(ofxtag::memo), memoElement},
        {nameInside(ofxtag::name), nameElement},
        {nameInside(ofxtag::amount), amountElement},
        {nameInside(ofxtag::type), typeElement},
        {nameInside(ofxtag::fitid), fitidElement},
    };
    for (const auto& [elementName, element] : elements) {
        if (isNamed(name, elementName))
            return element;
    }
    return std::nullopt;
}

// An aggregate's start tag: where it begins and its name.
struct Opened {
    qsizetype start = -1;
    QStringView name;
};

} // namespace

bool BankingCreditCardQIF::fromOFX(const QString& text, QDate fromDate, QDate toDate)
{
    beginRead();
    const bool useType = Preferences::isOn(options::useOFXTRNTYPE);
    NumberSource numberSource = NumberSource::none;
    if (text.contains(ofxtag::creditCardMessages, Qt::CaseInsensitive))
        numberSource = NumberSource::refNum;
    else if (text.contains(ofxtag::bankMessages, Qt::CaseInsensitive))
        numberSource = NumberSource::refNumOrCheckNum;

    const QStringView all(text);
    const QStringView transactionName = nameInside(ofxtag::transaction);
    const QStringView ofxName = nameInside(ofxtag::statement);
    DateTexts dateTexts(qif);
    LineCounter lines(all);
    auto named = [&lines](const QString& message, qsizetype position) {
        return QString(message).replace(u"%ld"_s, QString::number(lines.lineOf(position)));
    };

    // The piece being read: a transaction from its "<STMTTRN>" to the next, or (before the
    // first) the statement's head.
    struct Piece {
        bool transaction = false;
        qsizetype tagStart = 0; // the "<" of its tag
        qsizetype start = 0;    // just after its tag
        qsizetype ownEnd = -1;  // where its own text ends: its closing tag, or a block that is another's
        bool closed = false;    // its closing tag was read
        qsizetype textEnd = -1; // where the text an error record shows ends: the first block that is not its
        qsizetype values[elementCount];
        qsizetype tags[elementCount];
    } piece;
    auto beginPiece = [&piece](bool transaction, qsizetype tagStart, qsizetype start) {
        piece = Piece();
        piece.transaction = transaction;
        piece.tagStart = tagStart;
        piece.start = start;
        std::fill(std::begin(piece.values), std::end(piece.values), -1);
        std::fill(std::begin(piece.tags), std::end(piece.tags), -1);
    };
    beginPiece(false, 0, 0);

    // Outside a transaction's own text, a block that holds a date posted (which only a statement
    // transaction has: a transfer or a payment has an amount, but no date posted) looks like a
    // transaction the statement does not mark as one (its "<STMTTRN>" misspelt or damaged).
    // It begins at the aggregate opened last, or at the line after the last text that belongs to
    // no transaction, and ends with its aggregate.
    Opened lastOpened;
    qsizetype lastForeign = 0;       // just after the last tag that belongs to no transaction
    Opened stray;                    // the block being collected; start -1: none
    std::vector<Transaction> strays; // its error records, put after the transaction before them
    bool statementClosed = false;    // "</OFX>" came after the last transaction's start

    auto closeStray = [&](qsizetype end) {
        if (stray.start < 0)
            return;
        if (piece.textEnd < 0)
            piece.textEnd = stray.start;
        strays.push_back(qif.errorEntry(named(ofxerror::notMarked, stray.start),
                                        all.sliced(stray.start, end - stray.start)));
        stray = Opened();
        lastOpened = Opened();
        lastForeign = end;
    };
    auto openStray = [&](qsizetype tagStart) {
        const qsizetype afterForeign = lines.nextLineStart(lastForeign, tagStart);
        stray = lastOpened.start >= afterForeign ? lastOpened : Opened{afterForeign, {}};
    };

    auto readTransaction = [&](qsizetype end) {
        const QStringView pieceText =
            all.sliced(piece.start, (piece.textEnd >= 0 ? piece.textEnd : end) - piece.start);
        auto value = [&](Element element) { return valueAt(all, piece.values[element]); };
        auto has = [&](Element element) { return piece.values[element] >= 0; };
        auto setFrom = [&](TextRef Transaction::*field, Element element, Transaction& record) {
            if (has(element))
                record.*field = qif.store(value(element));
            return has(element);
        };

        // The statement ends inside the transaction: it is cut off.
        if (end == all.size() && !piece.closed && piece.ownEnd < 0 && !statementClosed) {
            qif.append(qif.errorEntry(named(ofxerror::cutOff, piece.tagStart), pieceText));
            return;
        }
        // The date after "<DTPOSTED>": year, month and day of at most 4, 2 and 2 digits; what
        // follows them (the time of day, a time zone) is not read.
        long year = 0;
        long month = 0;
        long day = 0;
        qsizetype at = piece.values[datePostedElement];
        if (at < 0 || !readNumber(all, at, 4, &year) || !readNumber(all, at, 2, &month) ||
            !readNumber(all, at, 2, &day)) {
            qif.append(qif.errorEntry(ofxerror::noDate, pieceText));
            return;
        }
        const std::optional<QDate> date = gZuDate->calendarDay(year, month, day);
        if (!date) {
            qif.append(qif.errorEntry(named(ofxerror::impossibleDate, piece.tagStart), pieceText));
            return;
        }
        if (!inRange(*date, fromDate, toDate))
            return;

        Transaction record;
        record.date = dateTexts.textOf(*date);
        record.parsedDate = *date;
        if (numberSource == NumberSource::refNum) {
            setFrom(&Transaction::number, refNumElement, record);
        } else if (numberSource == NumberSource::refNumOrCheckNum) {
            if (!setFrom(&Transaction::number, refNumElement, record))
                setFrom(&Transaction::number, checkNumElement, record);
        }
        setFrom(&Transaction::memo, memoElement, record);
        if (!setFrom(&Transaction::description, nameElement, record))
            record.description = qif.store(QStringView());

        AmountText reading;
        QString amount = has(amountElement) ? value(amountElement).toString() : QString();
        // Statement amounts have no grouping separator: a lone comma is the decimal separator
        // that some banks write, and is made a point like every other amount's.
        if (amount.count(u',') == 1 && !amount.contains(u'.'))
            amount.replace(u',', u'.');
        reading = AmountText::read(amount);
        QString kept;
        if (reading.isAmount()) {
            kept = storedAmount(amount, amount, reading);
            record.hasValue = true;
            record.value = reading.value;
        } else if (reading.isEmpty()) {
            record = qif.errorEntry(ofxerror::noAmount, pieceText);
        } else {
            record = qif.errorEntry(named(ofxerror::amountNotANumber, piece.tagStart), pieceText);
        }

        if (useType) {
            if (!has(typeElement)) {
                record = qif.errorEntry(ofxerror::noType, pieceText);
            } else {
                // An error entry keeps the type too, as the statement gave it.
                setFrom(&Transaction::trntype, typeElement, record);
                if (!record.isError() && value(typeElement) == ofxtag::debit && !reading.negative) {
                    // A debit is written negative whichever sign the statement gave it: an
                    // amount that is already negative keeps its sign, a "+" becomes a minus.
                    if (kept.startsWith(u'+'))
                        kept[0] = u'-';
                    else
                        kept.prepend(u'-');
                    record.value = record.value.absolute().negated();
                }
            }
        }
        if (!record.isError()) {
            record.amount = qif.store(kept);
            // Kept for OFX output, which writes the statement's own ids and types.
            setFrom(&Transaction::fitid, fitidElement, record);
            setFrom(&Transaction::ofxType, typeElement, record);
        }
        qif.append(record);
    };
    auto finishPiece = [&](qsizetype end) {
        closeStray(end);
        if (piece.transaction)
            readTransaction(end);
        for (const Transaction& entry : strays)
            qif.append(entry);
        strays.clear();
    };

    for (OFXTag tag = nextTag(all, 0); tag.start >= 0; tag = nextTag(all, tag.end)) {
        const bool isTransaction = isNamed(tag.name, transactionName);
        if (isTransaction && !tag.closing) {
            finishPiece(tag.start);
            beginPiece(true, tag.start, tag.end);
            statementClosed = false;
            lastOpened = Opened();
            continue;
        }
        if (tag.closing && isNamed(tag.name, ofxName))
            statementClosed = true;
        const std::optional<Element> element = tag.closing ? std::nullopt : elementNamed(tag.name);
        const bool transactionTag = element == datePostedElement || element == amountElement;

        if (piece.transaction && piece.ownEnd < 0) {
            // The transaction's own text.
            if (isTransaction) {
                piece.ownEnd = tag.start;
                piece.closed = true;
                lastOpened = Opened();
                lastForeign = tag.end;
            } else if (element && piece.values[*element] < 0) {
                piece.values[*element] = tag.end;
                piece.tags[*element] = tag.start;
            } else if (transactionTag) {
                // A second date or amount before the transaction's end: another transaction's,
                // which has no "<STMTTRN>" of its own.
                const qsizetype first = piece.tags[*element];
                stray = lastOpened.start > first
                            ? lastOpened
                            : Opened{std::max(lines.lineStart(tag.start), first + 1), {}};
                piece.ownEnd = stray.start;
            } else if (!tag.closing && !element && opensAggregate(all, tag.end)) {
                lastOpened = {tag.start, tag.name};
            }
            continue;
        }

        // Outside any transaction's own text.
        if (stray.start >= 0) {
            if (tag.closing && (isTransaction || (!stray.name.isEmpty() && isNamed(tag.name, stray.name))))
                closeStray(tag.end);
            else if (tag.closing && !isTransactionPart(tag.name))
                closeStray(tag.start);
            else if (!tag.closing && !stray.name.isEmpty() && isNamed(tag.name, stray.name) &&
                     opensAggregate(all, tag.end))
                closeStray(tag.start);
            else
                continue;
            // The tag that ended the block may begin the next one.
            if (!tag.closing && opensAggregate(all, tag.end))
                lastOpened = {tag.start, tag.name};
            continue;
        }
        if (element == datePostedElement) {
            openStray(tag.start);
            continue;
        }
        if (tag.closing) {
            if (lastOpened.start >= 0 && isNamed(tag.name, lastOpened.name))
                lastOpened = Opened();
            if (!isTransactionPart(tag.name))
                lastForeign = tag.end;
        } else if (opensAggregate(all, tag.end)) {
            lastOpened = {tag.start, tag.name};
        } else if (!isTransactionPart(tag.name)) {
            lastForeign = tag.end;
        }
    }
    finishPiece(all.size());
    endRead();
    return statementClosed;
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

std::optional<QString> BankingCreditCardQIF::normalizeAmountAt(qsizetype index, bool europeanOutput)
{
    Transaction& record = qif[index];
    if (!record.amount.present())
        return std::nullopt;
    WalkMarks& marks = qif.marks(index);
    if (marks.amountAlreadyConverted)
        return field(record.amount);
    // Most amounts are already as the normalisation leaves them: they keep their bytes.
    if (!europeanOutput && !(qifInputTypeTag & invertSignTag) && isNormalized(qif.bytes(record.amount))) {
        marks.amountAlreadyConverted = true;
        return field(record.amount);
    }
    const QString amount = normalizedAmount(field(record.amount), europeanOutput);
    record.amount = qif.store(amount);
    marks.amountAlreadyConverted = true;
    return amount;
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
