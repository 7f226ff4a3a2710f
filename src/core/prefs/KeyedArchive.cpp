/*
 * Turns QVariant trees into keyed archives, binary property lists whose objects stand in one
 * "$objects" table and name each other by UID, and back. Decoding picks a source, BinarySource
 * over the raw bytes or TreeSource over a parsed tree, and the Decoder template walks it from the
 * root UID, collecting finished values in a plist::ObjectTable. Encoding goes the other way in one
 * pass: Encoder adds an object to m_objects only after the objects it refers to, so a UID is
 * simply an index there. A failure anywhere travels up as an empty optional or an empty byte
 * array, so a caller gets the whole value or nothing.
 */
#include "core/prefs/KeyedArchive.h"

#include "core/base/InputFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <utility>
#include <vector>

namespace tallyfox {

namespace {

const QString kArchiver = QStringLiteral("$archiver");
const QString kVersion = QStringLiteral("$version");
const QString kTop = QStringLiteral("$top");
const QString kObjects = QStringLiteral("$objects");
const QString kRoot = QStringLiteral("root");
const QString kNull = QStringLiteral("$null");
const QString kClass = QStringLiteral("$class");
const QString kClassName = QStringLiteral("$classname");
const QString kClasses = QStringLiteral("$classes");
const QString kKeys = QStringLiteral("NS.keys");
const QString kMembers = QStringLiteral("NS.objects");
const QString kTime = QStringLiteral("NS.time");
const QString kStringMember = QStringLiteral("NS.string");
const QString kDataMember = QStringLiteral("NS.data");
const QString kKeyedArchiver = QStringLiteral("NSKeyedArchiver");
constexpr qint64 kArchiveVersion = 100000;

using plist::Uid;

// ---------------------------------------------------------------------------------------------
// Decoding. One decoder over two sources: the objects of a binary archive read in place (the
// usual file, read without building a tree of the whole list first), and a parsed object table
// (the XML spelling).

using plist::BinaryList;

std::optional<quint64> uidOf(const QVariant& value)
{
    // value<Uid>() on a variant of another type would give a default-made Uid instead of failing,
    // so the type is compared first.
    if (value.metaType() != QMetaType::fromType<Uid>())
        return std::nullopt;
    return value.value<Uid>().value;
}

// What one entry of "$objects" holds.
template <class List> struct Entry {
    // A fresh Entry is Broken, so a source may return it early at any point and Decoder::read
    // refuses the object.
    enum What { Broken, Value, Instance } what = Broken;
    std::optional<QVariant> value; // a value standing as itself: text, number, boolean, data
    // An instance's fields; absent (or of the wrong kind) fields stay empty. Most instances are
    // maps and lists, without the last three.
    std::optional<quint64> classUid;
    // List is the source's own handle: a pointer into the parsed tree for TreeSource, a
    // BinaryList::Object for BinarySource.
    std::optional<List> keys;
    std::optional<List> members;
    // May hold an invalid QVariant instead of being empty, when BinarySource finds a container
    // behind the key; the type checks in Decoder::read refuse that too.
    std::optional<QVariant> string;
    std::optional<QVariant> data; // inline data, or the Uid of a data object
    std::optional<QVariant> time;
};

// Answers the decoder's questions from an "$objects" list that is already parsed. It keeps a
// reference and hands out pointers into the list, so the list must outlive both the source and the
// entries taken from it.
class TreeSource {
public:
    using List = const QVariantList*;

    explicit TreeSource(const QVariantList& objects) : m_objects(objects) {}

    quint64 size() const { return quint64(m_objects.size()); }

    Entry<List> entry(quint64 uid) const
    {
        Entry<List> entry;
        // at() does not check the range in release builds, so `uid` must be below size(); Decoder
        // tests this in decode and classOf before it asks.
        const QVariant& object = m_objects.at(qsizetype(uid));
        if (plist::isRecordScalar(object)) {
            entry.what = Entry<List>::Value;
            entry.value = object;
            return entry;
        }
        if (object.typeId() != QMetaType::QVariantMap)
            return entry; // a bare reference or list is no object
        // The type test above makes this cast valid. It reads the map inside the variant, so the
        // pointers from listField stay good as long as m_objects does.
        const QVariantMap& fields = *static_cast<const QVariantMap*>(object.constData());
        entry.what = Entry<List>::Instance;
        // A missing "$class" comes back as an invalid QVariant, which uidOf turns into nothing.
        entry.classUid = uidOf(fields.value(kClass));
        entry.keys = listField(fields, kKeys);
        entry.members = listField(fields, kMembers);
        entry.string = field(fields, kStringMember);
        entry.data = field(fields, kDataMember);
        entry.time = field(fields, kTime);
        return entry;
    }

    std::optional<QString> className(quint64 uid) const
    {
        const QVariant& object = m_objects.at(qsizetype(uid));
        if (object.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariant name = static_cast<const QVariantMap*>(object.constData())->value(kClassName);
        if (name.typeId() != QMetaType::QString)
            return std::nullopt;
        return name.toString();
    }

    static quint64 length(List list) { return quint64(list->size()); }
    static std::optional<quint64> uidAt(List list, quint64 i) { return uidOf(list->at(qsizetype(i))); }

private:
    // Tells an absent key (nothing) from a present one of whatever type; the type is judged later,
    // in Decoder::read.
    static std::optional<QVariant> field(const QVariantMap& fields, const QString& key)
    {
        const auto it = fields.constFind(key);
        if (it == fields.cend())
            return std::nullopt;
        return *it;
    }

    static std::optional<List> listField(const QVariantMap& fields, const QString& key)
    {
        const auto it = fields.constFind(key);
        if (it == fields.cend() || it->typeId() != QMetaType::QVariantList)
            return std::nullopt;
        return static_cast<const QVariantList*>(it->constData());
    }

    const QVariantList& m_objects;
};

// Answers the same questions straight from a binary list. Its two caches are indexed by the list's
// object references, not by archive UIDs, which is why they are sized by list.count(); they are
// mutable because the const lookups fill them.
class BinarySource {
public:
    using List = BinaryList::Object;

    BinarySource(const BinaryList& list, const BinaryList::Object& objects)
        : m_list(list), m_objects(objects), m_keyFields(size_t(list.count()), Unclassified),
          m_uids(size_t(list.count()), kUnread)
    {}

    quint64 size() const { return m_objects.count; }

    Entry<List> entry(quint64 uid) const
    {
        Entry<List> entry;
        // Two steps: the UID is a place in the "$objects" array, and what stands there is the
        // reference of the actual object in the list.
        const auto ref = m_list.member(m_objects, uid);
        const auto object = ref ? m_list.object(*ref) : std::nullopt;
        if (!object || object->kind == BinaryList::Kind::Array)
            return entry;
        if (object->kind != BinaryList::Kind::Dictionary) {
            auto value = m_list.scalar(*object);
            if (value && plist::isRecordScalar(*value)) {
                entry.what = Entry<List>::Value;
                entry.value = std::move(value);
            }
            return entry;
        }
        entry.what = Entry<List>::Instance;
        for (quint64 i = 0; i < object->count; ++i) {
            const auto keyRef = m_list.member(*object, i);
            // A binary dictionary holds all its key references first and then all its value
            // references: with a count of 3, the value for key 1 is member 3 + 1 = 4.
            const auto valueRef = m_list.member(*object, object->count + i);
            // The braces give a fresh, Broken entry, so fields filled in by earlier rounds are
            // dropped with it.
            if (!keyRef || !valueRef)
                return {};
            const Field which = field(*keyRef);
            if (which == None)
                continue;
            if (which == Class) {
                // Only a UID names the class; anything else leaves the field as it was.
                if (const auto classUid = m_list.uid(*valueRef))
                    entry.classUid = classUid;
                continue;
            }
            const auto value = m_list.object(*valueRef);
            if (!value)
                continue;
            switch (which) {
            case Keys:
                if (value->kind == BinaryList::Kind::Array)
                    entry.keys = *value;
                break;
            case Members:
                if (value->kind == BinaryList::Kind::Array)
                    entry.members = *value;
                break;
            case String:
                entry.string = scalarOf(*value);
                break;
            case Data:
                entry.data = scalarOf(*value);
                break;
            case Time:
                entry.time = scalarOf(*value);
                break;
            // ClassName ends up here: a class description read as an entry has no field to take
            // it, keeps no class UID, and is refused by the decoder.
            default:
                break;
            }
        }
        return entry;
    }

    std::optional<QString> className(quint64 uid) const
    {
        const auto ref = m_list.member(m_objects, uid);
        const auto object = ref ? m_list.object(*ref) : std::nullopt;
        if (!object || object->kind != BinaryList::Kind::Dictionary)
            return std::nullopt;
        for (quint64 i = 0; i < object->count; ++i) {
            const auto keyRef = m_list.member(*object, i);
            const auto valueRef = m_list.member(*object, object->count + i);
            if (!keyRef || !valueRef || field(*keyRef) != ClassName)
                continue;
            const QVariant name = scalarOfRef(*valueRef);
            // The first "$classname" decides; when it is not text, the remaining pairs are not
            // searched for another.
            if (name.typeId() != QMetaType::QString)
                return std::nullopt;
            return name.toString();
        }
        return std::nullopt;
    }

    static quint64 length(const List& list) { return list.count; }

    std::optional<quint64> uidAt(const List& list, quint64 i) const
    {
        const auto ref = m_list.member(list, i);
        if (!ref)
            return std::nullopt;
        // Equal UIDs are one object that many members refer to (every map's keys): read once.
        quint64& known = m_uids[*ref];
        // A reference that turns out to be no UID is remembered as kNoUid, so it is not looked up
        // a second time either.
        if (known == kUnread)
            known = m_list.uid(*ref).value_or(kNoUid);
        if (known == kNoUid)
            return std::nullopt;
        return known;
    }

private:
    // Unclassified is a key not looked at yet; None is one that was looked at and names no field
    // used here.
    enum Field : quint8 { Unclassified, None, Class, ClassName, Keys, Members, String, Data, Time };

    // Which field a key object names; the keys are shared objects, so each is looked at once.
    Field field(quint64 keyRef) const
    {
        quint8& known = m_keyFields[keyRef];
        if (known != Unclassified)
            return Field(known);
        // Set before the lookup, so a key that cannot be read or matches no name is also settled
        // after one look.
        known = None;
        const auto key = m_list.object(keyRef);
        if (!key)
            return None;
        static const std::pair<QLatin1StringView, Field> names[] = {
            {QLatin1StringView("$class"), Class},     {QLatin1StringView("$classname"), ClassName},
            {QLatin1StringView("NS.keys"), Keys},     {QLatin1StringView("NS.objects"), Members},
            {QLatin1StringView("NS.string"), String}, {QLatin1StringView("NS.data"), Data},
            {QLatin1StringView("NS.time"), Time},
        };
        for (const auto& [name, which] : names) {
            if (m_list.textEquals(*key, name)) {
                known = which;
                break;
            }
        }
        return Field(known);
    }

    // Containers come out as an invalid QVariant, which the callers' type tests refuse just like a
    // scalar of the wrong type.
    QVariant scalarOf(const BinaryList::Object& object) const
    {
        if (object.kind == BinaryList::Kind::Array || object.kind == BinaryList::Kind::Dictionary)
            return {};
        return m_list.scalar(object).value_or(QVariant());
    }

    QVariant scalarOfRef(quint64 ref) const
    {
        const auto object = m_list.object(ref);
        return object ? scalarOf(*object) : QVariant();
    }

    const BinaryList& m_list;
    // Held by value, unlike m_list, which must outlive the source.
    BinaryList::Object m_objects;
    mutable std::vector<quint8> m_keyFields;
    // The value of each UID object once read. The two marks stand for UIDs that name no object
    // of any table, which are refused all the same.
    static constexpr quint64 kUnread = ~quint64(0);
    static constexpr quint64 kNoUid = ~quint64(0) - 1;
    mutable std::vector<quint64> m_uids;
};

// Rebuilds a value by recursive descent. decode hands an object to m_table together with a call to
// read, read goes through child for every member, and child comes back to decode one level deeper.
// Parents then take the finished members from m_table by UID, which is how an object with many
// parents is shared.
template <class Source> class Decoder {
public:
    Decoder(const Source& source, const KeyedArchive::Limits& limits)
        : m_source(source), m_table(source.size(), limits)
    {}

    // Starts at depth 0. Objects that the root does not lead to are never decoded, so an unusable
    // one among them does not make this fail.
    std::optional<QVariant> root(quint64 uid)
    {
        if (!decode(uid, 0))
            return std::nullopt;
        return m_table.value(uid);
    }

private:
    enum class Kind : quint8 { Dictionary, Array, String, Data, Date, Unknown, Unclassified };
    using List = typename Source::List;

    // Mutable and immutable classes give the same kind, since both become the same Qt type; a name
    // not listed is Unknown, and read refuses its instances.
    static Kind kindOf(const QString& className)
    {
        if (className == u"NSDictionary" || className == u"NSMutableDictionary")
            return Kind::Dictionary;
        if (className == u"NSArray" || className == u"NSMutableArray")
            return Kind::Array;
        if (className == u"NSString" || className == u"NSMutableString")
            return Kind::String;
        if (className == u"NSData" || className == u"NSMutableData")
            return Kind::Data;
        if (className == u"NSDate")
            return Kind::Date;
        return Kind::Unknown;
    }

    Kind classOf(const std::optional<quint64>& uid)
    {
        // UID 0 is the null object and cannot describe a class. The upper bound protects both
        // m_classes and the source's own lookup.
        if (!uid || *uid == 0 || *uid >= m_source.size())
            return Kind::Unknown;
        if (m_classes.empty())
            m_classes.assign(size_t(m_source.size()), Kind::Unclassified);
        Kind& kind = m_classes[size_t(*uid)];
        // A description without a usable name is stored as Unknown, so each one is asked for its
        // name at most once.
        if (kind == Kind::Unclassified) {
            const auto name = m_source.className(*uid);
            kind = name ? kindOf(*name) : Kind::Unknown;
        }
        return kind;
    }

    // Decodes the object that `uid` names, once; the parent takes on its weight.
    bool child(quint64 parent, std::optional<quint64> uid, int depth)
    {
        // Stops at the first failure, so weight is added only for a member that was decoded. When
        // this returns true `uid` is known to hold a value, which lets the callers dereference it
        // without a test.
        return uid && decode(*uid, depth) && m_table.addWeight(parent, *uid);
    }

    bool decode(quint64 uid, int depth)
    {
        // The null object (UID 0) stands for no value, which no record holds.
        if (uid == 0 || uid >= m_source.size())
            return false;
        return m_table.decode(uid, depth, [&] { return read(uid, depth); });
    }

    // Builds one object's value from its Entry. A missing field, a wrong type or a member that
    // fails gives nothing, and as child passes that on, one bad member refuses every container
    // above it up to the root.
    std::optional<QVariant> read(quint64 uid, int depth)
    {
        Entry<List> entry = m_source.entry(uid);
        if (entry.what == Entry<List>::Value)
            return std::move(*entry.value);
        if (entry.what != Entry<List>::Instance)
            return std::nullopt;
        switch (classOf(entry.classUid)) {
        case Kind::Dictionary: {
            if (!entry.keys || !entry.members)
                return std::nullopt;
            const quint64 n = m_source.length(*entry.keys);
            // The two lists run in parallel, key i belonging to member i, so lists of unequal
            // length cannot be paired.
            if (n != m_source.length(*entry.members))
                return std::nullopt;
            QVariantMap map;
            for (quint64 i = 0; i < n; ++i) {
                const auto key = m_source.uidAt(*entry.keys, i);
                if (!child(uid, key, depth + 1))
                    return std::nullopt;
                const QVariant& keyValue = m_table.value(*key);
                // A QVariantMap is keyed by QString, so a number or any other value used as a key
                // refuses the whole map rather than being converted. The test also makes the cast
                // below valid.
                if (keyValue.typeId() != QMetaType::QString)
                    return std::nullopt;
                const auto member = m_source.uidAt(*entry.members, i);
                if (!child(uid, member, depth + 1))
                    return std::nullopt;
                // Archives list a map's keys in order, so each goes at the end after one
                // comparison; a key out of order (or twice) is placed as insert would place it.
                map.insert(map.cend(), *static_cast<const QString*>(keyValue.constData()),
                           m_table.value(*member));
            }
            return QVariant(std::move(map));
        }
        case Kind::Array: {
            // Only "NS.objects" counts for an array; an "NS.keys" that happens to be present is
            // ignored.
            if (!entry.members)
                return std::nullopt;
            const quint64 n = m_source.length(*entry.members);
            QVariantList list;
            list.reserve(qsizetype(n));
            for (quint64 i = 0; i < n; ++i) {
                const auto member = m_source.uidAt(*entry.members, i);
                if (!child(uid, member, depth + 1))
                    return std::nullopt;
                list.append(m_table.value(*member));
            }
            return QVariant(list);
        }
        case Kind::String:
            // This is text wrapped in an instance with a class of its own; text standing directly
            // in the table has already returned as a Value above.
            if (!entry.string || entry.string->typeId() != QMetaType::QString)
                return std::nullopt;
            return std::move(*entry.string);
        case Kind::Data: {
            if (!entry.data)
                return std::nullopt;
            // The bytes may stand inline or in an object of their own named by a UID. The second
            // form is decoded as a child, so it counts for depth and weight, and the type test
            // below then serves both forms.
            if (const auto ref = uidOf(*entry.data)) {
                if (!child(uid, ref, depth + 1))
                    return std::nullopt;
                *entry.data = m_table.value(*ref);
            }
            if (entry.data->typeId() != QMetaType::QByteArray)
                return std::nullopt;
            return std::move(*entry.data);
        }
        case Kind::Date: {
            // A time may be stored as a real or as an integer, and both are taken; text is refused
            // even if it would convert to a number.
            if (!entry.time ||
                (entry.time->typeId() != QMetaType::Double && entry.time->typeId() != QMetaType::LongLong))
                return std::nullopt;
            const auto moment = plist::dateFromReferenceSeconds(entry.time->toDouble());
            if (!moment)
                return std::nullopt;
            return QVariant(*moment);
        }
        // classOf never answers Unclassified; it is listed with Unknown so that the switch covers
        // the whole enum.
        case Kind::Unknown:
        case Kind::Unclassified:
            break;
        }
        return std::nullopt;
    }

    const Source& m_source;
    plist::ObjectTable m_table;
    // The kind each class description names, looked up once; sized when the first is asked for.
    std::vector<Kind> m_classes;
};

// The archive fields of the top dictionary, checked.
bool archiveHeaderFits(const QVariant& archiver, const QVariant& version)
{
    // The archiver name has to match, while the version may be any integer. A missing field
    // arrives as an invalid QVariant and fails either test.
    return archiver == QVariant(kKeyedArchiver) && version.typeId() == QMetaType::LongLong;
}

std::optional<QVariant> unarchive(const QVariantMap& archive, const KeyedArchive::Limits& limits)
{
    if (!archiveHeaderFits(archive.value(kArchiver), archive.value(kVersion)))
        return std::nullopt;
    // Kept in a local for the whole call, because TreeSource and the entries it gives out point
    // into the list this variant holds.
    const QVariant objects = archive.value(kObjects);
    const QVariant top = archive.value(kTop);
    if (objects.typeId() != QMetaType::QVariantList || top.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const auto root = uidOf(top.toMap().value(kRoot));
    if (!root)
        return std::nullopt;
    const TreeSource source(*static_cast<const QVariantList*>(objects.constData()));
    return Decoder<TreeSource>(source, limits).root(*root);
}

// The value stored under `key` in a dictionary object of a binary list.
std::optional<BinaryList::Object> lookup(const BinaryList& list, const BinaryList::Object& dict,
                                         QLatin1StringView key)
{
    // Compares keys in place and stops at the first match; a matching key whose value cannot be
    // read also ends the search, with nothing.
    for (quint64 i = 0; i < dict.count; ++i) {
        const auto keyRef = list.member(dict, i);
        const auto keyObject = keyRef ? list.object(*keyRef) : std::nullopt;
        if (keyObject && list.textEquals(*keyObject, key)) {
            const auto valueRef = list.member(dict, dict.count + i);
            return valueRef ? list.object(*valueRef) : std::nullopt;
        }
    }
    return std::nullopt;
}

// An absent object and a container both come out as an invalid QVariant, which uidOf and
// archiveHeaderFits refuse, so the callers can pass on a failed lookup untested.
QVariant scalarAt(const BinaryList& list, const std::optional<BinaryList::Object>& object)
{
    if (!object || object->kind == BinaryList::Kind::Array || object->kind == BinaryList::Kind::Dictionary)
        return {};
    return list.scalar(*object).value_or(QVariant());
}

// Nothing when the list is no archive at all; a result holding nothing when it is a broken one.
std::optional<std::optional<QVariant>> unarchiveBinary(const BinaryList& list,
                                                       const KeyedArchive::Limits& limits)
{
    const auto top = list.object(list.top());
    if (!top || top->kind != BinaryList::Kind::Dictionary)
        return std::nullopt;
    const auto archiver = lookup(list, *top, QLatin1StringView("$archiver"));
    // This is the dividing line: without "$archiver" the bytes may still be a plain property list,
    // which decode goes on to try; with it, every later failure is final.
    if (!archiver)
        return std::nullopt;
    // Returning std::nullopt itself would leave the outer optional empty and mean "no archive".
    // Returning this named, empty optional fills the outer one, so the caller sees an archive that
    // failed.
    const std::optional<QVariant> broken;
    if (!archiveHeaderFits(scalarAt(list, archiver),
                           scalarAt(list, lookup(list, *top, QLatin1StringView("$version")))))
        return broken;
    const auto objects = lookup(list, *top, QLatin1StringView("$objects"));
    const auto topObject = lookup(list, *top, QLatin1StringView("$top"));
    if (!objects || objects->kind != BinaryList::Kind::Array || !topObject ||
        topObject->kind != BinaryList::Kind::Dictionary)
        return broken;
    const auto root = uidOf(scalarAt(list, lookup(list, *topObject, QLatin1StringView("root"))));
    if (!root)
        return broken;
    const BinarySource source(list, *objects);
    // An empty result from the decoder also fills the outer optional, so it counts as a broken
    // archive and not as a plain list.
    return Decoder<BinarySource>(source, limits).root(*root);
}

// ---------------------------------------------------------------------------------------------
// Encoding

// Writes the archive straight into a binary property list: the archive objects in post order
// (members before the container that holds them, so every UID is known when it is written), the
// UID of each object being its place in "$objects".
class Encoder {
public:
    Encoder()
    {
        m_kNSKeys = m_writer.string(kKeys);
        m_kNSObjects = m_writer.string(kMembers);
        m_kClass = m_writer.string(kClass);
        // "$null" takes place 0, so no real object ever has UID 0. m_classes and m_uidOfRef depend
        // on this when they use 0 for "none yet".
        m_objects.push_back(m_writer.string(kNull));
    }

    // The root is encoded first, because that fills m_objects; the "$objects" array can be written
    // only when nothing more will be added. Since the tables keep their content afterwards, an
    // Encoder serves for one archive. An empty result means that the value cannot be stored.
    QByteArray archive(const QVariant& root)
    {
        const auto rootUid = encode(root, 0);
        if (!rootUid)
            return {};
        using Ref = plist::BinaryWriter::Ref;
        const Ref rootKey = m_writer.string(kRoot);
        const Ref rootRef = m_writer.uid(*rootUid);
        const Ref topObject = m_writer.dictionary(&rootKey, &rootRef, 1);
        const Ref objects = m_writer.array(m_objects.data(), qsizetype(m_objects.size()));
        // keys[i] belongs to values[i], so the two arrays must be kept in the same order.
        const Ref keys[4] = {m_writer.string(kVersion), m_writer.string(kArchiver), m_writer.string(kTop),
                             m_writer.string(kObjects)};
        const Ref values[4] = {m_writer.integer(kArchiveVersion), m_writer.string(kKeyedArchiver), topObject,
                               objects};
        return m_writer.finish(m_writer.dictionary(keys, values, 4));
    }

private:
    using Ref = plist::BinaryWriter::Ref;
    // The order must match the rows of `names` in classUid, and ClassCount must stay last, as it
    // sizes that table and m_classes.
    enum Class { MutableDictionary, Dictionary, MutableArray, Array, Date, ClassCount };

    quint64 add(Ref ref)
    {
        m_objects.push_back(ref);
        // The UID is the place just taken: with only "$null" in the table, the first object added
        // gets 2 - 1 = 1.
        return m_objects.size() - 1;
    }

    // Writes a class description when it is first needed and answers its UID from m_classes
    // afterwards, so an archive holds only the descriptions it uses, each once.
    quint64 classUid(Class which)
    {
        quint64& uid = m_classes[which];
        if (uid != 0)
            return uid;
        // Each row runs from the class itself up through its ancestors, with nullptr filling the
        // short rows. The first name therefore also serves as "$classname" below.
        static const char16_t* const names[ClassCount][3] = {
            {u"NSMutableDictionary", u"NSDictionary", u"NSObject"},
            {u"NSDictionary", u"NSObject", nullptr},
            {u"NSMutableArray", u"NSArray", u"NSObject"},
            {u"NSArray", u"NSObject", nullptr},
            {u"NSDate", u"NSObject", nullptr},
        };
        std::vector<Ref> classes;
        for (const char16_t* name : names[which]) {
            if (name)
                classes.push_back(m_writer.string(QString::fromUtf16(name)));
        }
        const Ref keys[2] = {m_writer.string(kClasses), m_writer.string(kClassName)};
        const Ref values[2] = {m_writer.array(classes.data(), qsizetype(classes.size())), classes.front()};
        uid = add(m_writer.dictionary(keys, values, 2));
        return uid;
    }

    // An archive object that the writer has already made shared (equal strings and numbers).
    quint64 shared(Ref ref)
    {
        // Grows to hold `ref` but at least doubles, so rising references do not each force a
        // resize: with 100 slots, reference 100 gives max(101, 200) = 200. The new slots are 0, no
        // UID yet.
        if (ref >= m_uidOfRef.size())
            m_uidOfRef.resize(std::max<size_t>(size_t(ref) + 1, 2 * m_uidOfRef.size()), 0);
        quint32& uid = m_uidOfRef[ref];
        // The first use adds the object and later uses find its UID, so in a list of 5 and 5 both
        // members are the same UID. `uid` stays a valid reference across add, which grows only
        // m_objects.
        if (uid == 0)
            uid = quint32(add(ref));
        return uid;
    }

    // A container object { NS.keys (maps only); NS.objects; $class } from the UIDs on the stack
    // above `base`: its members, or for a map pairs of key and member.
    quint64 container(size_t base, bool map, Class which)
    {
        // Counts stack places, not entries: a map with two entries has n = 4.
        const auto n = qsizetype(m_stack.size() - base);
        Ref keys[3];
        Ref values[3];
        int fields = 0;
        if (map) {
            // Keys and members stand in pairs; the arrays want them apart.
            m_split.clear();
            // For a stack of k1 m1 k2 m2 this gives k1 k2 m1 m2; with n / 2 = 2, the first two
            // UIDs become "NS.keys" and the last two "NS.objects".
            for (qsizetype i = 0; i < n; i += 2)
                m_split.push_back(m_stack[base + size_t(i)]);
            for (qsizetype i = 1; i < n; i += 2)
                m_split.push_back(m_stack[base + size_t(i)]);
            keys[fields] = m_kNSKeys;
            values[fields++] = m_writer.uidArray(m_split.data(), n / 2);
            keys[fields] = m_kNSObjects;
            values[fields++] = m_writer.uidArray(m_split.data() + n / 2, n / 2);
        } else {
            keys[fields] = m_kNSObjects;
            values[fields++] = m_writer.uidArray(m_stack.data() + base, n);
        }
        keys[fields] = m_kClass;
        // May add the class description to "$objects", which happens before the container is added
        // below and so keeps referred objects ahead of those that refer to them.
        values[fields++] = m_writer.uid(classUid(which));
        // Drops this container's members once their arrays are written, leaving the stack as the
        // enclosing container had it.
        m_stack.resize(base);
        return add(m_writer.dictionary(keys, values, fields));
    }

    // Answers the UID of the stored value, or nothing when it or something inside it cannot be
    // stored. A failure leaves m_stack uncleared, which does no harm because archive then gives up
    // altogether.
    std::optional<quint64> encode(const QVariant& value, int depth)
    {
        // The default limits apply here, as the caller passes none when encoding. The root has
        // depth 0, and a value at exactly maxDepth still passes.
        if (depth > KeyedArchive::Limits{}.maxDepth)
            return std::nullopt;
        switch (value.typeId()) {
        case QMetaType::QString:
            return shared(m_writer.string(*static_cast<const QString*>(value.constData())));
        case QMetaType::LongLong:
            return shared(m_writer.integer(value.toLongLong()));
        case QMetaType::Double:
            return shared(m_writer.real(value.toDouble()));
        case QMetaType::Bool:
            return shared(m_writer.boolean(value.toBool()));
        case QMetaType::QByteArray:
            // Byte arrays, dates and containers go through add and not shared, so equal ones still
            // get a UID each.
            return add(m_writer.data(*static_cast<const QByteArray*>(value.constData())));
        case QMetaType::QDateTime: {
            const QDateTime moment = value.toDateTime();
            if (!moment.isValid())
                return std::nullopt;
            const Ref keys[2] = {m_writer.string(kTime), m_kClass};
            const Ref values[2] = {m_writer.real(plist::referenceSeconds(moment)),
                                   m_writer.uid(classUid(Date))};
            return add(m_writer.dictionary(keys, values, 2));
        }
        case QMetaType::QVariantList: {
            // Marks where this list's members begin. Nested containers push above it and cut back:
            // for [[a, b], c] the inner list pushes two UIDs and removes them, then the outer one
            // holds two, the inner list's and c's.
            const size_t base = m_stack.size();
            for (const QVariant& item : *static_cast<const QVariantList*>(value.constData())) {
                const auto member = encode(item, depth + 1);
                if (!member)
                    return std::nullopt;
                m_stack.push_back(*member);
            }
            // Only the root gets the mutable class, nested containers the immutable one; kindOf
            // treats both alike when reading.
            return container(base, false, depth == 0 ? MutableArray : Array);
        }
        case QMetaType::QVariantMap: {
            const size_t base = m_stack.size();
            const QVariantMap& map = *static_cast<const QVariantMap*>(value.constData());
            // QVariantMap iterates in ascending key order, so the keys are written sorted, the
            // case in which the decoder can append each pair at the end.
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                const quint64 key = shared(m_writer.string(it.key()));
                const auto member = encode(it.value(), depth + 1);
                if (!member)
                    return std::nullopt;
                // Key first, then member: container tells them apart by even and odd places above
                // `base`.
                m_stack.push_back(key);
                m_stack.push_back(*member);
            }
            return container(base, true, depth == 0 ? MutableDictionary : Dictionary);
        }
        default: {
            // Types without a case of their own, such as int, are first brought to a stored kind,
            // within the levels still left below this depth. The recursion that follows relies on
            // getting back a type handled above; the same type again would never end.
            const auto plain = plist::normalized(value, KeyedArchive::Limits{}.maxDepth - depth);
            if (!plain)
                return std::nullopt;
            return encode(*plain, depth);
        }
        }
    }

    plist::BinaryWriter m_writer;
    // The writer's reference of every archive object, in UID order.
    std::vector<Ref> m_objects;
    // The UID of each shared writer object once it is in "$objects"; 0 for none yet.
    std::vector<quint32> m_uidOfRef;
    // The UIDs of the members of the containers being encoded, innermost last.
    std::vector<quint64> m_stack;
    // Working space for container only. It is a member so that its memory is reused, and that is
    // possible because no other container is built while it is in use.
    std::vector<quint64> m_split;
    // Indexed by Class; 0 until classUid has written the description.
    quint64 m_classes[ClassCount] = {};
    Ref m_kNSKeys = 0;
    Ref m_kNSObjects = 0;
    Ref m_kClass = 0;
};

} // namespace

QByteArray KeyedArchive::encode(const QVariant& root)
{
    return Encoder().archive(root);
}

// Tries the bytes as a binary archive, then as a parsed archive, and last, if `form` allows it, as
// a plain property list. Empty input and input above maxBytes are refused before any parsing.
std::optional<QVariant> KeyedArchive::decode(const QByteArray& bytes, Form form, const Limits& limits)
{
    if (bytes.isEmpty() || bytes.size() > limits.maxBytes)
        return std::nullopt;
    if (bytes.startsWith("bplist")) {
        const BinaryList list(bytes, limits);
        if (!list.isValid())
            return std::nullopt;
        // Filled for a decoded archive and for a broken one alike; returning in both cases keeps a
        // broken archive from being taken for a plain property list.
        if (auto archived = unarchiveBinary(list, limits))
            return *archived;
    }
    // A binary list that gets this far is no archive, so with this form there is no point in
    // building its tree.
    if (form == Form::ArchiveOnly && bytes.startsWith("bplist"))
        return std::nullopt;
    const auto parsed = plist::parse(bytes, limits);
    // An archive and a plain list must both have a dictionary at the top; a top-level array or
    // scalar is refused whatever the form.
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap& top = *static_cast<const QVariantMap*>(parsed->constData());
    if (top.contains(kArchiver))
        return unarchive(top, limits);
    if (form == Form::ArchiveOrPropertyList && plist::inRecordKinds(*parsed, limits.maxDepth))
        return parsed;
    return std::nullopt;
}

std::optional<QVariant> KeyedArchive::readFile(const QString& path, Form form, const Limits& limits)
{
    // Refused before it is opened when it is no regular file (a pipe would block the read) or
    // larger than the limit; read to the end, but never past the limit, should it grow.
    const inputfile::Contents contents = inputfile::read(path, limits.maxBytes);
    // A file that cannot be read and one that does not decode give the same empty answer, so the
    // caller cannot tell them apart.
    if (contents.status != inputfile::Contents::Read)
        return std::nullopt;
    return decode(contents.bytes, form, limits);
}

FileResult KeyedArchive::writeFile(const QString& path, const QVariant& root)
{
    // Encoding is complete before the file is touched, so a value that cannot be stored leaves
    // whatever is at `path` as it was.
    const QByteArray bytes = encode(root);
    if (bytes.isEmpty())
        return FileResult::failure(EINVAL, QStringLiteral("The data cannot be stored in an archive"));
    return AtomicFile::write(path, bytes);
}

} // namespace tallyfox
