// The OFX/QFX reader of the bank and credit-card converter. It reads the statement's bytes:
// every tag and every byte it looks for is ASCII, which each input encoding keeps as it is, and
// a value of ASCII is stored as it stands; only a value with other bytes becomes text on its way
// into the list, exactly as the text of the whole statement would have given it.
#include "core/bank/BankingCreditCardQIF.h"
#include "core/bank/BankingCreditCardQIFReading.h"
#include "core/base/MacRoman.h"

#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/scan/ZuDate.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

using namespace Qt::StringLiterals;

namespace tallyfox {

using namespace bankreading;

namespace {

// A byte or a UTF-16 unit as its number: the tag functions below read bytes (the statement) and
// text (addField) alike.
inline unsigned unit(char c)
{
    return uchar(c);
}
inline unsigned unit(char16_t c)
{
    return c;
}

// What the tag reader needs to know of a character: white space as the C library's default
// locale classes it; a blank inside a tag's angle brackets, as OFX allows ("<STMTTRN >"), where a
// NUL counts as one; a character of a name, with its letter case folded to capitals (0: none).
// One table look-up for each.
enum : unsigned char { spaceClass = 1, tagBlankClass = 2, valueEndClass = 4 };

struct CharacterTables {
    std::array<unsigned char, 256> classes{};
    std::array<unsigned char, 256> nameFolded{};
};

constexpr CharacterTables makeTables()
{
    CharacterTables tables;
    for (unsigned u = 0; u < 256; ++u) {
        const bool space = u == ' ' || (u >= '\t' && u <= '\r');
        tables.classes[u] = (space ? spaceClass : 0) | (space || u == 0 ? tagBlankClass : 0) |
                            (u == '\n' || u == '\r' || u == '<' ? valueEndClass : 0);
        if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '_')
            tables.nameFolded[u] = static_cast<unsigned char>(u);
        else if (u >= 'a' && u <= 'z')
            tables.nameFolded[u] = static_cast<unsigned char>(u - 32);
    }
    return tables;
}

constexpr CharacterTables characterTables = makeTables();

inline bool isSpaceUnit(unsigned u)
{
    return u < 256 && (characterTables.classes[u] & spaceClass);
}

inline bool isTagBlank(unsigned u)
{
    return u < 256 && (characterTables.classes[u] & tagBlankClass);
}

// A line end or a "<": where a value ends.
inline bool endsValue(unsigned u)
{
    return u < 256 && (characterTables.classes[u] & valueEndClass);
}

// A name character folded to its capital; 0 for a character that is none.
inline unsigned char nameFolded(unsigned u)
{
    return u < 256 ? characterTables.nameFolded[u] : 0;
}

// A letter's capital; any other byte as it is.
inline unsigned char foldedByte(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

template <typename C> qsizetype indexOfLessThan(std::basic_string_view<C> text, qsizetype from)
{
    if (from >= qsizetype(text.size()))
        return -1;
    if constexpr (sizeof(C) == 1) {
        const void* found = std::memchr(text.data() + from, '<', text.size() - std::size_t(from));
        return found ? static_cast<const C*>(found) - text.data() : -1;
    } else {
        const std::size_t found = text.find(C('<'), std::size_t(from));
        return found == std::basic_string_view<C>::npos ? -1 : qsizetype(found);
    }
}

// One tag of an OFX text: "<", blanks, "/" for a closing tag, the name, blanks, ">".
template <typename C> struct OFXTag {
    qsizetype start = -1; // the "<"; -1: no tag
    qsizetype end = 0;    // just after the ">"
    bool closing = false;
    std::basic_string_view<C> name;
    quint64 key = 0; // the name as nameKey gives it
};

// The next tag at or after `from`. A "<" that begins no tag (a comment, "<?xml", a "<" cut off
// by the end of the text) is passed over.
template <typename C> OFXTag<C> nextTag(std::basic_string_view<C> text, qsizetype from)
{
    const qsizetype size = qsizetype(text.size());
    for (qsizetype at = indexOfLessThan(text, from); at >= 0; at = indexOfLessThan(text, at + 1)) {
        qsizetype p = at + 1;
        while (p < size && isTagBlank(unit(text[p])))
            ++p;
        const bool closing = p < size && text[p] == C('/');
        if (closing) {
            ++p;
            while (p < size && isTagBlank(unit(text[p])))
                ++p;
        }
        const qsizetype nameStart = p;
        quint64 key = 0;
        for (unsigned char folded; p < size && (folded = nameFolded(unit(text[p]))) != 0; ++p)
            key = key << 8 | folded;
        const qsizetype nameEnd = p;
        while (p < size && isTagBlank(unit(text[p])))
            ++p;
        if (nameEnd > nameStart && p < size && text[p] == C('>'))
            return {at, p + 1, closing, text.substr(std::size_t(nameStart), std::size_t(nameEnd - nameStart)),
                    nameEnd - nameStart <= 8 ? key : 0};
    }
    return {};
}

// Tag names compare without regard to case: "<stmttrn>" is the tag "<STMTTRN>". Values keep
// theirs (a type "debit" is not "DEBIT"). Names are ASCII (nameFolded), so folding the
// letters is all it takes.
template <typename C> bool isNamed(std::basic_string_view<C> name, std::string_view tagName)
{
    if (name.size() != tagName.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned a = unit(name[i]);
        unsigned b = uchar(tagName[i]);
        a = a >= 'a' && a <= 'z' ? a - 32 : a;
        b = b >= 'a' && b <= 'z' ? b - 32 : b;
        if (a != b)
            return false;
    }
    return true;
}

// The value after a tag that ends at `from`: white space passed over, up to the next line end
// or "<" or the end of the text. An empty value is a value. Answers where it begins and its size.
template <typename C>
std::pair<qsizetype, qsizetype> valueSpan(std::basic_string_view<C> text, qsizetype from)
{
    const qsizetype size = qsizetype(text.size());
    qsizetype start = from;
    while (start < size && isSpaceUnit(unit(text[start])))
        ++start;
    qsizetype end = start;
    while (end < size && !endsValue(unit(text[end])))
        ++end;
    return {start, end - start};
}

template <typename C> std::basic_string_view<C> valueAt(std::basic_string_view<C> text, qsizetype from)
{
    const auto [start, size] = valueSpan(text, from);
    return text.substr(std::size_t(start), std::size_t(size));
}

// Whether a start tag that ends at `from` opens an aggregate: no value follows it.
bool opensAggregate(std::string_view text, qsizetype from)
{
    const qsizetype size = qsizetype(text.size());
    while (from < size && isSpaceUnit(unit(text[from])))
        ++from;
    return from >= size || text[from] == '<';
}

// The names of what a statement transaction holds: its elements and aggregates and theirs. A
// tag of another name marks text outside any transaction.
bool isTransactionPart(std::string_view name)
{
    static constexpr std::string_view parts[] = {
        "TRNTYPE",       "DTPOSTED", "DTUSER",        "DTAVAIL",    "TRNAMT",    "FITID",    "CORRECTFITID",
        "CORRECTACTION", "SRVRTID",  "CHECKNUM",      "REFNUM",     "SIC",       "PAYEEID",  "NAME",
        "EXTDNAME",      "PAYEE",    "ADDR1",         "ADDR2",      "ADDR3",     "CITY",     "STATE",
        "POSTALCODE",    "COUNTRY",  "PHONE",         "BANKACCTTO", "CCACCTTO",  "BANKID",   "BRANCHID",
        "ACCTID",        "ACCTTYPE", "ACCTKEY",       "MEMO",       "IMAGEDATA", "CURRENCY", "ORIGCURRENCY",
        "CURRATE",       "CURSYM",   "INV401KSOURCE",
    };
    return std::any_of(std::begin(parts), std::end(parts),
                       [name](std::string_view part) { return isNamed(name, part); });
}

// The name inside a tag text such as "<NAME>", as ASCII bytes; empty for a text that is not one.
QByteArray nameInside(QStringView tag)
{
    if (tag.size() < 3 || tag.front() != u'<' || tag.back() != u'>')
        return {};
    return tag.sliced(1, tag.size() - 2).toLatin1();
}

// Reads one number as the C library's "%<width>ld" does: white space passed over, an optional
// sign (counted in the width) and at most `width` bytes of digits. Advances `pos` past it.
bool readNumber(std::string_view text, qsizetype& pos, int width, long* value)
{
    const qsizetype size = qsizetype(text.size());
    qsizetype p = pos;
    while (p < size && isSpaceUnit(unit(text[p])))
        ++p;
    bool negative = false;
    if (p < size && (text[p] == '-' || text[p] == '+')) {
        negative = text[p] == '-';
        ++p;
        --width;
    }
    long magnitude = 0;
    const qsizetype digits = p;
    while (width > 0 && p < size && text[p] >= '0' && text[p] <= '9') {
        magnitude = magnitude * 10 + (text[p] - '0');
        ++p;
        --width;
    }
    if (p == digits)
        return false;
    *value = negative ? -magnitude : magnitude;
    pos = p;
    return true;
}

// Line numbers of positions in a text, counted as findLines counts lines ("\r\n", a lone "\r"
// and a lone "\n" each end one). Asked for positions in increasing order it passes over the text
// once.
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : m_text(text) {}

    qint64 lineOf(qsizetype position)
    {
        if (position < m_position) {
            m_position = 0;
            m_line = 1;
        }
        const qsizetype size = qsizetype(m_text.size());
        for (; m_position < position && m_position < size; ++m_position) {
            const char c = m_text[m_position];
            if (c == '\n' || (c == '\r' && (m_position + 1 >= size || m_text[m_position + 1] != '\n')))
                ++m_line;
        }
        return m_line;
    }

    // Where the line that holds `position` begins.
    qsizetype lineStart(qsizetype position) const
    {
        while (position > 0 && m_text[position - 1] != '\n' && m_text[position - 1] != '\r')
            --position;
        return position;
    }

    // Where the line after the one that holds `position` begins, when that is before `limit`;
    // else `position`.
    qsizetype nextLineStart(qsizetype position, qsizetype limit) const
    {
        for (qsizetype p = position; p < limit; ++p) {
            if (m_text[p] == '\n' || m_text[p] == '\r') {
                qsizetype next = p + 1;
                if (m_text[p] == '\r' && next < limit && m_text[next] == '\n')
                    ++next;
                return next < limit ? next : position;
            }
        }
        return position;
    }

private:
    std::string_view m_text;
    qsizetype m_position = 0;
    qint64 m_line = 1;
};

// A piece of the statement's bytes as text: what the same piece of the whole statement decoded
// at once is. UTF-8 decoding passes over a byte-order mark at the start of what it decodes,
// which only the statement's own first bytes may lose.
QString decodedPiece(std::string_view all, qsizetype start, qsizetype size, TextEncoding encoding)
{
    const QByteArrayView piece(all.data() + start, size);
    if (encoding == TextEncoding::utf8 && start > 0 && piece.startsWith("\xEF\xBB\xBF"))
        return QChar(u'\xFEFF') + decodeText(piece.sliced(3), encoding);
    return decodeText(piece, encoding);
}

// Whether the statement holds `needle` (ASCII) without regard to case, as the library's search
// of the decoded text finds it. A Horspool search on the bytes with their letters folded: the
// needle is rarely there (a bank statement holds no credit-card messages), and the search passes
// over most of the text a needle's length at a time.
bool containsWithoutCase(std::string_view all, std::string_view needle, TextEncoding encoding)
{
    const std::size_t length = needle.size();
    const auto* const text = reinterpret_cast<const unsigned char*>(all.data());
    const auto* const wanted = reinterpret_cast<const unsigned char*>(needle.data());
    std::array<std::size_t, 256> skip;
    skip.fill(length);
    for (std::size_t i = 0; i + 1 < length; ++i) {
        const unsigned char c = foldedByte(wanted[i]);
        skip[c] = length - 1 - i;
        if (c >= 'A' && c <= 'Z')
            skip[c + 32] = length - 1 - i;
    }
    for (std::size_t at = 0; length > 0 && at + length <= all.size(); at += skip[text[at + length - 1]]) {
        std::size_t i = length;
        while (i > 0 && foldedByte(text[at + i - 1]) == foldedByte(wanted[i - 1]))
            --i;
        if (i == 0)
            return true;
    }
    // Text of UTF-8 may hold the two characters outside ASCII whose case folds into it: the long
    // s (U+017F, "s") and the Kelvin sign (U+212A, "k"). Where either is present the text decides.
    if (encoding != TextEncoding::utf8 || (all.find("\xC5\xBF") == std::string_view::npos &&
                                           all.find("\xE2\x84\xAA") == std::string_view::npos))
        return false;
    return decodedPiece(all, 0, qsizetype(all.size()), encoding)
        .contains(QString::fromLatin1(needle.data(), qsizetype(needle.size())), Qt::CaseInsensitive);
}

// Where the OFX reader takes a transaction's number from.
enum class NumberSource { none, refNum, refNumOrCheckNum };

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

// A tag name of up to eight characters as one number, its letters folded to capitals, as
// nextTag makes it: the names the reader looks for on every tag compare as numbers. Longer names
// (none of those) are 0.
quint64 nameKey(std::string_view name)
{
    if (name.size() > 8)
        return 0;
    quint64 key = 0;
    for (const char c : name)
        key = key << 8 | foldedByte(uchar(c));
    return key;
}

quint64 nameKey(const QString& tag)
{
    const QByteArray name = nameInside(tag);
    return nameKey(std::string_view(name.constData(), std::size_t(name.size())));
}

// The element a tag's name key names.
std::optional<Element> elementNamed(quint64 key)
{
    static const quint64 keys[elementCount] = {
        nameKey(ofxtag::datePosted), nameKey(ofxtag::refNum), nameKey(ofxtag::checkNum),
        nameKey(ofxtag::memo),       nameKey(ofxtag::name),   nameKey(ofxtag::amount),
        nameKey(ofxtag::type),       nameKey(ofxtag::fitid),
    };
    if (key == 0)
        return std::nullopt;
    for (int element = 0; element < elementCount; ++element) {
        if (keys[element] == key)
            return Element(element);
    }
    return std::nullopt;
}

// An aggregate's start tag: where it begins and its name.
struct Opened {
    qsizetype start = -1;
    std::string_view name;
};

} // namespace

bool BankingCreditCardQIF::addField(const QString& field, QStringView ofxLabel,
                                    QStringView fromOFXTransaction, QVariantMap& toQIFTransaction)
{
    const std::u16string_view text(fromOFXTransaction.utf16(), std::size_t(fromOFXTransaction.size()));
    qsizetype valueFrom = -1;
    if (const QByteArray name = nameInside(ofxLabel); !name.isEmpty()) {
        const std::string_view wanted(name.constData(), std::size_t(name.size()));
        for (OFXTag<char16_t> tag = nextTag(text, 0); tag.start >= 0; tag = nextTag(text, tag.end)) {
            if (!tag.closing && isNamed(tag.name, wanted)) {
                valueFrom = tag.end;
                break;
            }
        }
    } else if (const qsizetype found = fromOFXTransaction.indexOf(ofxLabel); found >= 0) {
        valueFrom = found + ofxLabel.size(); // any other label as it stands
    }
    if (valueFrom < 0)
        return false;
    const std::u16string_view value = valueAt(text, valueFrom);
    toQIFTransaction.insert(field, QStringView(value.data(), qsizetype(value.size())).toString());
    return true;
}

bool BankingCreditCardQIF::fromOFX(const QString& text, QDate fromDate, QDate toDate)
{
    // Every text has its UTF-8 form, from which each piece decodes back to what it was.
    const QByteArray bytes = text.toUtf8();
    return fromOFX(QByteArrayView(bytes), TextEncoding::utf8, fromDate, toDate);
}

bool BankingCreditCardQIF::fromOFX(QByteArrayView bytes, TextEncoding encoding, QDate fromDate, QDate toDate)
{
    beginRead();
    const std::string_view all(bytes.data(), std::size_t(bytes.size()));
    const qsizetype allSize = bytes.size();
    const bool useType = Preferences::isOn(options::useOFXTRNTYPE);
    NumberSource numberSource = NumberSource::none;
    const QByteArray creditCardMessages = ofxtag::creditCardMessages.toLatin1();
    const QByteArray bankMessages = ofxtag::bankMessages.toLatin1();
    if (containsWithoutCase(all, std::string_view(creditCardMessages.constData()), encoding))
        numberSource = NumberSource::refNum;
    else if (containsWithoutCase(all, std::string_view(bankMessages.constData()), encoding))
        numberSource = NumberSource::refNumOrCheckNum;

    const quint64 transactionKey = nameKey(ofxtag::transaction);
    const quint64 ofxKey = nameKey(ofxtag::statement);
    const QByteArray debit = ofxtag::debit.toLatin1();
    DateTexts dateTexts(qif);
    LineCounter lines(all);
    auto named = [&lines](const QString& message, qsizetype position) {
        return QString(message).replace(u"%ld"_s, QString::number(lines.lineOf(position)));
    };

    // A piece of the statement kept in the list: bytes of ASCII as they stand, and so any bytes
    // of Mac OS Roman kept in Mac OS Roman (every byte is a character of it and back); other
    // bytes by way of their text, as the list's encoding holds it.
    const bool keepsAnyByte = encoding == TextEncoding::macRoman && qif.encoding() == TextEncoding::macRoman;
    auto keep = [&](qsizetype start, qsizetype size) {
        const QByteArrayView piece(all.data() + start, size);
        if (keepsAnyByte || isAscii(piece))
            return qif.storeBytes(piece);
        return qif.store(decodedPiece(all, start, size, encoding));
    };
    auto errorEntry = [&](const QString& message, qsizetype start, qsizetype end) {
        Transaction entry;
        entry.kind = Transaction::Kind::Error;
        entry.errorMessage = qif.store(message);
        entry.errorText = keep(start, end - start);
        return entry;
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
        strays.push_back(errorEntry(named(ofxerror::notMarked, stray.start), stray.start, end));
        stray = Opened();
        lastOpened = Opened();
        lastForeign = end;
    };
    auto openStray = [&](qsizetype tagStart) {
        const qsizetype afterForeign = lines.nextLineStart(lastForeign, tagStart);
        stray = lastOpened.start >= afterForeign ? lastOpened : Opened{afterForeign, {}};
    };

    struct {
        long year = -1;
        long month = -1;
        long day = -1;
        std::optional<QDate> calendarDay;
    } lastDate; // the date read last, and the day it names
    auto readTransaction = [&](qsizetype end) {
        const qsizetype pieceEnd = piece.textEnd >= 0 ? piece.textEnd : end;
        auto pieceError = [&](const QString& message) { return errorEntry(message, piece.start, pieceEnd); };
        auto has = [&](Element element) { return piece.values[element] >= 0; };
        auto value = [&](Element element) { return valueAt(all, piece.values[element]); };
        auto setFrom = [&](TextRef Transaction::*field, Element element, Transaction& record) {
            if (has(element)) {
                const auto [start, size] = valueSpan(all, piece.values[element]);
                record.*field = keep(start, size);
            }
            return has(element);
        };

        // The statement ends inside the transaction: it is cut off.
        if (end == allSize && !piece.closed && piece.ownEnd < 0 && !statementClosed) {
            qif.append(pieceError(named(ofxerror::cutOff, piece.tagStart)));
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
            qif.append(pieceError(ofxerror::noDate));
            return;
        }
        // A statement lists its transactions by day: most dates are the one before.
        if (year != lastDate.year || month != lastDate.month || day != lastDate.day)
            lastDate = {year, month, day, gZuDate->calendarDay(year, month, day)};
        const std::optional<QDate> date = lastDate.calendarDay;
        if (!date) {
            qif.append(pieceError(named(ofxerror::impossibleDate, piece.tagStart)));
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
            record.description = qif.storeBytes(QByteArrayView(""));

        // The amount as it is kept: its bytes where it is written plainly, else a text.
        const std::string_view written = has(amountElement) ? value(amountElement) : std::string_view();
        const std::optional<Decimal> plain =
            plainAmount(QByteArrayView(written.data(), qsizetype(written.size())));
        AmountText reading;
        QString kept;
        QVarLengthArray<char, 64> keptBytes;
        if (plain) {
            // Such an amount reads as its own value, and is kept as written.
            reading.reading = AmountText::Reading::amount;
            reading.value = *plain;
            reading.negative = written.front() == '-';
            keptBytes.append(written.data(), qsizetype(written.size()));
        } else {
            QString amount;
            if (has(amountElement)) {
                const auto [start, size] = valueSpan(all, piece.values[amountElement]);
                amount = decodedPiece(all, start, size, encoding);
            }
            // Statement amounts have no grouping separator: a lone comma is the decimal separator
            // that some banks write, and is made a point like every other amount's.
            if (amount.count(u',') == 1 && !amount.contains(u'.'))
                amount.replace(u',', u'.');
            reading = AmountText::read(amount);
            if (reading.isAmount())
                kept = storedAmount(amount, amount, reading);
        }
        if (reading.isAmount()) {
            record.hasValue = true;
            record.value = reading.value;
        } else if (reading.isEmpty()) {
            record = pieceError(ofxerror::noAmount);
        } else {
            record = pieceError(named(ofxerror::amountNotANumber, piece.tagStart));
        }

        if (useType) {
            if (!has(typeElement)) {
                record = pieceError(ofxerror::noType);
            } else {
                // An error entry keeps the type too, as the statement gave it.
                setFrom(&Transaction::trntype, typeElement, record);
                if (!record.isError() &&
                    value(typeElement) == std::string_view(debit.constData(), std::size_t(debit.size())) &&
                    !reading.negative) {
                    // A debit is written negative whichever sign the statement gave it: an
                    // amount that is already negative keeps its sign, a "+" becomes a minus.
                    if (plain) {
                        if (keptBytes.front() == '+')
                            keptBytes.front() = '-';
                        else
                            keptBytes.insert(keptBytes.begin(), '-');
                    } else if (kept.startsWith(u'+')) {
                        kept[0] = u'-';
                    } else {
                        kept.prepend(u'-');
                    }
                    record.value = record.value.absolute().negated();
                }
            }
        }
        if (!record.isError()) {
            record.amount = plain ? qif.storeBytes(QByteArrayView(keptBytes.constData(), keptBytes.size()))
                                  : qif.store(kept);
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

    for (OFXTag<char> tag = nextTag(all, 0); tag.start >= 0; tag = nextTag(all, tag.end)) {
        const quint64 key = tag.key;
        const bool isTransaction = key == transactionKey;
        if (isTransaction && !tag.closing) {
            finishPiece(tag.start);
            beginPiece(true, tag.start, tag.end);
            statementClosed = false;
            lastOpened = Opened();
            continue;
        }
        if (tag.closing && key == ofxKey)
            statementClosed = true;
        const std::optional<Element> element = tag.closing ? std::nullopt : elementNamed(key);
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
            if (tag.closing && (isTransaction || (!stray.name.empty() && isNamed(tag.name, stray.name))))
                closeStray(tag.end);
            else if (tag.closing && !isTransactionPart(tag.name))
                closeStray(tag.start);
            else if (!tag.closing && !stray.name.empty() && isNamed(tag.name, stray.name) &&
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
    finishPiece(allSize);
    endRead();
    return statementClosed;
}

} // namespace tallyfox
