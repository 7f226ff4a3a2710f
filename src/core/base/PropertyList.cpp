/*
 * Turns property-list bytes into QVariant trees, writes such trees as XML, and checks, converts
 * and compares them. Bytes that begin with "bplist" go to BinaryReader, which follows references
 * through an ObjectTable; all others go to XmlReader, which descends through the elements
 * recursively. A reader serves one call and holds that call's state, and the first broken rule
 * empties the whole result instead of leaving a partial tree. On the way out, toXml passes through
 * serialize to makeNode, which builds libplist nodes and turns to normalized for types it has no
 * case for. normalized in turn runs convert only on values that inRecordKinds turns down.
 */
#include "core/base/PropertyList.h"

#include <QDateTime>
#include <QStringList>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QtEndian>

#include <plist/plist.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace tallyfox::plist {

namespace {

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC, the property-list epoch.
constexpr qint64 kReferenceEpoch = 978307200;
// Dates further than this from 2001 (about 31,700 years) are not dates anyone stores.
constexpr double kMaxDateSeconds = 1e12;

// ---------------------------------------------------------------------------------------------
// Reading a binary list into values: every object once, shared by all who refer to it.

class BinaryReader {
public:
    // The list points into `data` and the table refers to `limits`, so both must outlive the
    // reader; the callers use it as a temporary inside one call. A broken list gets a table with
    // no slots, so isValid must be tested before any index is used.
    BinaryReader(const QByteArray& data, const Limits& limits)
        : m_list(data, limits), m_table(m_list.isValid() ? m_list.count() : 0, limits)
    {}

    std::optional<QVariant> read()
    {
        if (!m_list.isValid())
            return std::nullopt;
        if (!readObject(m_list.top(), 0))
            return std::nullopt;
        return m_table.value(m_list.top());
    }

    // The value under `key` in the root dictionary, read as `read` reads it inside the root;
    // of equal keys the last counts, as in the dictionary `read` builds.
    std::optional<QVariant> readEntry(QStringView key)
    {
        if (!m_list.isValid())
            return std::nullopt;
        const quint64 root = m_list.top();
        const auto dict = m_list.object(root);
        if (!dict || dict->kind != BinaryList::Kind::Dictionary)
            return std::nullopt;
        std::optional<quint64> found;
        for (quint64 i = 0; i < dict->count; ++i) {
            const auto keyRef = m_list.member(*dict, i);
            const auto keyObject = keyRef ? m_list.object(*keyRef) : std::nullopt;
            // The values follow all the keys: with 3 keys, key 1 is member 1 and its value is
            // member 3 + 1 = 4. A value reference outside the table empties `found` again, so a
            // broken last duplicate gives nothing, not the value of an earlier one.
            if (keyObject && m_list.textEquals(*keyObject, key))
                found = m_list.member(*dict, dict->count + i);
        }
        // Depth 1 is where this value stands when the root is read at 0, so the nesting limit
        // falls at the same place. The root itself is not marked in progress, yet an entry that
        // refers back to it is still refused: decoding the root meets the entry, which is.
        if (!found || !readObject(*found, 1))
            return std::nullopt;
        return m_table.value(*found);
    }

private:
    // Goes through the table, so the lambda runs only for an object not met before. Containers
    // call back into here for their members, and the depth check in `decode` bounds that
    // recursion. A failed object stays marked as in progress and cannot be tried again, so every
    // caller has to pass the failure up.
    bool readObject(quint64 index, int depth)
    {
        return m_table.decode(index, depth, [&]() -> std::optional<QVariant> {
            const auto object = m_list.object(index);
            if (!object)
                return std::nullopt;
            if (object->kind == BinaryList::Kind::Array)
                return readArray(index, *object, depth);
            if (object->kind == BinaryList::Kind::Dictionary)
                return readDictionary(index, *object, depth);
            return m_list.scalar(*object);
        });
    }

    // An object weighs 1 plus the weights of its members, counted per reference: an array naming
    // one string three times weighs 4. If each level is an array naming the level below twice,
    // level 21 weighs 4,194,303 and passes the default limit of 4,194,304, while level 22 is
    // refused at its second member.
    std::optional<QVariant> readArray(quint64 index, const BinaryList::Object& array, int depth)
    {
        QVariantList list;
        list.reserve(qsizetype(array.count));
        for (quint64 i = 0; i < array.count; ++i) {
            const auto ref = m_list.member(array, i);
            // The order matters: a child's weight is complete only after it has been decoded.
            // Stopping at the first total over the limit also keeps the sums far from overflowing,
            // since no child that got this far weighs more than the limit.
            if (!ref || !readObject(*ref, depth + 1) || !m_table.addWeight(index, *ref))
                return std::nullopt;
            list.append(m_table.value(*ref));
        }
        return QVariant(list);
    }

    // Key i is paired with the reference `count` places later. Keys are decoded and weighed like
    // any other object, so one key with a plain value makes a dictionary of weight 3.
    std::optional<QVariant> readDictionary(quint64 index, const BinaryList::Object& dict, int depth)
    {
        QVariantMap map;
        for (quint64 i = 0; i < dict.count; ++i) {
            const auto keyRef = m_list.member(dict, i);
            const auto valueRef = m_list.member(dict, dict.count + i);
            if (!keyRef || !valueRef)
                return std::nullopt;
            // A key reference can name an object of any kind, and only text is accepted. The type
            // can be asked only after decoding, because the table answers an invalid value until
            // then.
            if (!readObject(*keyRef, depth + 1) || m_table.value(*keyRef).typeId() != QMetaType::QString)
                return std::nullopt;
            if (!readObject(*valueRef, depth + 1) || !m_table.addWeight(index, *keyRef) ||
                !m_table.addWeight(index, *valueRef))
                return std::nullopt;
            // A repeated key replaces the earlier value, though both have been added to the
            // weight.
            map.insert(m_table.value(*keyRef).toString(), m_table.value(*valueRef));
        }
        return QVariant(map);
    }

    // Must stay declared before the table: members are initialised in this order, and the table
    // takes its size from the list.
    BinaryList m_list;
    ObjectTable m_table;
};

// ---------------------------------------------------------------------------------------------
// XML property lists, read with Qt's stream reader (which bounds entity expansion itself).

class XmlReader {
public:
    XmlReader(const QByteArray& data, const Limits& limits) : m_xml(data), m_limits(limits) {}

    // Accepts a value inside a plist element as well as a bare value as the root element.
    std::optional<QVariant> read()
    {
        if (!m_xml.readNextStartElement())
            return std::nullopt;
        std::optional<QVariant> value;
        if (m_xml.name() == u"plist") {
            if (!m_xml.readNextStartElement())
                return std::nullopt;
            value = readValue(0);
            // Nothing but the closing tag may follow the one value.
            if (!value || m_xml.readNextStartElement())
                return std::nullopt;
        } else {
            value = readValue(0);
            if (!value)
                return std::nullopt;
        }
        // Runs through to the end of the document, so that damage after the value is noticed too.
        // Without this, a truncated or malformed tail would still give a result.
        while (!m_xml.atEnd() && !m_xml.hasError()) {
            if (m_xml.readNext() == QXmlStreamReader::StartElement)
                return std::nullopt;
        }
        if (m_xml.hasError())
            return std::nullopt;
        return value;
    }

private:
    // Reads the value whose start tag is current; on success the reader stands on its end tag.
    std::optional<QVariant> readValue(int depth)
    {
        // Counts elements as they are met; XML has no shared objects, so no weights are needed.
        // Keys are not counted, as readDict reads them without coming through here.
        if (++m_objects > m_limits.maxObjects || depth > m_limits.maxDepth)
            return std::nullopt;
        const QStringView name = m_xml.name();
        if (name == u"dict")
            return readDict(depth);
        if (name == u"array") {
            QVariantList list;
            while (m_xml.readNextStartElement()) {
                auto item = readValue(depth + 1);
                if (!item)
                    return std::nullopt;
                list.append(std::move(*item));
            }
            // The loop ends both at the closing tag and on a parse error, and only this check
            // tells a complete array from a cut one.
            return failed() ? std::nullopt : std::optional<QVariant>(QVariant(list));
        }
        if (name == u"true" || name == u"false") {
            const bool value = name == u"true";
            // Reading the text moves the reader to the end tag, as the callers expect, and raises
            // an error on a child element. Any text but white space is refused.
            if (!m_xml.readElementText().trimmed().isEmpty() || failed())
                return std::nullopt;
            return QVariant(value);
        }
        const QString text = m_xml.readElementText();
        if (failed())
            return std::nullopt;
        if (name == u"string")
            return QVariant(text);
        if (name == u"integer")
            return integer(text);
        if (name == u"real")
            return real(text);
        if (name == u"date")
            return date(text);
        if (name == u"data")
            return data(text);
        return std::nullopt;
    }

    // Expects strict pairs of a key element and a value element. On a repeated key the last value
    // stays.
    std::optional<QVariant> readDict(int depth)
    {
        QVariantMap map;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != u"key")
                return std::nullopt;
            QString key = m_xml.readElementText();
            // A key with no value after it meets the closing tag here, and the dictionary is
            // refused.
            if (failed() || !m_xml.readNextStartElement())
                return std::nullopt;
            auto value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            map.insert(key, std::move(*value));
        }
        if (failed())
            return std::nullopt;
        // The archivers' spelling of an object reference.
        if (map.size() == 1) {
            // A dictionary whose single entry is CF$UID with the integer 5 becomes Uid{5}. With a
            // negative number, or a value of another kind, it stays an ordinary dictionary.
            const QVariant uid = map.value(QStringLiteral("CF$UID"));
            if (uid.typeId() == QMetaType::LongLong && uid.toLongLong() >= 0)
                return QVariant::fromValue(Uid{quint64(uid.toLongLong())});
        }
        return QVariant(map);
    }

    bool failed() const { return m_xml.hasError(); }

    // Gives a qint64 from decimal or hexadecimal text. "18446744073709551615" and
    // "0xFFFFFFFFFFFFFFFF" both come out as -1. Only text with a minus sign is parsed as signed,
    // so "-9223372036854775809" is out of range and refused.
    static std::optional<QVariant> integer(const QString& text)
    {
        const QString t = text.trimmed();
        bool ok = false;
        qint64 value = 0;
        if (t.startsWith(u"0x") || t.startsWith(u"0X"))
            value = qint64(t.mid(2).toULongLong(&ok, 16));
        else if (t.startsWith(u'-'))
            value = t.toLongLong(&ok, 10);
        else {
            // libplist writes every integer unsigned; above the signed range it is a negative
            // number in two's complement.
            value = qint64(t.toULongLong(&ok, 10));
        }
        return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
    }

    // Lower-casing first makes the special names match in any case. Other text is parsed in the C
    // locale, so the decimal separator is a dot whatever the user's settings, and a number too
    // large for a double is refused.
    static std::optional<QVariant> real(const QString& text)
    {
        const QString t = text.trimmed().toLower();
        if (t == u"nan")
            return QVariant(std::numeric_limits<double>::quiet_NaN());
        if (t == u"inf" || t == u"+inf" || t == u"infinity" || t == u"+infinity")
            return QVariant(std::numeric_limits<double>::infinity());
        if (t == u"-inf" || t == u"-infinity")
            return QVariant(-std::numeric_limits<double>::infinity());
        bool ok = false;
        const double value = t.toDouble(&ok);
        return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
    }

    // A trailing Z marks the text as UTC; the result names the same moment in local time.
    static std::optional<QVariant> date(const QString& text)
    {
        QDateTime moment = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        if (!moment.isValid())
            return std::nullopt;
        return QVariant(moment.toLocalTime());
    }

    // White space is dropped before decoding, since the strict decoding option would refuse the
    // line breaks and indentation usual in XML.
    static std::optional<QVariant> data(const QString& text)
    {
        QByteArray base64;
        base64.reserve(text.size());
        for (QChar c : text) {
            if (c.isSpace())
                continue;
            // Has to come before the narrowing to char, which would cut U+0141 down to 0x41 and
            // let it pass as the letter A.
            if (c.unicode() > 0x7F)
                return std::nullopt;
            base64.append(char(c.unicode()));
        }
        auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return QVariant(decoded.decoded);
    }

    QXmlStreamReader m_xml;
    // A reference, so the limits must live as long as the reader.
    const Limits& m_limits;
    qsizetype m_objects = 0;
};

// ---------------------------------------------------------------------------------------------
// Writing through libplist.

struct NodeDeleter {
    void operator()(void* node) const
    {
        if (node)
            plist_free(static_cast<plist_t>(node));
    }
};
using NodePtr = std::unique_ptr<void, NodeDeleter>;

// Builds the libplist tree for a value and hands it to the caller, who must free it; null means
// that something in it cannot be written. Depth is held to the default limit, and plain values
// inside containers count as a level too.
plist_t makeNode(const QVariant& value, int depth)
{
    if (depth > Limits{}.maxDepth)
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::LongLong:
        // Negative numbers are written as their unsigned 64-bit pattern, -1 as
        // 18446744073709551615, which XmlReader::integer turns back into -1.
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        return plist_new_data(data.constData(), uint64_t(data.size()));
    }
    case QMetaType::QDateTime: {
        // libplist's date node counts whole seconds from 2001 in 32 bits.
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch() - kReferenceEpoch * 1000;
        // Rounds down, so that the remainder is never negative: -1500 ms gives second -2 and
        // 500,000 microseconds. Plain division would give -1 and a remainder of -500 ms.
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max())
            return nullptr;
        return plist_new_date(int32_t(sec), int32_t((ms - sec * 1000) * 1000));
    }
    case QMetaType::QVariantList: {
        NodePtr array(plist_new_array());
        for (const QVariant& item : value.toList()) {
            plist_t child = makeNode(item, depth + 1);
            if (!child)
                return nullptr;
            // From here on the array owns the child. If a later item fails, the NodePtr frees the
            // array with the children already in it; on success `release` gives the whole to the
            // caller.
            plist_array_append_item(array.get(), child);
        }
        return array.release();
    }
    case QMetaType::QVariantMap: {
        NodePtr dict(plist_new_dict());
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            plist_t child = makeNode(it.value(), depth + 1);
            if (!child)
                return nullptr;
            plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), child);
        }
        return dict.release();
    }
    default:
        if (value.metaType() == QMetaType::fromType<Uid>())
            return plist_new_uid(value.value<Uid>().value);
        // Reached by types such as int or QStringList. The levels already used are taken off the
        // allowance, and the second call ends in one of the cases above because normalized answers
        // record kinds only. Lists and maps never come this way, so a Uid inside them is kept,
        // where normalized would refuse it.
        if (const auto plain = normalized(value, Limits{}.maxDepth - depth))
            return makeNode(*plain, depth);
        return nullptr;
    }
}

// `write` is the libplist function that fills a newly allocated buffer. The buffer belongs to this
// function, which copies the bytes out and then frees it.
QByteArray serialize(const QVariant& value, void (*write)(plist_t, char**, uint32_t*))
{
    if (!value.isValid())
        return {};
    NodePtr node(makeNode(value, 0));
    if (!node)
        return {};
    char* out = nullptr; // libplist writes nothing unless this is null on entry
    uint32_t length = 0;
    write(static_cast<plist_t>(node.get()), &out, &length);
    QByteArray bytes(out, qsizetype(length));
    free(out);
    return bytes;
}

} // namespace

// The size is checked before either reader is made, so oversized data costs no parsing.
std::optional<QVariant> parse(const QByteArray& data, const Limits& limits)
{
    if (data.isEmpty() || data.size() > limits.maxBytes)
        return std::nullopt;
    if (data.startsWith("bplist"))
        return BinaryReader(data, limits).read();
    return XmlReader(data, limits).read();
}

std::optional<QVariant> parseEntry(const QByteArray& data, QStringView key, const Limits& limits)
{
    if (data.isEmpty() || data.size() > limits.maxBytes)
        return std::nullopt;
    if (data.startsWith("bplist"))
        return BinaryReader(data, limits).readEntry(key);
    const auto whole = XmlReader(data, limits).read();
    if (!whole || whole->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // Looks into the map in place instead of copying it out of the variant. The entry is copied
    // into the result before `whole` goes away.
    const QVariantMap& map = *static_cast<const QVariantMap*>(whole->constData());
    const auto it = map.constFind(key.toString());
    if (it == map.cend())
        return std::nullopt;
    return *it;
}

// Comparing the types first is what keeps true from equalling 1, and it makes the casts to list
// and map below valid.
bool identical(const QVariant& a, const QVariant& b)
{
    if (a.metaType() != b.metaType())
        return false;
    switch (a.typeId()) {
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        // NaN differs from itself under ==, so without the second test a tree holding one would
        // not be identical to its own copy.
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case QMetaType::QVariantList: {
        const auto& x = *static_cast<const QVariantList*>(a.constData());
        const auto& y = *static_cast<const QVariantList*>(b.constData());
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!identical(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const auto& x = *static_cast<const QVariantMap*>(a.constData());
        const auto& y = *static_cast<const QVariantMap*>(b.constData());
        if (x.size() != y.size())
            return false;
        // Both maps iterate in key order and have the same size, so equal maps show equal keys at
        // every step; the first difference decides.
        for (auto i = x.cbegin(), j = y.cbegin(); i != x.cend(); ++i, ++j) {
            if (i.key() != j.key() || !identical(i.value(), j.value()))
                return false;
        }
        return true;
    }
    default:
        if (a.metaType() == QMetaType::fromType<Uid>())
            return a.value<Uid>() == b.value<Uid>();
        return a == b;
    }
}

// Goes by type alone, so an invalid QDateTime passes here; isWritableScalar is the stricter test.
bool isRecordScalar(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QDateTime:
    case QMetaType::QByteArray:
        return true;
    default:
        return false;
    }
}

// Looks at the outermost type only: a list holding a QDate passes here but fails inRecordKinds.
bool isRecordKind(const QVariant& value)
{
    return isRecordScalar(value) || value.typeId() == QMetaType::QVariantList ||
           value.typeId() == QMetaType::QVariantMap;
}

namespace {

// A record scalar that can be written as it is: any but a date that is no date.
bool isWritableScalar(const QVariant& value)
{
    return isRecordScalar(value) && (value.typeId() != QMetaType::QDateTime || value.toDateTime().isValid());
}

} // namespace

// Each level down uses up one of `maxDepth`, plain values included. With 0 an empty list passes
// and a list of one number does not, because the number would stand at -1.
bool inRecordKinds(const QVariant& value, int maxDepth)
{
    if (maxDepth < 0)
        return false;
    const auto allIn = [maxDepth](const auto& items) {
        for (const QVariant& item : items) {
            if (!inRecordKinds(item, maxDepth - 1))
                return false;
        }
        return true;
    };
    switch (value.typeId()) {
    case QMetaType::QVariantList:
        return allIn(*static_cast<const QVariantList*>(value.constData()));
    case QMetaType::QVariantMap:
        return allIn(*static_cast<const QVariantMap*>(value.constData()));
    default:
        return isWritableScalar(value);
    }
}

std::optional<QDateTime> dateFromReferenceSeconds(double seconds)
{
    // NaN needs the finiteness test, as it compares false with any limit. The limit keeps the
    // milliseconds within 1e15, which a double still holds exactly and a qint64 holds with room to
    // spare.
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxDateSeconds)
        return std::nullopt;
    // Rounds to the nearest millisecond: 0.5 becomes 500 and then 978,307,200,500 ms from the Unix
    // epoch.
    const auto ms = static_cast<qint64>(std::llround(seconds * 1000.0)) + kReferenceEpoch * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toLocalTime();
}

double referenceSeconds(const QDateTime& moment)
{
    // Subtracts in whole milliseconds before dividing, so the fraction is kept: 978,307,200,500
    // gives 500 and then 0.5.
    return double(moment.toMSecsSinceEpoch() - kReferenceEpoch * 1000) / 1000.0;
}

namespace {

// Builds a converted copy, member by member, and gives up as soon as one member has no
// counterpart. An invalid date fails the scalar test and has no case below, so it ends as nothing.
std::optional<QVariant> convert(const QVariant& value, int depth)
{
    if (depth < 0)
        return std::nullopt;
    if (isWritableScalar(value))
        return value;
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate day = value.toDate();
        if (!day.isValid())
            return std::nullopt;
        // Where a clock change skips midnight, Qt answers the first moment that exists on that
        // day.
        return QVariant(day.startOfDay());
    }
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::SChar:
    case QMetaType::Char:
        return QVariant(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
        // The top half of 64 bits is kept as the two's complement the files use.
        return QVariant(qint64(value.toULongLong()));
    case QMetaType::Float:
        return QVariant(double(value.toFloat()));
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& s : value.toStringList())
            list.append(s);
        return QVariant(list);
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& item : value.toList()) {
            auto converted = convert(item, depth - 1);
            if (!converted)
                return std::nullopt;
            list.append(std::move(*converted));
        }
        return QVariant(list);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        // Shared by both kinds of map, whose iterators differ in type. The result is a sorted
        // QVariantMap either way, so the order of a hash does not show in it.
        const auto put = [&](const QString& key, const QVariant& item) {
            auto converted = convert(item, depth - 1);
            if (!converted)
                return false;
            map.insert(key, std::move(*converted));
            return true;
        };
        if (value.typeId() == QMetaType::QVariantMap) {
            const QVariantMap source = value.toMap();
            for (auto it = source.cbegin(); it != source.cend(); ++it) {
                if (!put(it.key(), it.value()))
                    return std::nullopt;
            }
        } else {
            const QVariantHash source = value.toHash();
            for (auto it = source.cbegin(); it != source.cend(); ++it) {
                if (!put(it.key(), it.value()))
                    return std::nullopt;
            }
        }
        return QVariant(map);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QVariant> normalized(const QVariant& value, int maxDepth)
{
    // The usual value is already in the record kinds: keep it, shared, without a copy.
    if (inRecordKinds(value, maxDepth))
        return value;
    return convert(value, maxDepth);
}

QByteArray toXml(const QVariant& value)
{
    return serialize(value, plist_to_xml);
}

} // namespace tallyfox::plist
