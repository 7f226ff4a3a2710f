#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QtEndian>

#include <optional>
#include <vector>

namespace tallyfox::plist {

// Property lists in and out of the record kinds: QString, qint64, double, bool, QDateTime,
// QByteArray, QVariantList and QVariantMap, plus `Uid` for keyed-archive references.
//
// Reading takes bytes from outside (the store file, continuation files, exported formats), so
// the readers here are our own and bounded: every offset, count and type is checked, objects
// shared inside a binary list are decoded once and shared (never copied out), the expanded
// object count, the nesting depth and the size are limited. Bytes that break any rule give
// nothing, never a crash or a hang. Writing goes through libplist, which only ever sees our own
// values.

// Bounds for reading property lists from outside: data that exceeds them is refused.
struct Limits {
    qsizetype maxBytes = 64 * 1024 * 1024;
    // Containers inside containers, the outermost one at depth 0.
    int maxDepth = 256;
    // Every value counts, and a value that is referenced from several places counts every time,
    // so a small file cannot stand for a huge tree.
    qsizetype maxObjects = 4 * 1024 * 1024;
};

// A keyed-archive object reference (an index into the archive's object table).
struct Uid {
    quint64 value = 0;
    bool operator==(const Uid&) const = default;
};

// Reads a binary ("bplist00") or XML property list. In XML, a dictionary holding only the key
// "CF$UID" with an integer is a `Uid`, as the archivers write it. Nothing when the data is not
// a property list, holds a kind outside the record kinds (null, sets, integers beyond 64 bits)
// or breaks a limit.
std::optional<QVariant> parse(const QByteArray& data, const Limits& limits = {});

// The value under `key` in a property list whose root is a dictionary, as `parse` would give
// it, for lists read at every start of which a run needs a few entries (the information list).
// In a binary list that entry alone is decoded, with the checks and limits of `parse`, and the
// others are never looked at; an XML list is parsed whole. Nothing when the data is no such
// list, the key is absent, or its value breaks a rule.
std::optional<QVariant> parseEntry(const QByteArray& data, QStringView key, const Limits& limits = {});

// The value in the record kinds: integers of every width become qint64, float becomes double,
// QStringList becomes a QVariantList of strings, QDate becomes a QDateTime at local midnight;
// lists and maps are converted throughout. Nothing when a value (or a nested one) is of a kind a
// property list cannot hold, or nests deeper than `maxDepth`.
std::optional<QVariant> normalized(const QVariant& value, int maxDepth = Limits{}.maxDepth);

// True when both values are equal and of the same kind all the way down: a boolean is never
// equal to an integer here (QVariant's own == says true == 1), reals compare by value with NaN
// equal to NaN, dates by the moment they name.
bool identical(const QVariant& a, const QVariant& b);

// True for the record kinds themselves (what `normalized` answers), Uid excluded.
bool isRecordKind(const QVariant& value);
// True for the record kinds that are no container: text, integer, real, boolean, data, date.
bool isRecordScalar(const QVariant& value);
// True when the value and everything in it, to `maxDepth` levels, is already of the record
// kinds, every date valid: what `normalized` keeps as it is.
bool inRecordKinds(const QVariant& value, int maxDepth = Limits{}.maxDepth);

// Dates as property lists and keyed archives count them: seconds since 2001-01-01 00:00:00 UTC.
// Nothing for a count that is no number or lies further than any date anyone keeps (about
// 31,700 years) from 2001; the date comes back in local time, to the millisecond.
std::optional<QDateTime> dateFromReferenceSeconds(double seconds);
double referenceSeconds(const QDateTime& moment);

// Writes a value (of the record kinds, or one that `normalized` turns into them; `Uid` values
// are written as references) as a binary property list with our own writer, or as an XML
// property list through libplist. Empty on failure: a kind a property list cannot hold, and for
// XML a date outside the range of libplist's date node (1932 to 2069); XML keeps whole seconds.
QByteArray toBinary(const QVariant& value);
QByteArray toXml(const QVariant& value);

// The bookkeeping of decoding a table of objects that refer to one another by index (a binary
// list's objects, a keyed archive's "$objects"): each object is decoded once and its value shared
// by all who refer to it; a reference cycle, nesting deeper than `Limits::maxDepth`, and a tree
// that expands past `Limits::maxObjects` values once every reference is followed are refused.
// The readers say how an object is decoded; the table keeps what has been decoded.
class ObjectTable {
public:
    ObjectTable(quint64 count, const Limits& limits)
        : m_limits(limits), m_state(size_t(count), Unvisited), m_values(size_t(count)),
          m_weights(size_t(count), 0)
    {}

    // Decodes object `index` at `depth` with `read` (which answers its value, or nothing), unless
    // it was decoded before. False when it cannot be decoded, or stands inside itself.
    template <class Read> bool decode(quint64 index, int depth, Read&& read)
    {
        if (m_state[index] == Done)
            return true;
        if (m_state[index] == InProgress || depth > m_limits.maxDepth)
            return false; // a reference cycle, or nesting too deep
        m_state[index] = InProgress;
        m_weights[index] = 1;
        std::optional<QVariant> value = read();
        if (!value)
            return false;
        m_values[index] = std::move(value);
        m_state[index] = Done;
        return true;
    }

    // Adds a decoded child's weight to its parent's, refusing once the total passes the limit.
    bool addWeight(quint64 parent, quint64 child)
    {
        m_weights[parent] += m_weights[child];
        return m_weights[parent] <= quint64(m_limits.maxObjects);
    }

    // The decoded value; an invalid one for an object not decoded.
    const QVariant& value(quint64 index) const
    {
        static const QVariant none;
        return m_values[index] ? *m_values[index] : none;
    }

private:
    enum State : quint8 { Unvisited, InProgress, Done };

    const Limits& m_limits;
    std::vector<State> m_state;
    // Empty until decoded: a reader that looks at a few objects of a large table (one entry of
    // a list) makes and frees no value for the others.
    std::vector<std::optional<QVariant>> m_values;
    // How many values each object stands for once every reference is followed.
    std::vector<quint64> m_weights;
};

// Random access to the objects of a binary property list, every offset, count and reference
// checked against the data; for readers that know what they look for (the keyed archive) and
// so need no tree of the whole list. Keeps a pointer to the bytes, which must outlive it.
class BinaryList {
public:
    enum class Kind { Boolean, Integer, Real, Date, Data, Ascii, Utf16, Uid, Array, Dictionary };
    // A located object. `count`: a boolean's value, the bytes of a number, data or UID, the
    // characters of a text, the members of an array or the keys of a dictionary; `start`: its
    // first byte or reference.
    struct Object {
        Kind kind = Kind::Boolean;
        quint64 count = 0;
        quint64 start = 0;
    };

    BinaryList(const QByteArray& data, const Limits& limits);

    // False when the header or trailer is broken or breaks the limits.
    bool isValid() const { return m_valid; }
    quint64 count() const { return m_count; }
    quint64 top() const { return m_top; }

    // Nothing for a reference outside the table, a broken object, or a kind outside the record
    // kinds (null, fill, sets, unknown markers).
    std::optional<Object> object(quint64 ref) const;
    // The i-th reference of an array, or of a dictionary its keys then its values.
    std::optional<quint64> member(const Object& container, quint64 i) const
    {
        const quint64 n = container.kind == Kind::Dictionary ? 2 * container.count : container.count;
        if ((container.kind != Kind::Array && container.kind != Kind::Dictionary) || i >= n)
            return std::nullopt;
        const quint64 ref = uintAt(container.start + i * quint64(m_refSize), m_refSize);
        if (ref >= m_count)
            return std::nullopt;
        return ref;
    }
    // The value of an object that is no container (a Uid for a UID); nothing for containers,
    // integers beyond 64 bits and dates beyond any calendar.
    std::optional<QVariant> scalar(const Object& object) const;
    // The value of a UID object, read straight from the bytes (archives refer by UID to every
    // member, so this is the reader's most frequent step); nothing for a reference outside the
    // table or any other object.
    std::optional<quint64> uid(quint64 ref) const
    {
        const std::optional<quint64> pos = position(ref);
        if (!pos || m_data[*pos] >> 4 != 0x8)
            return std::nullopt;
        const int width = (m_data[*pos] & 0x0F) + 1;
        if (width > 8 || !fits(*pos + 1, quint64(width)))
            return std::nullopt;
        return uintAt(*pos + 1, width);
    }
    // True when the object is a text equal to `text`, compared without making a string.
    bool textEquals(const Object& object, QLatin1StringView text) const;
    bool textEquals(const Object& object, QStringView text) const;

private:
    quint64 uintAt(quint64 pos, int width) const
    {
        // Every reference, offset and UID is read this way: the usual widths without a loop.
        const uchar* p = m_data + pos;
        switch (width) {
        case 1:
            return p[0];
        case 2:
            return quint64(p[0]) << 8 | p[1];
        case 3:
            return quint64(p[0]) << 16 | quint64(p[1]) << 8 | p[2];
        case 4:
            return qFromBigEndian<quint32>(p);
        case 8:
            return qFromBigEndian<quint64>(p);
        default: {
            quint64 v = 0;
            for (int i = 0; i < width; ++i)
                v = (v << 8) | p[i];
            return v;
        }
        }
    }
    // True when `length` bytes from `pos` lie inside the object area.
    bool fits(quint64 pos, quint64 length) const
    {
        return pos <= m_tableOffset && length <= m_tableOffset - pos;
    }
    bool readCount(quint64 pos, quint64& count, quint64& start) const;
    // Where object `ref` begins; nothing for a reference outside the table or an offset outside
    // the object area.
    std::optional<quint64> position(quint64 ref) const
    {
        if (!m_valid || ref >= m_count)
            return std::nullopt;
        const quint64 pos = uintAt(m_tableOffset + ref * quint64(m_offsetSize), m_offsetSize);
        if (pos < 8 || pos >= m_tableOffset)
            return std::nullopt;
        return pos;
    }

    const uchar* m_data;
    quint64 m_size;
    bool m_valid = false;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_top = 0;
    quint64 m_tableOffset = 0;
};

// Builds a binary property list object by object, for writers that know their structure (the
// keyed archive). Every call answers the new object's reference; equal strings, integers, reals,
// booleans and UIDs are written once and shared. Containers refer to objects added before them.
// Linear in the number of objects: libplist 2.2's own writer keeps its shared objects in a
// fixed-size hash table and slows down with the square of a large store.
class BinaryWriter {
public:
    using Ref = quint32;

    BinaryWriter();

    Ref string(const QString& text);
    Ref integer(qint64 value);
    Ref real(double value);
    Ref boolean(bool value);
    Ref data(const QByteArray& bytes);
    // A date as seconds since 2001-01-01 00:00:00 UTC.
    Ref date(double seconds);
    Ref uid(quint64 value);
    Ref array(const Ref* members, qsizetype count);
    // An array of UID objects, one for each value.
    Ref uidArray(const quint64* uids, qsizetype count);
    Ref dictionary(const Ref* keys, const Ref* values, qsizetype count);

    // The whole list with `top` as its root; empty when it grew past what one binary list holds
    // (4 GB of values, a billion members in one container). The writer is spent afterwards.
    QByteArray finish(Ref top);

    qsizetype objectCount() const { return qsizetype(m_objects.size()); }

private:
    enum Kind : quint32 { Scalar = 0, ArrayKind = 1u << 30, DictionaryKind = 2u << 30 };
    static constexpr quint32 kLengthMask = (1u << 30) - 1;
    struct Object {
        // Scalars: offset in m_scalars; containers: index in m_refs. While finishing: the
        // object's offset in the output.
        quint32 start;
        // The kind in the top two bits; scalars: bytes; containers: members (of a dictionary:
        // its keys).
        quint32 lengthAndKind;
    };
    static constexpr Ref kNoRef = ~Ref(0);
    // The same text object (the keys of every record, shared) is met again and again: a small
    // table finds it by where its characters live before the characters are hashed. It only
    // names texts held in m_texts, so no buffer it names can be freed and reused for other
    // characters while the writer lives.
    struct RecentString {
        const QChar* data = nullptr;
        qsizetype size = 0;
        Ref ref = 0;
    };
    static constexpr size_t kRecentStrings = 1024;

    // The reference of a text, and the index of the equal text kept in m_texts.
    std::pair<Ref, size_t> stringObject(const QString& text);
    void prepare();
    Ref beginScalar();
    Ref container(Kind kind, quint64 count);
    Ref endScalar(Ref ref);

    std::vector<Object> m_objects;
    std::vector<char> m_scalars;
    std::vector<Ref> m_refs;
    // Every distinct text written so far, for sharing equal ones: an open-addressing table of
    // indexes into m_texts (0 for a free slot) with the high half of each text's hash beside it,
    // so a probe rarely looks further; the hash is seeded, and cheaper than Qt's SipHash here.
    struct TextSlot {
        quint32 index = 0;
        quint32 tag = 0;
    };
    std::vector<TextSlot> m_textSlots;
    std::vector<QString> m_texts;
    std::vector<quint64> m_textHashes; // for placing the texts again when the table grows
    std::vector<Ref> m_textRefs;
    quint64 m_hashSeed = 0;
    std::vector<RecentString> m_recentStrings;
    QHash<qint64, Ref> m_integers;
    QHash<quint64, Ref> m_reals;
    QHash<quint64, Ref> m_uids;
    std::vector<Ref> m_denseUids;
    Ref m_booleans[2] = {0, 0};
    bool m_failed = false;
    bool m_prepared = false;
    bool m_hasBoolean[2] = {false, false};
};

} // namespace tallyfox::plist

Q_DECLARE_METATYPE(tallyfox::plist::Uid)
