/*
 * Writes transactions in the chosen output format: QIF lines, an OFX block or a delimited line.
 * The produceBankCCOutput overloads all end in the one that takes values and a QByteArray, which
 * settles the settings, registers the category and keeps the date and description that appendText
 * reports. QIF goes first to appendPlainQIF, which copies plain ASCII in one pass or takes back
 * what it wrote; produceInGeneral then writes that record from the start, as it does OFX and
 * delimited output. Both QIF paths must give the same bytes for a plain record, so a change to
 * line order or number handling belongs in both.
 */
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

#include <QVarLengthArray>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace tallyfox {

QString oneLineValue(const QString& value)
{
    // A value without line ends, the usual case, is returned as it is, without building a second
    // string.
    if (std::none_of(value.cbegin(), value.cend(), [](QChar c) { return c == u'\n' || c == u'\r'; }))
        return value;
    QString line = value;
    // The pair has to go first: "a\r\nb" becomes "a b", where replacing the two characters one by
    // one would leave two blanks.
    line.replace(u"\r\n"_s, u" "_s);
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}

namespace {

// A check number of this many characters or more is left out of QIF with "removeLongNumber".
constexpr qsizetype longNumberLength = 6;

// Stands in for a tab inside a value of a tab-delimited line.
const QString fiveBlanks = u"     "_s;

// Strips the blank character alone, not tabs or other white space; a number made up of blanks
// becomes an empty string.
QString leadingBlanksRemoved(const QString& number)
{
    qsizetype start = 0;
    while (start < number.size() && number.at(start) == u' ')
        ++start;
    return number.mid(start);
}

// A key that is absent gives nothing, while a key with an empty value gives an empty string, so
// that callers can tell a missing part from an empty one.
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
    // Built once, on the first call, and kept, so the returned reference stays valid. The first
    // index is the day order, the second the form; a month-first form simply lacks the
    // dayBeforeMonth key.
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

// "1/2/2024" becomes "1-2-2024". This is the general path's counterpart of the dashes argument in
// PlainWriter::put.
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
    // Room for the letter, one byte per character and the line feed: 'T' with "-5.00" takes 7
    // bytes. The space is made before the check, so a refusal has to cut it off again.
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

// Copies UTF-16 code units as bytes (each unit's low byte) and answers whether any was not ASCII
// or a line end (nonzero). Values are short, a few to some tens of characters: with SSE2, eight
// units at a time and the last eight overlapping the eight before, so that hardly any go one by
// one.
template <bool dashes> unsigned narrowed(const char16_t* in, qsizetype size, char* out)
{
    // The result is gathered over the whole value instead of stopping at the first bad character,
    // so the bytes in `out` are of use only when the answer is zero.
    qsizetype i = 0;
    unsigned unplain = 0;
#if defined(__SSE2__)
    // The vector code does not turn "/" into "-", so dashed dates take the loop below. Fewer than
    // four units also go there, because a load of four would reach outside the value.
    if (!dashes && size >= 4) {
        // A unit of 0x80 or more has at least one of these bits set, so what is left after the
        // mask is nonzero exactly for non-ASCII units.
        const __m128i high = _mm_set1_epi16(short(0xFF80));
        const __m128i lineFeed = _mm_set1_epi16(u'\n');
        const __m128i carriageReturn = _mm_set1_epi16(u'\r');
        __m128i marks = _mm_setzero_si128();
        const auto mark = [&](__m128i units) {
            marks = _mm_or_si128(marks, _mm_and_si128(units, high));
            marks = _mm_or_si128(marks, _mm_cmpeq_epi16(units, lineFeed));
            marks = _mm_or_si128(marks, _mm_cmpeq_epi16(units, carriageReturn));
        };
        const auto eight = [&](qsizetype at) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
            mark(units);
            // Units up to 0xFF pack to their low byte. Larger ones saturate, 0x0141 to 0xFF for
            // example, which does no harm because `marks` has already recorded them and the caller
            // drops the text.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(units, units));
        };
        const auto four = [&](qsizetype at) {
            // The upper four units are zero: plain, and not stored.
            const __m128i units = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + at));
            mark(units);
            const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(units, units));
            std::memcpy(out + at, &bytes, 4);
        };
        if (size >= 8) {
            // With 11 units, the loop takes 0 to 7 and the last call takes 3 to 10; writing 3 to 7
            // twice stores the same bytes again.
            for (; i + 8 <= size; i += 8)
                eight(i);
            if (i < size)
                eight(size - 8);
        } else {
            // Four to seven units are covered by two loads: for 5 units, 0 to 3 and then 1 to 4.
            // For exactly four, both calls do the same work.
            four(0);
            four(size - 4);
        }
        // The comparison turns the zero bytes of `marks` into 0xFF, so a mask of 0xFFFF means that
        // nothing was marked and the answer is 0; a single marked unit makes it 1.
        return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(marks, _mm_setzero_si128())) != 0xFFFF);
    }
#endif
    for (; i < size; ++i) {
        const char16_t c = in[i];
        unplain |= unsigned((c & 0xFF80) | (c == u'\n') | (c == u'\r'));
        out[i] = dashes && c == u'/' ? '-' : char(c);
    }
    return unplain;
}

// Puts values into space made for them in the output and remembers whether any character was
// not ASCII, or a line end (which the one-line rule would change). Each value is checked and
// copied in one pass without a branch for each character.
class PlainWriter {
public:
    // `at` must have room for everything that will be put, as no method checks for an end. The
    // buffer must not be resized while the writer is in use, or the pointer would dangle.
    explicit PlainWriter(char* at) : m_at(at) {}

    char* at() const { return m_at; }
    // Holds for all values put so far, so it has to be asked after the last one.
    bool plain() const { return m_unplain == 0; }

    // Not checked for plainness: this is how the line feeds that end QIF lines get in without
    // counting as line ends inside a value.
    void put(char c) { *m_at++ = c; }
    // One byte is written for each UTF-16 unit, so the position moves by the size of the text even
    // when the text turns out not to be plain.
    void put(QStringView text, bool dashes = false)
    {
        const char16_t* const in = text.utf16();
        const qsizetype size = text.size();
        if (dashes)
            m_unplain |= narrowed<true>(in, size, m_at);
        else
            m_unplain |= narrowed<false>(in, size, m_at);
        m_at += size;
    }
    // The same check for values held as bytes. A byte of 0x80 or more marks the record as not
    // plain, since it would otherwise reach the output without being encoded for it.
    void put(QByteArrayView bytes, bool dashes = false)
    {
        const char* const in = bytes.data();
        const qsizetype size = bytes.size();
        char* const out = m_at;
        unsigned char unplain = 0;
        for (qsizetype i = 0; i < size; ++i) {
            const char c = in[i];
            unplain |= (static_cast<unsigned char>(c) & 0x80) | (c == '\n') | (c == '\r');
            out[i] = dashes && c == '/' ? '-' : c;
        }
        m_unplain |= unplain;
        m_at += size;
    }
    // A value answers text() when it holds a string; a null there means that its bytes are to be
    // copied instead.
    void put(const OutputValue& value, bool dashes = false)
    {
        if (const QString* text = value.text())
            put(QStringView(*text), dashes);
        else
            put(value.bytes(), dashes);
    }
    // Writes the template piece by piece straight into the output, without building the expanded
    // string first.
    void put(const OutputTemplate& pattern, const OutputValue& description, const OutputValue& memo)
    {
        for (const OutputTemplate::Piece& piece : pattern.pieces()) {
            if (piece.field == OutputTemplate::Field::None)
                put(QStringView(piece.literal));
            else
                put(piece.field == OutputTemplate::Field::Description ? description : memo);
        }
    }
    template <typename View> void line(char letter, const View& value)
    {
        put(letter);
        put(value);
        put('\n');
    }

private:
    char* m_at;
    // Bits gathered from all values put; they are not cleared, so one character that is not plain
    // spoils the whole record.
    unsigned m_unplain = 0;
};

// For a template "%d (%m)" with a description of 10 and a memo of 4, the literals " (" and ")"
// make 3 and the bound is 17. The counts matter because a template may name a field more than
// once.
qsizetype templateBound(const OutputTemplate& pattern, const OutputValue& description,
                        const OutputValue& memo)
{
    return pattern.literalSize() + pattern.descriptionCount() * description.size() +
           pattern.memoCount() * memo.size();
}

// Whether every character is ASCII and none a line end.
bool isPlain(QStringView text)
{
    // An empty text leaves this at zero and so counts as plain.
    char16_t unplain = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        unplain |= char16_t((c & 0xFF80) | (c == u'\n') | (c == u'\r'));
    }
    return unplain == 0;
}

bool isPlain(QByteArrayView bytes)
{
    unsigned char unplain = 0;
    for (const char c : bytes)
        unplain |= (static_cast<unsigned char>(c) & 0x80) | (c == '\n') | (c == '\r');
    return unplain == 0;
}

// The two overloads let plainNumber run on either kind of view.
bool isBlank(QChar c)
{
    return c == u' ';
}

bool isBlank(char c)
{
    return c == ' ';
}

// A number as QIF writes it: without its leading blanks, and left empty where long numbers are
// left out and it is one. Nothing where its length in characters may not be its size (a long
// number that is not plain, whose length the general production counts).
template <typename View> std::optional<View> plainNumber(View number, bool removeLongNumber)
{
    // With long numbers left out, "  1234567" is cut to 7 characters, which is at least
    // longNumberLength, and gives an empty view; "  12345" keeps its 5 digits.
    qsizetype start = 0;
    while (start < number.size() && isBlank(number[start]))
        ++start;
    number = number.sliced(start);
    if (!removeLongNumber || number.size() < longNumberLength)
        return number;
    if (!isPlain(number))
        return std::nullopt;
    // An empty view, not nullopt: the caller still writes an "N" line without a value, whereas
    // nullopt would send the whole record to the general path.
    return View();
}

} // namespace

void OutputFormats::appendText(QByteArray& output, QStringView text)
{
    const std::optional<qsizetype> lost = appendEncoded(output, text, m_textEncoding);
    // Only the first failure is kept; later ones leave it alone. The date and description come
    // from what produceBankCCOutput kept for the current transaction, so they must be set before
    // anything is encoded.
    if (lost && !m_unencodable)
        m_unencodable = Unencodable{text.toString(), *lost,
                                    m_producingDate.toString() + u' ' + m_producingDescription.toString()};
}

// Any separator that does not start with the comma is treated as a tab when fields are written.
bool OutputFormats::isCommaSeparated(const OutputFormatRecord& format)
{
    return text(format, outformat::separator).startsWith(outformat::comma);
}

QString OutputFormats::delimitedExtension(const std::optional<OutputFormatRecord>& format)
{
    // OFX records are settled first, by their layout; the separator decides only for the rest.
    // Without a format the extension is "txt".
    if (format && outformat::isOFXRecord(*format))
        return text(*format, outformat::layout) == outformat::qfxLayout ? QStringLiteral("qfx")
                                                                        : QStringLiteral("ofx");
    return format && isCommaSeparated(*format) ? QStringLiteral("csv") : QStringLiteral("txt");
}

// "%d/%m/%Y" becomes "d/M/yyyy". The replacements are case-sensitive, which keeps "%b" apart from
// "%B" and "%y" from "%Y"; anything else in the pattern passes through.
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

// Has to run before convertedDate, which takes an empty formatter to mean that dates stay as they
// are. The reset keeps a formatter from an earlier format from being applied to this one.
void OutputFormats::setReformatDateFormatter(const OutputFormatRecord& format)
{
    if (format.value(outformat::reformatDate).toBool())
        m_reformatDateFormatter.emplace(reformatDatePattern(text(format, outformat::reformatDateFormat)));
    else
        m_reformatDateFormatter.reset();
}

// Falls back to the date as given when no formatter is set, when no form can read it, or when the
// numbers read do not make a valid date.
QString OutputFormats::convertedDate(const QString& date) const
{
    if (!m_reformatDateFormatter)
        return date;
    // Kept in a variable because parseDate reads through a pointer into these bytes on each round
    // of the loop.
    const QByteArray bytes = toMacRoman(date);
    const bool dayFirst = gOutputDateLongFormat.pattern().startsWith(u'd');
    for (int form = 0; form < 3; ++form) {
        qint64 month = 0;
        qint64 day = 0;
        qint64 year = 0;
        if (!parseDate(bytes.constData(), dateForm(form, dayFirst), &month, &day, &year))
            continue;
        const QDate parsed = gZuDate->dateWithYear(year, month, day);
        // The first form that parses is final: if its numbers are not a real date, the remaining
        // forms are not tried.
        if (!parsed.isValid())
            return date;
        return m_reformatDateFormatter->format(parsed);
    }
    return date;
}

void OutputFormats::produceNonQIFOutputField(const QString& field, bool csv, QString& into,
                                             qsizetype position)
{
    // Line ends become blanks before the quoting, so a field cannot break the record into two
    // lines and the CSV branch needs to look only for commas and quotes.
    QString value = oneLineValue(field);
    if (csv) {
        // Quotes inside are doubled before the outer ones are added: 5" pipe, long becomes "5""
        // pipe, long". In the other order the outer quotes would be doubled too.
        if (value.contains(u',') || value.contains(u'"')) {
            value.replace(u"\""_s, u"\"\""_s);
            value = u'"' + value + u'"';
        }
        if (position >= 1)
            into.append(u',');
    } else {
        // Tab-delimited output has no quoting, so a tab within the value would read as the start
        // of another column.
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
        // One column may yield several fields, as the splits column does. An empty list becomes
        // one empty field, so that the columns after it keep their places.
        QStringList fields = fieldsFor(order.at(i).toString());
        if (fields.isEmpty())
            fields.append(QString());
        // The first field passes its column's position, so column 0 gets no separator before it;
        // further fields of the same column pass 1 to force one.
        for (qsizetype j = 0; j < fields.size(); ++j)
            produceNonQIFOutputField(fields.at(j), csv, output, j == 0 ? i : 1);
    }
    output.append(u'\n');
}

// Each template is held twice: as text, which produceInGeneral expands, and parsed, which
// appendPlainQIF copies from. Both must come from the same string. Without preferences both are
// empty.
OutputFormats::HeldSettings OutputFormats::currentSettings() const
{
    HeldSettings held;
    held.descriptionTemplate =
        gPrefs ? gPrefs->objectForKey(settings::descriptionOutput).toString() : QString();
    held.memoTemplate = gPrefs ? gPrefs->objectForKey(settings::memoOutput).toString() : QString();
    held.description = OutputTemplate(held.descriptionTemplate);
    held.memo = OutputTemplate(held.memoTemplate);
    held.dashDates = Preferences::isOn(options::outputDashDates);
    held.removeLongNumber = Preferences::isOn(options::removeLongNumber);
    held.qif = producesQIF();
    return held;
}

void OutputFormats::produceBankCCOutput(QString& output, OutputValue date, OutputValue description,
                                        OutputValue memo, OutputValue amount, OutputValue number,
                                        OutputValue category, OutputValue cleared,
                                        const std::optional<QVariantList>& splits, const SourceValues& source)
{
    // Goes through the byte production and decodes in the same encoding, so that text and byte
    // output follow one set of rules.
    QByteArray bytes;
    produceBankCCOutput(bytes, date, description, memo, amount, number, category, cleared, splits, source);
    output.append(decodeText(bytes, m_textEncoding));
}

void OutputFormats::produceBankCCOutput(QByteArray& output, OutputValue date, OutputValue description,
                                        OutputValue memo, OutputValue amount, OutputValue number,
                                        OutputValue category, OutputValue cleared,
                                        const std::optional<QVariantList>& splits, const SourceValues& source)
{
    // While m_holding is set, the settings are read for the first record and reused for the
    // following ones; a change of preferences in between is not seen until m_held is cleared.
    if (m_holding && !m_held)
        m_held = currentSettings();
    // Read afresh for this record when nothing is held. `now` owns the settings that `held` refers
    // to, so it has to live until the end of the call.
    const std::optional<HeldSettings> now = m_held ? std::nullopt : std::optional(currentSettings());
    const HeldSettings& held = m_held ? *m_held : *now;

    if (category.present())
        Categories().addCategory(category.toString(), m_prompts);
    // Split lines are written with the description left out: they keep their transaction's.
    if (description.present()) {
        m_producingDate.keep(date);
        m_producingDescription.keep(description);
    }
    // A refusal leaves `output` at its former length, so the general production can write the
    // complete record without duplicating lines.
    if (held.qif &&
        appendPlainQIF(output, held, date, description, memo, amount, number, category, cleared, splits))
        return;
    produceInGeneral(output, held, date.toOptional(), description.toOptional(), memo.toOptional(),
                     amount.toOptional(), number.toOptional(), category.toOptional(), cleared.toOptional(),
                     splits, {source.fitid.toOptional(), source.trntype.toOptional(), source.parsedDate});
}

bool OutputFormats::appendPlainQIF(QByteArray& output, const HeldSettings& held, const OutputValue& date,
                                   const OutputValue& description, const OutputValue& memo,
                                   const OutputValue& amount, const OutputValue& number,
                                   const OutputValue& category, const OutputValue& cleared,
                                   const std::optional<QVariantList>& splits)
{
    // A literal that is not plain would make the attempt fail at the end anyway, so it is refused
    // before any work is done.
    if (!held.description.plainLiterals() || !held.memo.plainLiterals())
        return false;
    // The number's lines: none for no number or an empty one.
    std::optional<QStringView> numberText;
    std::optional<QByteArrayView> numberBytes;
    if (number.present() && number.size() > 0) {
        if (const QString* text = number.text())
            numberText = plainNumber(QStringView(*text), held.removeLongNumber);
        else
            numberBytes = plainNumber(number.bytes(), held.removeLongNumber);
        // There is a number, but plainNumber could not settle its length in characters.
        if (!numberText && !numberBytes)
            return false;
    }
    // The splits' texts, fetched once: their sizes make the space, then they are written.
    QVarLengthArray<QString, 12> splitTexts;
    if (splits) {
        for (const QVariant& entry : *splits) {
            const QVariantMap split = entry.toMap();
            // Category, memo, amount: the loop that writes the "S", "E" and "$" lines steps
            // through this array in threes and relies on the order.
            splitTexts.append(text(split, split::category));
            splitTexts.append(text(split, split::memo));
            splitTexts.append(text(split, split::amount));
        }
    }

    // Every line is its letter, its value and a line feed; values are at most their size.
    qsizetype bound = 2 + date.size() + 2 + templateBound(held.description, description, memo) + 2 +
                      templateBound(held.memo, description, memo) + 2; // and the "^" line
    if (amount.present())
        bound += 2 + amount.size();
    if (numberText || numberBytes)
        bound += 2 + (numberText ? numberText->size() : numberBytes->size());
    // A transaction with splits gets no "L" line, even when its category is present; the writing
    // below makes the same choice.
    if (splits) {
        for (const QString& part : splitTexts)
            bound += 2 + part.size();
    } else if (category.present()) {
        bound += 2 + category.size();
    }
    if (cleared.present())
        bound += 2 + cleared.size();

    const qsizetype start = output.size();
    output.resize(start + bound);
    PlainWriter out(output.data() + start);
    out.put('D');
    // Dashes apply to the date alone; a "/" in a description, memo or category stays.
    out.put(date, held.dashDates);
    out.put('\n');
    out.put('P');
    out.put(held.description, description, memo);
    out.put('\n');
    out.put('M');
    out.put(held.memo, description, memo);
    out.put('\n');
    if (amount.present())
        out.line('T', amount);
    if (numberText)
        out.line('N', *numberText);
    else if (numberBytes)
        out.line('N', *numberBytes);
    if (splits) {
        for (qsizetype i = 0; i + 2 < splitTexts.size(); i += 3) {
            out.line('S', QStringView(splitTexts[i]));
            out.line('E', QStringView(splitTexts[i + 1]));
            out.line('$', QStringView(splitTexts[i + 2]));
        }
    } else if (category.present()) {
        out.line('L', category);
    }
    if (cleared.present())
        out.line('C', cleared);
    out.put('^');
    out.put('\n');
    // One character that is not plain, in whichever value, discards the whole record, because the
    // bytes before it cannot be kept without the general path writing them again.
    if (!out.plain()) {
        output.truncate(start);
        return false;
    }
    // Cuts off space that was reserved but not used.
    output.truncate(out.at() - output.constData());
    return true;
}

void OutputFormats::produceInGeneral(
    QByteArray& output, const HeldSettings& held, const std::optional<QString>& date,
    const std::optional<QString>& description, const std::optional<QString>& memo,
    const std::optional<QString>& amount, const std::optional<QString>& number,
    const std::optional<QString>& category, const std::optional<QString>& cleared,
    const std::optional<QVariantList>& splits, const ofxoutput::SourceFacts& source)
{
    const QString writtenDescription = expandOutputTemplate(held.descriptionTemplate, description, memo);
    const QString writtenMemo = expandOutputTemplate(held.memoTemplate, description, memo);

    // Tries the one-piece ASCII copy first. The fallback puts the value on one line before
    // encoding it, since a line end inside would start a new QIF line.
    const auto appendQIFLine = [this](QByteArray& bytes, char letter, const QString& value) {
        if (appendAsciiQIFLine(bytes, letter, value))
            return;
        bytes.append(letter);
        appendText(bytes, oneLineValue(value));
        bytes.append('\n');
    };

    const bool qif = held.qif;
    std::optional<QString> writtenNumber;
    // An absent or empty number stays nothing and gets no "N" line. One made up of blanks becomes
    // an empty string, which still gets the line, as in appendPlainQIF.
    if (number && !number->isEmpty()) {
        writtenNumber = leadingBlanksRemoved(*number);
        // Applies to QIF alone: with the option on, "1234567" is emptied here but is written in
        // full to OFX and delimited output.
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
    // A format name that is not found adds nothing to the output.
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
    // Must come before the line is produced, because the date column calls convertedDate, which
    // reads the formatter set here.
    setReformatDateFormatter(*format);
    const qint64 splitsOutput = integer(*format, outformat::splitsOutput);
    const QString amountText = amount.value_or(QString());
    // "-12.50" goes to the debit column with its minus sign kept; "12.50" goes to credit. An empty
    // amount leaves both columns empty.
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
        // Each split adds three fields, so two splits widen the line by six columns and lines may
        // differ in their number of fields.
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
        // An identifier not known here still gives one empty field, which keeps the following
        // columns in place.
        return {QString()};
    });
    appendText(output, line);

    if (splits && splitsOutput == outformat::splitsAsLines) {
        for (const QVariant& entry : *splits) {
            const QVariantMap split = entry.toMap();
            // Each split becomes a line of its own through the same entry point, which also
            // registers its category. No splits are passed on, so this goes one level deep. The
            // missing description leaves the transaction's kept one in place for appendText.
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
        // Set even if no entries follow: an empty list still counts as having splits, which in QIF
        // suppresses the "L" line.
        splits.emplace();
        for (const SplitEntry& entry : list.splitsOf(record)) {
            // Parts that are not present get no key, which lets optionalText answer nothing for
            // them later.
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
    const auto value = [&list](TextRef ref) { return OutputValue::of(list, ref); };
    produceBankCCOutput(output, value(record.date), value(record.description), value(record.memo),
                        value(record.amount), value(record.number), value(record.category),
                        value(record.cleared), splits,
                        {value(record.fitid), value(record.ofxType), record.parsedDate});
}

} // namespace tallyfox
