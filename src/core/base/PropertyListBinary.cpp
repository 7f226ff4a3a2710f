/*
 * Reads and writes binary property lists. BinaryList keeps a pointer into the caller's bytes, so
 * those bytes must outlive it; its constructor checks the trailer, object() checks one object's
 * marker and bounds, and scalar() or textEquals() then work from that checked record. In the other
 * direction, toBinary() walks a QVariant through writeValue(), which adds children to a
 * BinaryWriter before the container that refers to them. The writer collects scalar bytes and
 * references in separate tables and shares equal strings, numbers, booleans and UIDs. finish()
 * lays the tables out in one buffer and resets the writer, so Refs handed out before it mean
 * nothing afterwards.
 */
#include "core/base/PropertyList.h"

#include <QDateTime>
#include <QStringList>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// The binary form: the list read in place (BinaryList) and the linear writer (BinaryWriter).

namespace tallyfox::plist {

// ---------------------------------------------------------------------------------------------
// Binary property lists ("bplist00"): header, objects, offset table, 32-byte trailer.

BinaryList::BinaryList(const QByteArray& data, const Limits& limits)
    : m_data(reinterpret_cast<const uchar*>(data.constData())), m_size(quint64(data.size()))
{
    // The smallest list is 41 bytes: 8 of header, one object byte and 32 of trailer. The size is
    // tested before memcmp and before the trailer is located, so neither reaches outside the data.
    if (data.size() > limits.maxBytes || m_size < 8 + 1 + 32 || std::memcmp(m_data, "bplist00", 8) != 0)
        return;
    const uchar* trailer = m_data + m_size - 32;
    m_offsetSize = trailer[6];
    m_refSize = trailer[7];
    m_count = qFromBigEndian<quint64>(trailer + 8);
    m_top = qFromBigEndian<quint64>(trailer + 16);
    m_tableOffset = qFromBigEndian<quint64>(trailer + 24);
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
        return;
    // The top object is an index, so it must lie below the count.
    if (m_count < 1 || m_count > quint64(limits.maxObjects) || m_top >= m_count)
        return;
    const quint64 tableLimit = m_size - 32;
    // The table must start after the header and at least one object byte. Dividing the room left
    // avoids a product of count and width that could wrap. With 100 bytes of data the limit is 68;
    // a table at 60 with two-byte offsets has room for 4 objects.
    if (m_tableOffset < 9 || m_tableOffset > tableLimit ||
        m_count > (tableLimit - m_tableOffset) / m_offsetSize)
        return;
    m_valid = true;
}

// Reads a count from the marker's low nibble, or from the integer object that follows when the
// nibble is 0xF. The bytes 5F 10 14 give a count of 20 with the contents starting at pos + 3. The
// contents themselves are not checked against the bounds here; object() does that with the count
// and start it gets back.
bool BinaryList::readCount(quint64 pos, quint64& count, quint64& start) const
{
    const quint8 info = m_data[pos] & 0x0F;
    if (info != 0x0F) {
        count = info;
        start = pos + 1;
        return true;
    }
    if (!fits(pos + 1, 1) || (m_data[pos + 1] & 0xF0) != 0x10)
        return false;
    // The nibble allows a shift of at most 15, so the int cannot overflow; widths above 8 are
    // refused because the count has 64 bits.
    const int width = 1 << (m_data[pos + 1] & 0x0F);
    if (width > 8 || !fits(pos + 2, quint64(width)))
        return false;
    count = uintAt(pos + 2, width);
    start = pos + 2 + quint64(width);
    return true;
}

// Decodes only an object's marker and extent, not its contents. The meaning of count depends on
// the kind: the value itself for a boolean, the width in bytes for numbers, dates and UIDs, the
// length in bytes for data and ASCII, code units for UTF-16, members for an array and pairs for a
// dictionary.
std::optional<BinaryList::Object> BinaryList::object(quint64 ref) const
{
    const std::optional<quint64> at = position(ref);
    if (!at)
        return std::nullopt;
    const quint64 pos = *at;
    const quint8 marker = m_data[pos];
    const quint8 info = marker & 0x0F;
    Object object;
    object.start = pos + 1;
    switch (marker >> 4) {
    case 0x0:
        if (marker != 0x08 && marker != 0x09)
            return std::nullopt; // null and fill have no record kind
        object.kind = Kind::Boolean;
        object.count = marker == 0x09 ? 1 : 0;
        return object;
    case 0x1:
        // The nibble is the base-2 logarithm of the width, so 4 means sixteen bytes, the widest
        // form scalar() can read.
        if (info > 4 || !fits(pos + 1, quint64(1) << info))
            return std::nullopt;
        object.kind = Kind::Integer;
        object.count = quint64(1) << info;
        return object;
    case 0x2:
        if ((info != 2 && info != 3) || !fits(pos + 1, quint64(1) << info))
            return std::nullopt;
        object.kind = Kind::Real;
        object.count = quint64(1) << info;
        return object;
    case 0x3:
        if (marker != 0x33 || !fits(pos + 1, 8))
            return std::nullopt;
        object.kind = Kind::Date;
        object.count = 8;
        return object;
    case 0x4:
    case 0x5:
        if (!readCount(pos, object.count, object.start) || !fits(object.start, object.count))
            return std::nullopt;
        object.kind = marker >> 4 == 0x4 ? Kind::Data : Kind::Ascii;
        return object;
    case 0x6:
        // The count is held to half the table offset before it is doubled. Without that, a count
        // of 2^63 would double to 0 and the bounds check would see an empty string.
        if (!readCount(pos, object.count, object.start) || object.count > m_tableOffset / 2 ||
            !fits(object.start, object.count * 2))
            return std::nullopt;
        object.kind = Kind::Utf16;
        return object;
    case 0x8:
        // Unlike integers, a UID stores its width less one: 0x80 has one byte and 0x82 has three.
        if (info + 1 > 8 || !fits(pos + 1, quint64(info) + 1))
            return std::nullopt;
        object.kind = Kind::Uid;
        object.count = quint64(info) + 1;
        return object;
    case 0xA:
        // As with UTF-16, the division comes first so that the product passed to fits() cannot
        // wrap.
        if (!readCount(pos, object.count, object.start) || object.count > m_tableOffset / m_refSize ||
            !fits(object.start, object.count * m_refSize))
            return std::nullopt;
        object.kind = Kind::Array;
        return object;
    case 0xD:
        // Each pair takes two references, so the bound is divided by twice the reference size.
        if (!readCount(pos, object.count, object.start) ||
            object.count > m_tableOffset / (2 * quint64(m_refSize)) ||
            !fits(object.start, object.count * 2 * m_refSize))
            return std::nullopt;
        object.kind = Kind::Dictionary;
        return object;
    default:
        return std::nullopt; // sets and unknown markers
    }
}

// Turns a record from object() into a value. It repeats none of the bounds checks, so the record
// must come from object() on the same list. Containers give nullopt, as do dates and wide integers
// that cannot be represented.
std::optional<QVariant> BinaryList::scalar(const Object& object) const
{
    switch (object.kind) {
    case Kind::Boolean:
        return QVariant(object.count != 0);
    case Kind::Integer: {
        const int width = int(object.count);
        if (width <= 4) // one, two and four bytes are unsigned
            return QVariant(qint64(uintAt(object.start, width)));
        // Eight bytes are two's complement, so this is the narrowest form that can hold a negative
        // number.
        if (width == 8)
            return QVariant(qint64(uintAt(object.start, 8)));
        // Sixteen bytes: accepted while the value fits in 64 signed bits.
        const quint64 high = uintAt(object.start, 8);
        const auto low = qint64(uintAt(object.start + 8, 8));
        // The upper half must be nothing but the sign of the lower. For -1 both halves are all
        // ones and pass; 2^63 has a zero upper half above a negative lower one and is refused.
        if (high != (low < 0 ? ~quint64(0) : 0))
            return std::nullopt;
        return QVariant(low);
    }
    case Kind::Real: {
        if (object.count == 4) {
            const auto bits = quint32(uintAt(object.start, 4));
            float f = 0;
            // The bits are copied rather than cast, since a cast would convert the integer's value
            // instead of reinterpreting it.
            std::memcpy(&f, &bits, sizeof f);
            return QVariant(double(f));
        }
        const quint64 bits = uintAt(object.start, 8);
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return QVariant(d);
    }
    case Kind::Date: {
        const quint64 bits = uintAt(object.start, 8);
        double seconds = 0;
        std::memcpy(&seconds, &bits, sizeof seconds);
        const auto date = dateFromReferenceSeconds(seconds);
        return date ? std::optional<QVariant>(QVariant(*date)) : std::nullopt;
    }
    case Kind::Data:
        return QVariant(
            QByteArray(reinterpret_cast<const char*>(m_data + object.start), qsizetype(object.count)));
    case Kind::Ascii:
        return QVariant(QString::fromLatin1(reinterpret_cast<const char*>(m_data + object.start),
                                            qsizetype(object.count)));
    case Kind::Utf16: {
        // The string starts uninitialized because the loop below fills each unit. Surrogates are
        // copied as they stand, so a pair counts as two.
        QString text(qsizetype(object.count), Qt::Uninitialized);
        QChar* out = text.data();
        for (quint64 i = 0; i < object.count; ++i)
            out[i] = QChar(char16_t(uintAt(object.start + 2 * i, 2)));
        return QVariant(text);
    }
    case Kind::Uid:
        // A type of its own keeps UIDs apart from plain integers, and writeValue() recognizes it
        // when writing the value back.
        return QVariant::fromValue(Uid{uintAt(object.start, int(object.count))});
    case Kind::Array:
    case Kind::Dictionary:
        break;
    }
    return std::nullopt;
}

// Compares in place without building a QString. The length test comes first and also keeps memcmp
// and the loop within the object; kinds other than text fall through to false.
bool BinaryList::textEquals(const Object& object, QLatin1StringView text) const
{
    if (quint64(text.size()) != object.count)
        return false;
    if (object.kind == Kind::Ascii)
        return std::memcmp(m_data + object.start, text.data(), size_t(text.size())) == 0;
    if (object.kind == Kind::Utf16) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // The cast to quint8 matters for characters above 0x7F: a signed char would be
            // sign-extended and never equal the 16-bit unit.
            if (uintAt(object.start + 2 * quint64(i), 2) != quint8(text.at(i).toLatin1()))
                return false;
        }
        return true;
    }
    return false;
}

bool BinaryList::textEquals(const Object& object, QStringView text) const
{
    if ((object.kind != Kind::Ascii && object.kind != Kind::Utf16) || quint64(text.size()) != object.count)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An ASCII object's bytes read as Latin-1, as scalar() reads them.
        const quint64 unit = object.kind == Kind::Ascii ? m_data[object.start + quint64(i)]
                                                        : uintAt(object.start + 2 * quint64(i), 2);
        if (unit != text.at(i).unicode())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Our binary writer.

namespace {

// Only powers of two are returned, because an integer's marker stores the logarithm of its width:
// 255 takes one byte, 256 two and 70000 four.
int widthFor(quint64 value)
{
    if (value <= 0xFF)
        return 1;
    if (value <= 0xFFFF)
        return 2;
    if (value <= 0xFFFFFFFFull)
        return 4;
    return 8;
}

// The fewest bytes that hold a value, for references and offsets (every reader takes 1 to 8).
int bytesFor(quint64 value)
{
    int width = 1;
    // The width test comes first so that the shift stays below 64 bits. Zero still takes one byte,
    // and 70000 takes three, where widthFor() gives four.
    while (width < 8 && (value >> (8 * width)) != 0)
        ++width;
    return width;
}

int log2Width(int width)
{
    return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
}

void appendBigEndian(std::vector<char>& out, quint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// A marker with its count: in the low nibble, or 0xF and an integer object after it.
void appendMarker(std::vector<char>& out, quint8 type, quint64 count)
{
    // A count of 15 already needs the long form, since 0xF in the nibble announces it: fifteen
    // ASCII characters begin 5F 10 0F.
    if (count < 15) {
        out.push_back(char((type << 4) | quint8(count)));
        return;
    }
    out.push_back(char((type << 4) | 0x0F));
    const int width = widthFor(count);
    out.push_back(char(0x10 | log2Width(width)));
    appendBigEndian(out, count, width);
}

// Adds a value and everything below it, children first, and returns the Ref of its object. On
// nullopt the objects already added stay in the writer, so the caller should drop the writer, as
// toBinary() does.
std::optional<BinaryWriter::Ref> writeValue(BinaryWriter& writer, const QVariant& value, int depth)
{
    if (depth > Limits{}.maxDepth)
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QString:
        return writer.string(value.toString());
    case QMetaType::LongLong:
        return writer.integer(value.toLongLong());
    case QMetaType::Double:
        return writer.real(value.toDouble());
    case QMetaType::Bool:
        return writer.boolean(value.toBool());
    case QMetaType::QByteArray:
        return writer.data(value.toByteArray());
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        if (!moment.isValid())
            return std::nullopt;
        return writer.date(referenceSeconds(moment));
    }
    case QMetaType::QVariantList: {
        // The members' Refs are gathered here first. A nested container appends its own run to the
        // writer's reference table while it is written, and each container needs its run unbroken.
        std::vector<BinaryWriter::Ref> members;
        for (const QVariant& item : *static_cast<const QVariantList*>(value.constData())) {
            const auto ref = writeValue(writer, item, depth + 1);
            if (!ref)
                return std::nullopt;
            members.push_back(*ref);
        }
        return writer.array(members.data(), qsizetype(members.size()));
    }
    case QMetaType::QVariantMap: {
        std::vector<BinaryWriter::Ref> keys;
        std::vector<BinaryWriter::Ref> values;
        const QVariantMap& map = *static_cast<const QVariantMap*>(value.constData());
        // The map iterates in key order, so the pairs are written sorted by key.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            keys.push_back(writer.string(it.key()));
            const auto ref = writeValue(writer, it.value(), depth + 1);
            if (!ref)
                return std::nullopt;
            values.push_back(*ref);
        }
        return writer.dictionary(keys.data(), values.data(), qsizetype(keys.size()));
    }
    default:
        if (value.metaType() == QMetaType::fromType<Uid>())
            return writer.uid(value.value<Uid>().value);
        // A type without a case above is replaced by its normalized form, which gets only the
        // depth that is left. The result is written at the same depth because it stands in for the
        // value instead of nesting in it.
        if (const auto plain = normalized(value, Limits{}.maxDepth - depth))
            return writeValue(writer, *plain, depth);
        return std::nullopt;
    }
}

// A seeded multiply-and-mix hash over the UTF-16 units, four at a time.
quint64 textHash(const QString& text, quint64 seed)
{
    const auto* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    // Mixing in the length makes texts that differ only in trailing zero units start from
    // different states.
    quint64 h = seed ^ (quint64(n) * 0x9E3779B97F4A7C15ull);
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 block = 0;
        std::memcpy(&block, units + i, 8);
        h = (h ^ block) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    for (; i < n; ++i)
        h = (h ^ units[i]) * 0xC4CEB9FE1A85EC53ull;
    // The final mixing spreads the input over the whole word, as stringObject() takes the slot
    // from the low bits and the tag from the high 32.
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h;
}

// The sizes of the last list this thread finished. A store is written again and again at much
// the same size; starting with room for it spares the tables their regrowth (copies, freed
// blocks, fresh pages), which costs as much as the writing itself for a large store.
struct SizeHint {
    size_t objects = 0;
    size_t refs = 0;
    // Counts bytes in the scalar table, not scalar objects.
    size_t scalars = 0;
    size_t texts = 0;
};
// One per thread, so writers on different threads need no lock.
thread_local SizeHint lastSizes;

} // namespace

// The tables wait for prepare(), so the fresh writer that finish() assigns over this one reserves
// nothing.
BinaryWriter::BinaryWriter() = default;

void BinaryWriter::prepare()
{
    m_prepared = true;
    const SizeHint hint = lastSizes;
    m_objects.reserve(hint.objects);
    m_refs.reserve(hint.refs);
    m_scalars.reserve(hint.scalars);
    m_texts.reserve(hint.texts);
    m_textHashes.reserve(hint.texts);
    m_textRefs.reserve(hint.texts);
    // The slot count must stay a power of two, since the probe masks the hash with the size less
    // one. A hint of 600 texts asks for 1202 slots and gets 2048.
    size_t slots = 1024;
    while (slots < 2 * hint.texts + 2)
        slots *= 2;
    m_textSlots.assign(slots, {});
    m_recentStrings.assign(kRecentStrings, {});
    // The seed moves texts between slots but does not alter the output, because objects are
    // numbered in the order they are added.
    m_hashSeed = QRandomGenerator::global()->generate64();
}

// Opens a scalar object. The caller appends marker and contents to m_scalars and calls endScalar()
// before any other object is begun, since the length is measured from the end of the table.
// Running out of 32-bit room only sets m_failed, which makes finish() return an empty array.
BinaryWriter::Ref BinaryWriter::beginScalar()
{
    if (!m_prepared)
        prepare();
    if (quint64(m_scalars.size()) > 0xFFFFFFFFu || m_objects.size() >= kNoRef)
        m_failed = true;
    m_objects.push_back({quint32(m_scalars.size()), Scalar});
    return Ref(m_objects.size() - 1);
}

BinaryWriter::Ref BinaryWriter::endScalar(Ref ref)
{
    Object& object = m_objects[ref];
    const quint64 length = quint64(m_scalars.size()) - object.start;
    if (length > kLengthMask)
        m_failed = true;
    // This overwrites the kind bits with zeros, so Scalar has to be the kind whose bits are all
    // zero.
    object.lengthAndKind = quint32(length & kLengthMask);
    return ref;
}

// Records a container whose references start at the current end of m_refs; the caller must append
// them straight away. For a dictionary the count is in pairs, half the references that follow.
BinaryWriter::Ref BinaryWriter::container(Kind kind, quint64 count)
{
    if (!m_prepared)
        prepare();
    if (count > kLengthMask || m_refs.size() > 0xFFFFFFFFu || m_objects.size() >= kNoRef)
        m_failed = true;
    m_objects.push_back({quint32(m_refs.size()), quint32(count & kLengthMask) | kind});
    return Ref(m_objects.size() - 1);
}

BinaryWriter::Ref BinaryWriter::string(const QString& text)
{
    if (!m_prepared)
        prepare();
    // A small cache keyed by buffer address, which spares hashing a QString that shares its data
    // with one written before.
    RecentString& recent = m_recentStrings[(quintptr(text.constData()) >> 4) % kRecentStrings];
    if (recent.data == text.constData() && recent.size == text.size() && recent.data)
        return recent.ref;
    const auto [ref, kept] = stringObject(text);
    // An entry is made only when the copy kept in m_texts shares this buffer. That copy keeps the
    // buffer alive and unchanged, so the address cannot later belong to another text.
    if (m_texts[kept].constData() == text.constData())
        recent = {text.constData(), text.size(), ref};
    return ref;
}

// Finds a text or adds it, returning its Ref and its index in m_texts. Slots are probed linearly
// and store the index plus one, so that 0 can mean empty. The tag rules out nearly all other texts
// before the full comparison.
std::pair<BinaryWriter::Ref, size_t> BinaryWriter::stringObject(const QString& text)
{
    const quint64 hash = textHash(text, m_hashSeed);
    const auto tag = quint32(hash >> 32);
    size_t mask = m_textSlots.size() - 1;
    size_t slot = size_t(hash) & mask;
    for (; m_textSlots[slot].index != 0; slot = (slot + 1) & mask) {
        if (m_textSlots[slot].tag != tag)
            continue;
        const quint32 i = m_textSlots[slot].index - 1;
        if (m_texts[i] == text)
            return {m_textRefs[i], i};
    }
    const qsizetype length = text.size();
    const ushort* units = text.utf16();
    bool ascii = true;
    for (qsizetype i = 0; i < length && ascii; ++i)
        ascii = units[i] < 0x80;
    const Ref ref = beginScalar();
    if (ascii) {
        appendMarker(m_scalars, 0x5, quint64(length));
        const size_t at = m_scalars.size();
        m_scalars.resize(at + size_t(length));
        char* out = m_scalars.data() + at;
        for (qsizetype i = 0; i < length; ++i)
            out[i] = char(units[i]);
    } else {
        // The length is in code units, not bytes: "é" becomes 61 00 E9.
        appendMarker(m_scalars, 0x6, quint64(length));
        const size_t at = m_scalars.size();
        m_scalars.resize(at + 2 * size_t(length));
        char* out = m_scalars.data() + at;
        for (qsizetype i = 0; i < length; ++i) {
            out[2 * i] = char(units[i] >> 8);
            out[2 * i + 1] = char(units[i] & 0xFF);
        }
    }
    endScalar(ref);
    const size_t kept = m_texts.size();
    // The probe ended on this empty slot and nothing has touched the table since, so the text can
    // go in without a second search.
    m_textSlots[slot] = {quint32(kept + 1), tag};
    m_texts.push_back(text);
    m_textHashes.push_back(hash);
    m_textRefs.push_back(ref);
    if (2 * m_texts.size() > m_textSlots.size()) {
        // Half full: double the table and place every text again.
        m_textSlots.assign(2 * m_textSlots.size(), {});
        mask = m_textSlots.size() - 1;
        // The stored hashes spare reading the texts again, and as the texts are distinct, the
        // first empty slot will do. Keeping half the slots empty also guarantees that each probe
        // ends.
        for (size_t i = 0; i < m_textHashes.size(); ++i) {
            size_t at = size_t(m_textHashes[i]) & mask;
            while (m_textSlots[at].index != 0)
                at = (at + 1) & mask;
            m_textSlots[at] = {quint32(i + 1), quint32(m_textHashes[i] >> 32)};
        }
    }
    return {ref, kept};
}

// Equal values share one object. 300 is written as 11 01 2C; -1 needs eight bytes, since a single
// FF would read back as 255.
BinaryWriter::Ref BinaryWriter::integer(qint64 value)
{
    const auto found = m_integers.constFind(value);
    if (found != m_integers.cend())
        return *found;
    // Non-negative integers in the fewest bytes (one, two and four are read unsigned), negative
    // ones in eight.
    const int width = value < 0 ? 8 : widthFor(quint64(value));
    const Ref ref = beginScalar();
    m_scalars.push_back(char(0x10 | log2Width(width)));
    appendBigEndian(m_scalars, quint64(value), width);
    m_integers.insert(value, endScalar(ref));
    return ref;
}

BinaryWriter::Ref BinaryWriter::real(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Looked up by bits, not by value, so 0.0 and -0.0 stay separate and a NaN can match itself.
    const auto found = m_reals.constFind(bits);
    if (found != m_reals.cend())
        return *found;
    const Ref ref = beginScalar();
    m_scalars.push_back(char(0x23));
    appendBigEndian(m_scalars, bits, 8);
    m_reals.insert(bits, endScalar(ref));
    return ref;
}

BinaryWriter::Ref BinaryWriter::boolean(bool value)
{
    const int i = value ? 1 : 0;
    if (!m_hasBoolean[i]) {
        const Ref ref = beginScalar();
        m_scalars.push_back(char(value ? 0x09 : 0x08));
        m_booleans[i] = endScalar(ref);
        m_hasBoolean[i] = true;
    }
    return m_booleans[i];
}

// Data is written anew on each call, without a search for an equal object; date() does the same.
BinaryWriter::Ref BinaryWriter::data(const QByteArray& bytes)
{
    const Ref ref = beginScalar();
    appendMarker(m_scalars, 0x4, quint64(bytes.size()));
    m_scalars.insert(m_scalars.end(), bytes.cbegin(), bytes.cend());
    return endScalar(ref);
}

BinaryWriter::Ref BinaryWriter::date(double seconds)
{
    quint64 bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    const Ref ref = beginScalar();
    m_scalars.push_back(char(0x33));
    appendBigEndian(m_scalars, bits, 8);
    return endScalar(ref);
}

BinaryWriter::Ref BinaryWriter::uid(quint64 value)
{
    // Archive UIDs are dense from 0: a table finds them without hashing.
    constexpr quint64 kDense = quint64(1) << 24;
    // kNoRef marks numbers in the table that have no object yet.
    if (value < kDense && value < m_denseUids.size() && m_denseUids[value] != kNoRef)
        return m_denseUids[value];
    if (value >= kDense) {
        const auto found = m_uids.constFind(value);
        if (found != m_uids.cend())
            return *found;
    }
    const int width = widthFor(value);
    const Ref ref = beginScalar();
    m_scalars.push_back(char(0x80 | (width - 1)));
    appendBigEndian(m_scalars, value, width);
    endScalar(ref);
    if (value < kDense) {
        // Grows to at least double, so rising UIDs do not cause a resize each time: with 10
        // entries, UID 10 makes it 20 and UID 100 makes it 101.
        if (value >= m_denseUids.size())
            m_denseUids.resize(std::max<size_t>(size_t(value) + 1, m_denseUids.size() * 2), kNoRef);
        m_denseUids[value] = ref;
    } else {
        m_uids.insert(value, ref);
    }
    return ref;
}

BinaryWriter::Ref BinaryWriter::array(const Ref* members, qsizetype count)
{
    const Ref ref = container(ArrayKind, quint64(count));
    m_refs.insert(m_refs.end(), members, members + count);
    return ref;
}

BinaryWriter::Ref BinaryWriter::uidArray(const quint64* uids, qsizetype count)
{
    // The UID objects first, then the array that refers to them.
    const size_t at = m_refs.size();
    // The run of references is set aside first and filled by index. This works because uid() adds
    // only scalars and never touches m_refs.
    m_refs.resize(at + size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        m_refs[at + size_t(i)] = uid(uids[i]);
    m_objects.push_back({quint32(at), quint32(quint64(count) & kLengthMask) | ArrayKind});
    if (quint64(count) > kLengthMask || at > 0xFFFFFFFFu || m_objects.size() >= kNoRef)
        m_failed = true;
    return Ref(m_objects.size() - 1);
}

// All the keys' references come first, then all the values', in matching order, which is how the
// format stores a dictionary.
BinaryWriter::Ref BinaryWriter::dictionary(const Ref* keys, const Ref* values, qsizetype count)
{
    const Ref ref = container(DictionaryKind, quint64(count));
    m_refs.insert(m_refs.end(), keys, keys + count);
    m_refs.insert(m_refs.end(), values, values + count);
    return ref;
}

namespace {

// Writes through a raw pointer and returns the position after the last byte; the caller must have
// made room.
char* putBigEndian(char* out, quint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        *out++ = char((value >> (8 * i)) & 0xFF);
    return out;
}

char* putMarker(char* out, quint8 type, quint64 count)
{
    if (count < 15) {
        *out++ = char((type << 4) | quint8(count));
        return out;
    }
    *out++ = char((type << 4) | 0x0F);
    const int width = widthFor(count);
    *out++ = char(0x10 | log2Width(width));
    return putBigEndian(out, count, width);
}

} // namespace

QByteArray BinaryWriter::finish(Ref top)
{
    // Noted before the writer is reset, which empties the tables, and noted for failed lists too.
    lastSizes = {m_objects.size(), m_refs.size(), m_scalars.size(), m_texts.size()};
    const quint64 count = m_objects.size();
    if (m_failed || top >= count) {
        *this = BinaryWriter();
        return {};
    }
    // The largest reference is count - 1, so 256 objects still fit one-byte references.
    const int refSize = bytesFor(count - 1);
    // Objects first (a container's marker and count take at most 10 bytes), then the offsets;
    // the offset width is fixed from that bound before anything is written.
    const quint64 objectBytes =
        8 + quint64(m_scalars.size()) + quint64(m_refs.size()) * quint64(refSize) + count * 10;
    // Offsets are later kept in the objects' 32-bit start fields, so a larger list is refused.
    if (objectBytes > 0xFFFFFFFFu) {
        *this = BinaryWriter();
        return {};
    }
    const int offsetSize = bytesFor(objectBytes);
    // Sized from the upper bound and cut at the end. An array of "a" and "b" has 3 objects, 4
    // scalar bytes and 2 references: the bound is 8 + 4 + 2 + 30 = 44 and the buffer 79 bytes, of
    // which 50 are used.
    QByteArray out(qsizetype(objectBytes + count * quint64(offsetSize) + 32), Qt::Uninitialized);
    char* const begin = out.data();
    std::memcpy(begin, "bplist00", 8);
    char* p = begin + 8;
    const Ref* refs = m_refs.data();
    const char* scalars = m_scalars.data();
    for (Object& object : m_objects) {
        const quint32 length = object.lengthAndKind & kLengthMask;
        const quint32 kind = object.lengthAndKind & ~kLengthMask;
        const quint32 start = object.start;
        object.start = quint32(p - begin); // its offset, for the table below
        // A scalar's bytes already include its marker, so they are copied whole.
        if (kind == Scalar) {
            std::memcpy(p, scalars + start, length);
            p += length;
            continue;
        }
        p = putMarker(p, kind == DictionaryKind ? 0xD : 0xA, length);
        const quint64 n = kind == DictionaryKind ? 2 * quint64(length) : length;
        const Ref* member = refs + start;
        switch (refSize) {
        case 1:
            for (quint64 i = 0; i < n; ++i)
                *p++ = char(member[i]);
            break;
        case 2:
            for (quint64 i = 0; i < n; ++i) {
                *p++ = char(member[i] >> 8);
                *p++ = char(member[i]);
            }
            break;
        case 3:
            for (quint64 i = 0; i < n; ++i) {
                *p++ = char(member[i] >> 16);
                *p++ = char(member[i] >> 8);
                *p++ = char(member[i]);
            }
            break;
        default: // four bytes: a Ref has 32 bits
            for (quint64 i = 0; i < n; ++i) {
                qToBigEndian<quint32>(member[i], p);
                p += 4;
            }
        }
    }
    const auto tableOffset = quint64(p - begin);
    // The start fields now hold file offsets, and writing them in table order makes entry i belong
    // to Ref i.
    for (const Object& object : m_objects)
        p = putBigEndian(p, object.start, offsetSize);
    // Six unused bytes open the trailer, then come the two widths and three 64-bit numbers, in the
    // places the BinaryList constructor reads them from.
    std::memset(p, 0, 6);
    p += 6;
    *p++ = char(offsetSize);
    *p++ = char(refSize);
    p = putBigEndian(p, count, 8);
    p = putBigEndian(p, top, 8);
    p = putBigEndian(p, tableOffset, 8);
    out.truncate(qsizetype(p - begin));
    *this = BinaryWriter();
    return out;
}

// An empty array means failure; a written list has at least its header and trailer.
QByteArray toBinary(const QVariant& value)
{
    BinaryWriter writer;
    const auto top = writeValue(writer, value, 0);
    if (!top)
        return {};
    return writer.finish(*top);
}

} // namespace tallyfox::plist
