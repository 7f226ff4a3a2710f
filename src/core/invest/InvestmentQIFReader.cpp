// The investment converter's readers: a broker's text through the extraction engine, and
// investment OFX cut into its transaction aggregates; and the type mappings.
#include "core/invest/InvestmentQIF.h"

#include "core/base/InfoPlist.h"
#include "core/base/MacRoman.h"
#include "core/base/MessageText.h"
#include "core/base/Records.h"
#include "core/informat/Formats.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/ZuPrefs.h"
#include "core/scan/AmountText.h"
#include "core/scan/ZuDate.h"

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// The NUL is added as a character of its own, so cutAt stops there as at a line end. A symbol also
// ends at a blank or a tab, a memo does not: "ACM common" gives the symbol "ACM".
const QString symbolEnds = u" <\t\r\n"_s + QChar(u'\0');
const QString memoEnds = u"<\r\n"_s + QChar(u'\0');
const QString numberEnds = u"<\r\n"_s;
const QString labelSuffixBefore = u"Before"_s;

// The text before the first of `ends`.
QString cutAt(const QString& text, const QString& ends)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (ends.contains(text.at(i)))
            return text.left(i);
    }
    return text;
}

// The text of the first field holding `label`: from the first character after it that is not
// white space (after), or from the start of the word before it, to the end of the field.
std::optional<QString> findMatch(const QStringList& fields, const QString& label, bool after)
{
    if (label.isEmpty())
        return std::nullopt;
    for (const QString& field : fields) {
        const qsizetype at = field.indexOf(label);
        if (at < 0)
            continue;
        if (after) {
            // With the label "Amt:" the field "Amt: 12.50" gives "12.50". A label that ends its
            // field gives an empty string, which still counts as found.
            qsizetype start = at + label.size();
            while (start < field.size() && field.at(start).isSpace())
                ++start;
            return field.mid(start);
        }
        // Walks back over the blanks, then over the word. In "Bought 10 shares" with the label
        // "shares", at is 10, end becomes 9 and start 7, so the result is "10 shares"; the label
        // stays in it, and the caller has to read only the leading part.
        qsizetype end = at;
        while (end > 0 && field.at(end - 1).isSpace())
            --end;
        qsizetype start = end;
        while (start > 0 && !field.at(start - 1).isSpace())
            --start;
        if (start == end)
            continue;
        return field.mid(start);
    }
    return std::nullopt;
}

// The index a format's field key holds, when it is a field of `fields`.
std::optional<qsizetype> fieldIndex(const InputFormatRecord& format, const QString& key,
                                    const QStringList& fields)
{
    // The entry may be missing, may not be a number, or may point past a short row; each gives no
    // index, so callers can use the result with at() unchecked.
    if (!format.contains(key))
        return std::nullopt;
    bool ok = false;
    const qlonglong index = format.value(key).toLongLong(&ok);
    if (!ok || index < 0 || index >= fields.size())
        return std::nullopt;
    return qsizetype(index);
}

// A value of OFX text with its character entities written out.
QString decodedEntities(QString value)
{
    if (!value.contains(u'&'))
        return value;
    value.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
    // The ampersand comes last: "&amp;lt;" must end as the text "&lt;". Replaced first, it would
    // yield "&lt;" and then be turned into "<" by the other replacements.
    value.replace(u"&apos;"_s, u"'"_s).replace(u"&nbsp;"_s, u" "_s).replace(u"&amp;"_s, u"&"_s);
    return value;
}

// An OFX tag's value: from just after the tag to the first NUL, line end or "<".
QString tagValue(const QString& text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size()) {
        const QChar c = text.at(end);
        if (c == u'\0' || c == u'\r' || c == u'\n' || c == u'<')
            break;
        ++end;
    }
    // Entities are decoded after the cut and the trim, so a written-out "&lt;" does not end the
    // value and a trailing "&nbsp;" stays as a space.
    return decodedEntities(text.mid(from, end - from).trimmed());
}

// The format's text under `key`, or `fallback` when it has none.
QString entryOr(const InputFormatRecord& format, const QString& key, const QString& fallback)
{
    const QString value = format.value(key).toString();
    return value.isEmpty() ? fallback : value;
}

// The transaction aggregates of an investment statement's transaction lists.
const QStringList ofxAggregates = {
    u"BUYDEBT"_s,  u"BUYMF"_s,      u"BUYOPT"_s,     u"BUYOTHER"_s, u"BUYSTOCK"_s,       u"CLOSUREOPT"_s,
    u"INCOME"_s,   u"INVEXPENSE"_s, u"JRNLFUND"_s,   u"JRNLSEC"_s,  u"MARGININTEREST"_s, u"REINVEST"_s,
    u"RETOFCAP"_s, u"SELLDEBT"_s,   u"SELLMF"_s,     u"SELLOPT"_s,  u"SELLOTHER"_s,      u"SELLSTOCK"_s,
    u"SPLIT"_s,    u"TRANSFER"_s,   u"INVBANKTRAN"_s};

} // namespace

InputFormatRecord builtInOFXFormat()
{
    return infoValue(u"ZuOFXFormat"_s).toMap();
}

// A stored format takes precedence over the built-in one, so what it holds, such as type mappings,
// survives. The built-in record is the starting point when nothing is stored, and the source of a
// new types list.
InputFormatRecord installOFXFormat()
{
    const InputFormatRecord resource = builtInOFXFormat();
    Formats formats;
    std::optional<InputFormatRecord> stored = formats.ofxFormat();
    if (!stored) {
        if (gPrefs) {
            gPrefs->setObject(resource, formatstore::ofxFormat);
            gPrefs->synchronize();
        }
        return resource;
    }
    if (stored->value(informat::types).toList().size() == 2) {
        stored->insert(informat::types, resource.value(informat::types));
        formats.addFormat(*stored);
    }
    return *stored;
}

bool checkSecurities(Prompts& prompts)
{
    if (Securities().exists())
        return true;
    prompts.alert(investtext::needSecuritiesTitle, investtext::needSecuritiesText, {});
    return true;
}

InvestmentQIF::InvestmentQIF(Prompts& prompts) : m_prompts(prompts), m_errorWarning(prompts) {}

// Starts the extraction engine on the text and turns each row it yields into a transaction through
// readFields. False means that the text could not be parsed, and then the earlier list is still in
// place, or that an error was not to be skipped, and then m_list holds the transactions read up to
// there.
bool InvestmentQIF::fromFormattedText(const char* cString, const InputFormatRecord& format,
                                      const QDate& fromDate, const QDate& toDate)
{
    m_format = format;
    m_ofxSecurities.clear();
    m_errorWarning.reset();
    if (!m_extract.parseTransactionsForCString(cString, m_format))
        return false;
    InvestmentTransactionList list;
    list.reserve(10);
    m_list.clear();
    while (const std::optional<QStringList> fields =
               m_extract.nextTransactionUsingFormat(m_format, fromDate, toDate)) {
        // An error row carries the error in field 1 and the text concerned in field 2 instead of
        // transaction fields, so it must not reach readFields. If the user goes on, this row alone
        // is dropped.
        if (errorrow::isErrorRow(*fields)) {
            if (!m_errorWarning.format(m_format, fields->at(1), fields->at(2), u"Skip Transaction"_s))
                return false;
            continue;
        }
        readFields(*fields, m_format.contains(informat::ofx));
    }
    // One before the first: the walk advances m_index before it reads a transaction.
    m_index = -1;
    return true;
}

// Reads OFX without the extraction engine: first the securities into m_ofxSecurities, then the
// transaction aggregates, each as a two-field row for readFields. The securities have to come
// first, since readFields looks up an aggregate's identifier there.
bool InvestmentQIF::fromOFX(const QString& text, const InputFormatRecord& format, const QDate& fromDate,
                            const QDate& toDate)
{
    m_format = format;
    m_list.clear();
    m_ofxSecurities.clear();
    if (!text.contains(u"<INVTRANLIST>"_s, Qt::CaseInsensitive) && !text.contains(u"<INVSTMTRS>"_s))
        return false;

    // The securities: each <SECINFO>'s identifier, name and ticker; a later one of the same
    // identifier replaces an earlier.
    for (qsizetype at = text.indexOf(u"<SECINFO>"_s); at >= 0; at = text.indexOf(u"<SECINFO>"_s, at + 1)) {
        const qsizetype end = text.indexOf(u"</SECINFO>"_s, at);
        const QString info = text.mid(at, end < 0 ? -1 : end - at);
        const qsizetype id = info.indexOf(u"<UNIQUEID>"_s);
        const qsizetype name = info.indexOf(u"<SECNAME>"_s);
        if (id < 0 || name < 0)
            continue;
        const qsizetype ticker = info.indexOf(u"<TICKER>"_s);
        // The offsets are the lengths of the tags: "<UNIQUEID>" has 10 characters, "<SECNAME>" 9
        // and "<TICKER>" 8.
        m_ofxSecurities.insert(
            tagValue(info, id + 10),
            {tagValue(info, name + 9), ticker < 0 ? QString() : tagValue(info, ticker + 8)});
    }

    // Every transaction aggregate inside a transaction list, in text order.
    const QString dateAfter = entryOr(format, informat::dateAfter, u"<DTTRADE>"_s);
    qsizetype listStart = text.indexOf(u"<INVTRANLIST>"_s);
    while (listStart >= 0) {
        qsizetype listEnd = text.indexOf(u"</INVTRANLIST>"_s, listStart);
        if (listEnd < 0)
            listEnd = text.size();
        qsizetype at = listStart;
        for (;;) {
            // The next opening tag of an aggregate.
            qsizetype open = -1;
            QString name;
            // The search starts one past `at`: at first behind the "<" of the list's own tag,
            // later right behind the last aggregate. A closing tag does not match, since its text
            // starts with a slash, and tags inside an aggregate already taken are not visited.
            for (qsizetype i = text.indexOf(u'<', at + 1); i >= 0 && i < listEnd;
                 i = text.indexOf(u'<', i + 1)) {
                const qsizetype close = text.indexOf(u'>', i);
                if (close < 0)
                    break;
                const QString tag = text.mid(i + 1, close - i - 1);
                if (ofxAggregates.contains(tag)) {
                    open = i;
                    name = tag;
                    break;
                }
            }
            if (open < 0)
                break;
            const QString closing = u"</"_s + name + u'>';
            qsizetype close = text.indexOf(closing, open);
            // An aggregate that is not closed inside its list is cut at the end of the list, so it
            // cannot draw in text of a later one.
            close = close < 0 || close > listEnd ? listEnd : close + closing.size();
            const QString aggregate = text.mid(open, close - open);
            at = close - 1;

            // A cash transaction's posting date and amount are read as a trade's.
            QString body = aggregate;
            // The tags are rewritten to the labels the format itself uses for date and amount, so
            // the code below and getNumber need no special case.
            if (name == u"INVBANKTRAN"_s) {
                body.replace(u"<DTPOSTED>"_s, dateAfter);
                body.replace(u"<TRNAMT>"_s,
                             entryOr(format, informat::afterKey(informat::amount), u"<TOTAL>"_s));
            }
            const qsizetype dateTag = body.indexOf(dateAfter);
            if (dateTag < 0)
                continue;
            // Only the day is taken: "20240315120000" gives year 2024, month 3 and day 15, and the
            // time after it is ignored.
            const QString digits = body.mid(dateTag + dateAfter.size(), 8);
            bool ok = digits.size() == 8;
            for (const QChar c : digits)
                ok = ok && c.isDigit();
            const std::optional<QDate> date =
                ok ? gZuDate->calendarDay(digits.left(4).toLongLong(), digits.mid(4, 2).toLongLong(),
                                          digits.mid(6, 2).toLongLong())
                   : std::nullopt;
            if (!date) {
                if (!m_errorWarning.format(m_format, errorrow::noDate, aggregate, u"Skip Transaction"_s))
                    return false;
                continue;
            }
            // Both bounds belong to the range; an invalid QDate leaves its side open.
            if ((fromDate.isValid() && *date < fromDate) || (toDate.isValid() && *date > toDate))
                continue;
            // The row has the layout readFields expects of OFX: the date in field 0, the aggregate
            // in field 1.
            readFields({gOutputDateLongFormat.format(*date), body}, true);
        }
        listStart = text.indexOf(u"<INVTRANLIST>"_s, listEnd);
    }
    m_index = -1;
    return true;
}

void InvestmentQIF::readFields(const QStringList& fields, bool ofx)
{
    InvestmentTransaction t;
    // With a date entry in the format, a bad index or an empty field leaves the date unset, and
    // the walk asks for it. Without such an entry the first field is the date.
    if (m_format.contains(informat::date)) {
        if (const std::optional<qsizetype> index = fieldIndex(m_format, informat::date, fields)) {
            if (!fields.at(*index).isEmpty())
                t.date = fields.at(*index);
        }
    } else if (!fields.isEmpty()) {
        t.date = fields.first();
    }

    // The type.
    if (ofx) {
        t.type = investtext::unknownOFXType;
        const QString body = fields.value(1);
        // The first entry whose ofxType text occurs anywhere in the aggregate decides, so the
        // order of the types list matters.
        for (const QVariant& entry : m_format.value(informat::types).toList()) {
            const QVariantMap type = entry.toMap();
            const QString ofxType = type.value(u"ofxType"_s).toString();
            if (!ofxType.isEmpty() && body.contains(ofxType)) {
                t.type = type.value(u"formatType"_s).toString();
                break;
            }
        }
    } else if (const std::optional<qsizetype> index = fieldIndex(m_format, informat::type, fields)) {
        t.type = fields.at(*index);
    } else if (m_format.contains(informat::typeAfter)) {
        t.type = findMatch(fields, text(m_format, informat::typeAfter), true).value_or(QString());
    }

    // The security.
    if (ofx) {
        const QString body = fields.value(1);
        const qsizetype tag = body.indexOf(u"<UNIQUEID>"_s);
        if (tag >= 0) {
            const QString id = cutAt(body.mid(tag + 10), u"<\r\n"_s).trimmed();
            const auto found = m_ofxSecurities.constFind(id);
            if (!id.isEmpty() && found != m_ofxSecurities.constEnd()) {
                t.security = found->first;
                t.symbol = found->second;
            }
        }
    } else {
        // A missing entry reads as 0, so 0 means no security field and the first field can never
        // serve as one.
        const qlonglong index = m_format.value(informat::security).toLongLong();
        if (index != 0 && index > 0 && index < fields.size())
            t.security = fields.at(index);
    }
    const QString symbol = getFieldOrAfter(fields, informat::symbol, symbolEnds);
    // For OFX the ticker from the securities list stays unless the format finds a symbol in the
    // row itself.
    if (!symbol.isEmpty() || !ofx)
        t.symbol = symbol;
    t.memo = getFieldOrAfter(fields, informat::memo, memoEnds);
    if (ofx)
        t.memo = decodedEntities(t.memo);
    t.category = getField(fields, informat::category);
    t.description = getField(fields, informat::description);
    t.check = getFieldOrAfter(fields, informat::check, symbolEnds);

    bool amountNegative = false;
    t.amount = getNumber(fields, informat::amount, true, false, &amountNegative, true);
    // When the amount is absent or zero, separate credit and debit columns are tried. The column
    // decides the direction, not a sign in it: a credit of 25.00 gives 25.00 and not negative, a
    // debit of 25.00 gives 25.00 and negative. An unreadable number ends the search, so its error
    // is kept.
    if (!t.amount.isBad() && t.amount.value.isZero()) {
        t.amount = getNumber(fields, informat::credit, false, false, &amountNegative, false);
        if (!t.amount.isBad() && !t.amount.value.isZero()) {
            amountNegative = false;
        } else if (!t.amount.isBad()) {
            t.amount = getNumber(fields, informat::debit, false, false, &amountNegative, false);
            amountNegative = !t.amount.isBad() && !t.amount.value.isZero();
        }
    }
    t.amountWasNegative = !t.amount.isBad() && amountNegative;
    bool unused = false;
    t.price = getNumber(fields, informat::price, true, false, &unused, false);
    bool sharesNegative = false;
    t.shares = getNumber(fields, informat::shares, true, true, &sharesNegative, true);
    t.sharesWereNegative = !t.shares.isBad() && sharesNegative;
    m_list.append(t);
}

// Finds a number by its field index, else after a label, else before one. The entries of the
// format choose the way, so a label that is not found does not lead on to the next way. No text
// gives the default number. The value is stored without its sign, and *negative is written only
// when `sign` is set and an amount was read.
InvestmentNumber InvestmentQIF::getNumber(const QStringList& fields, const QString& key, bool after,
                                          bool before, bool* negative, bool sign)
{
    std::optional<QString> found;
    if (const std::optional<qsizetype> index = fieldIndex(m_format, key, fields)) {
        found = fields.at(*index);
    } else if (after && m_format.contains(informat::afterKey(key))) {
        found = findMatch(fields, text(m_format, informat::afterKey(key)), true);
    } else if (before && m_format.contains(key + labelSuffixBefore)) {
        found = findMatch(fields, text(m_format, key + labelSuffixBefore), false);
    }
    InvestmentNumber number;
    if (!found)
        return number;
    const QString raw = cutAt(*found, numberEnds);
    const AmountText reading = AmountText::readLeading(raw);
    if (reading.isEmpty())
        return number;
    // The value stays at its default and the error carries the text; readFields and the walk tell
    // the cases apart with isBad().
    if (!reading.isAmount()) {
        number.error = formatWithArgument(investtext::invalidNumber, raw.trimmed());
        return number;
    }
    number.value = reading.value.absolute();
    if (sign)
        *negative = reading.negative;
    return number;
}

QString InvestmentQIF::getField(const QStringList& fields, const QString& key) const
{
    const std::optional<qsizetype> index = fieldIndex(m_format, key, fields);
    return index ? fields.at(*index) : QString();
}

QString InvestmentQIF::getFieldOrAfter(const QStringList& fields, const QString& key,
                                       const QString& terminators) const
{
    if (const std::optional<qsizetype> index = fieldIndex(m_format, key, fields))
        return cutAt(fields.at(*index), terminators);
    if (m_format.contains(informat::afterKey(key))) {
        if (const std::optional<QString> found =
                findMatch(fields, text(m_format, informat::afterKey(key)), true))
            return cutAt(*found, terminators);
    }
    return QString();
}

// ---- Type mappings ----

std::optional<int> InvestmentQIF::getQuickenTypeAndAssumedSecurityFromFormatType(const QString& typeText,
                                                                                 bool amountWasNegative)
{
    // The longest mapping text that the type starts with wins, ignoring case. With mappings "Buy"
    // and "Buy to Cover", the type "BUY TO COVER 10" matches both and takes the second, 12
    // characters against 3. Of two equally long ones the earlier stays.
    const QVariantList mappings = m_format.value(informat::typeMappings).toList();
    m_quickenTypeIndex = -1;
    qsizetype bestLength = 0;
    for (qsizetype i = 0; i < mappings.size(); ++i) {
        const QString formatType = mappings.at(i).toMap().value(typemapping::formatType).toString();
        // An empty mapping text serves only an empty type. It cannot match another, because
        // bestLength starts at 0 and only a longer text passes.
        if (formatType.isEmpty() && typeText.isEmpty()) {
            m_quickenTypeIndex = i;
            break;
        }
        if (formatType.size() > bestLength && formatType.size() <= typeText.size() &&
            typeText.startsWith(formatType, Qt::CaseInsensitive)) {
            m_quickenTypeIndex = i;
            bestLength = formatType.size();
        }
    }
    if (m_quickenTypeIndex < 0) {
        // Cleared so that the assumed security of an earlier transaction does not turn up in
        // displaySecurity.
        m_assumedSecurity.clear();
        return std::nullopt;
    }
    const QVariantMap mapping = mappings.at(m_quickenTypeIndex).toMap();
    m_assumedSecurity = mapping.value(typemapping::assumedSecurity).toString();
    return quickentype::resolved(int(mapping.value(typemapping::quickenType).toLongLong()),
                                 amountWasNegative);
}

// Puts a mapping in place of the one the last lookup matched, if there was one, and stores the
// format.
void InvestmentQIF::addType(const QString& typeText, int type, const QString& assumedSecurity)
{
    QString cut = typeText;
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    // This has to run before the mappings are read: it changes them in m_format, and a copy taken
    // earlier would bring the deleted one back.
    deleteType();
    QVariantList mappings = m_format.value(informat::typeMappings).toList();
    QVariantMap mapping{{typemapping::formatType, cut}, {typemapping::quickenType, qint64(type)}};
    if (!assumedSecurity.isEmpty())
        mapping.insert(typemapping::assumedSecurity, assumedSecurity);
    mappings.append(mapping);
    m_format.insert(informat::typeMappings, mappings);
    storeFormat();
}

// Removes the mapping at m_quickenTypeIndex, which the last lookup left. The index is reset
// afterwards, because it would otherwise point at the following mapping and a second call would
// delete that one.
void InvestmentQIF::deleteType()
{
    QVariantList mappings = m_format.value(informat::typeMappings).toList();
    if (m_quickenTypeIndex < 0 || m_quickenTypeIndex >= mappings.size())
        return;
    mappings.removeAt(m_quickenTypeIndex);
    m_quickenTypeIndex = -1;
    m_format.insert(informat::typeMappings, mappings);
    storeFormat();
}

void InvestmentQIF::storeFormat()
{
    Formats().addFormat(m_format);
}

} // namespace tallyfox
