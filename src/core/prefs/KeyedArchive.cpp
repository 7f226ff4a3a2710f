#include "core/prefs/KeyedArchive.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTimeZone>

#include <cmath>
#include <cstring>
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

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC, the archive's epoch.
constexpr qint64 kAppleEpochOffset = 978307200;
// Further than this from 2001 (about 31,700 years) is no date anyone keeps.
constexpr double kMaxDateSeconds = 1e12;

using plist::Uid;

// ---------------------------------------------------------------------------------------------
// Decoding

std::optional<quint64> uidOf(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<Uid>())
        return std::nullopt;
    return value.value<Uid>().value;
}

class Decoder {
public:
    Decoder(const QVariantList& objects, const KeyedArchive::Limits& limits)
        : m_objects(objects), m_limits(limits), m_state(size_t(objects.size()), Unvisited),
          m_values(size_t(objects.size())), m_weights(size_t(objects.size()), 0)
    {}

    std::optional<QVariant> root(quint64 uid)
    {
        if (!decode(uid, 0))
            return std::nullopt;
        return m_values[uid];
    }

private:
    enum State : quint8 { Unvisited, InProgress, Done };

    enum class Kind { Dictionary, Array, String, Data, Date, Unknown };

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

    Kind classOf(const QVariantMap& object) const
    {
        const auto uid = uidOf(object.value(kClass));
        if (!uid || *uid == 0 || *uid >= quint64(m_objects.size()))
            return Kind::Unknown;
        const QVariant& description = m_objects.at(qsizetype(*uid));
        if (description.typeId() != QMetaType::QVariantMap)
            return Kind::Unknown;
        const QVariant name = description.toMap().value(kClassName);
        if (name.typeId() != QMetaType::QString)
            return Kind::Unknown;
        return kindOf(name.toString());
    }

    // Decodes the object `uid` refers to into `m_values`, once; a parent adds its weight.
    bool child(quint64 parent, const QVariant& reference, int depth, quint64& uid)
    {
        const auto ref = uidOf(reference);
        if (!ref || !decode(*ref, depth))
            return false;
        uid = *ref;
        m_weights[parent] += m_weights[uid];
        return m_weights[parent] <= quint64(m_limits.maxObjects);
    }

    bool decode(quint64 uid, int depth)
    {
        // The null object (UID 0) stands for no value, which no record holds.
        if (uid == 0 || uid >= quint64(m_objects.size()))
            return false;
        if (m_state[uid] == Done)
            return true;
        if (m_state[uid] == InProgress || depth > m_limits.maxDepth)
            return false;
        m_state[uid] = InProgress;
        m_weights[uid] = 1;
        std::optional<QVariant> value = read(uid, m_objects.at(qsizetype(uid)), depth);
        if (!value)
            return false;
        m_values[uid] = std::move(*value);
        m_state[uid] = Done;
        return true;
    }

    std::optional<QVariant> read(quint64 uid, const QVariant& object, int depth)
    {
        switch (object.typeId()) {
        case QMetaType::QString:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
        case QMetaType::QByteArray:
        case QMetaType::QDateTime:
            return object;
        case QMetaType::QVariantMap:
            break;
        default:
            return std::nullopt; // a bare reference or a bare list is no object
        }
        const QVariantMap& fields = *static_cast<const QVariantMap*>(object.constData());
        switch (classOf(fields)) {
        case Kind::Dictionary: {
            const QVariant keys = fields.value(kKeys);
            const QVariant members = fields.value(kMembers);
            if (keys.typeId() != QMetaType::QVariantList || members.typeId() != QMetaType::QVariantList)
                return std::nullopt;
            const QVariantList& keyList = *static_cast<const QVariantList*>(keys.constData());
            const QVariantList& memberList = *static_cast<const QVariantList*>(members.constData());
            if (keyList.size() != memberList.size())
                return std::nullopt;
            QVariantMap map;
            for (qsizetype i = 0; i < keyList.size(); ++i) {
                quint64 key = 0;
                quint64 member = 0;
                if (!child(uid, keyList.at(i), depth + 1, key) ||
                    m_values[key].typeId() != QMetaType::QString)
                    return std::nullopt;
                if (!child(uid, memberList.at(i), depth + 1, member))
                    return std::nullopt;
                map.insert(m_values[key].toString(), m_values[member]);
            }
            return QVariant(map);
        }
        case Kind::Array: {
            const QVariant members = fields.value(kMembers);
            if (members.typeId() != QMetaType::QVariantList)
                return std::nullopt;
            const QVariantList& memberList = *static_cast<const QVariantList*>(members.constData());
            QVariantList list;
            list.reserve(memberList.size());
            for (const QVariant& reference : memberList) {
                quint64 member = 0;
                if (!child(uid, reference, depth + 1, member))
                    return std::nullopt;
                list.append(m_values[member]);
            }
            return QVariant(list);
        }
        case Kind::String: {
            const QVariant text = fields.value(kStringMember);
            if (text.typeId() != QMetaType::QString)
                return std::nullopt;
            return text;
        }
        case Kind::Data: {
            QVariant data = fields.value(kDataMember);
            if (const auto ref = uidOf(data)) {
                quint64 member = 0;
                if (!child(uid, data, depth + 1, member))
                    return std::nullopt;
                data = m_values[member];
            }
            if (data.typeId() != QMetaType::QByteArray)
                return std::nullopt;
            return data;
        }
        case Kind::Date: {
            const QVariant time = fields.value(kTime);
            if (time.typeId() != QMetaType::Double && time.typeId() != QMetaType::LongLong)
                return std::nullopt;
            const double seconds = time.toDouble();
            if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxDateSeconds)
                return std::nullopt;
            const qint64 ms = qint64(std::llround(seconds * 1000.0)) + kAppleEpochOffset * 1000;
            return QVariant(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toLocalTime());
        }
        case Kind::Unknown:
            break;
        }
        return std::nullopt;
    }

    const QVariantList& m_objects;
    const KeyedArchive::Limits& m_limits;
    std::vector<State> m_state;
    std::vector<QVariant> m_values;
    std::vector<quint64> m_weights;
};

std::optional<QVariant> unarchive(const QVariantMap& archive, const KeyedArchive::Limits& limits)
{
    if (archive.value(kArchiver) != QVariant(kKeyedArchiver) ||
        archive.value(kVersion).typeId() != QMetaType::LongLong)
        return std::nullopt;
    const QVariant objects = archive.value(kObjects);
    const QVariant top = archive.value(kTop);
    if (objects.typeId() != QMetaType::QVariantList || top.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const auto root = uidOf(top.toMap().value(kRoot));
    if (!root)
        return std::nullopt;
    return Decoder(*static_cast<const QVariantList*>(objects.constData()), limits).root(*root);
}

// A plain property list holds only the record kinds, with no references.
bool plainValue(const QVariant& value, int depth)
{
    if (depth < 0)
        return false;
    switch (value.typeId()) {
    case QMetaType::QVariantList:
        for (const QVariant& item : *static_cast<const QVariantList*>(value.constData())) {
            if (!plainValue(item, depth - 1))
                return false;
        }
        return true;
    case QMetaType::QVariantMap:
        for (const QVariant& item : *static_cast<const QVariantMap*>(value.constData())) {
            if (!plainValue(item, depth - 1))
                return false;
        }
        return true;
    default:
        return plist::isRecordKind(value);
    }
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
        m_objects.push_back(m_writer.string(kNull));
    }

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
        const Ref keys[4] = {m_writer.string(kVersion), m_writer.string(kArchiver), m_writer.string(kTop),
                             m_writer.string(kObjects)};
        const Ref values[4] = {m_writer.integer(kArchiveVersion), m_writer.string(kKeyedArchiver), topObject,
                               objects};
        return m_writer.finish(m_writer.dictionary(keys, values, 4));
    }

private:
    using Ref = plist::BinaryWriter::Ref;
    enum Class { MutableDictionary, Dictionary, MutableArray, Array, Date, ClassCount };

    quint64 add(Ref ref)
    {
        m_objects.push_back(ref);
        return m_objects.size() - 1;
    }

    quint64 classUid(Class which)
    {
        quint64& uid = m_classes[which];
        if (uid != 0)
            return uid;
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
        if (ref >= m_uidOfRef.size())
            m_uidOfRef.resize(std::max<size_t>(size_t(ref) + 1, 2 * m_uidOfRef.size()), 0);
        quint32& uid = m_uidOfRef[ref];
        if (uid == 0)
            uid = quint32(add(ref));
        return uid;
    }

    // A container object { NS.keys (maps only); NS.objects; $class } from the UIDs on the stack
    // above `base`: its members, or for a map pairs of key and member.
    quint64 container(size_t base, bool map, Class which)
    {
        const auto n = qsizetype(m_stack.size() - base);
        Ref keys[3];
        Ref values[3];
        int fields = 0;
        if (map) {
            // Keys and members stand in pairs; the arrays want them apart.
            m_split.clear();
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
        values[fields++] = m_writer.uid(classUid(which));
        m_stack.resize(base);
        return add(m_writer.dictionary(keys, values, fields));
    }

    std::optional<quint64> encode(const QVariant& value, int depth)
    {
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
            return add(m_writer.data(*static_cast<const QByteArray*>(value.constData())));
        case QMetaType::QDateTime: {
            const QDateTime moment = value.toDateTime();
            if (!moment.isValid())
                return std::nullopt;
            const double seconds = double(moment.toMSecsSinceEpoch() - kAppleEpochOffset * 1000) / 1000.0;
            const Ref keys[2] = {m_writer.string(kTime), m_kClass};
            const Ref values[2] = {m_writer.real(seconds), m_writer.uid(classUid(Date))};
            return add(m_writer.dictionary(keys, values, 2));
        }
        case QMetaType::QVariantList: {
            const size_t base = m_stack.size();
            for (const QVariant& item : *static_cast<const QVariantList*>(value.constData())) {
                const auto member = encode(item, depth + 1);
                if (!member)
                    return std::nullopt;
                m_stack.push_back(*member);
            }
            return container(base, false, depth == 0 ? MutableArray : Array);
        }
        case QMetaType::QVariantMap: {
            const size_t base = m_stack.size();
            const QVariantMap& map = *static_cast<const QVariantMap*>(value.constData());
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                const quint64 key = shared(m_writer.string(it.key()));
                const auto member = encode(it.value(), depth + 1);
                if (!member)
                    return std::nullopt;
                m_stack.push_back(key);
                m_stack.push_back(*member);
            }
            return container(base, true, depth == 0 ? MutableDictionary : Dictionary);
        }
        default: {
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
    std::vector<quint64> m_split;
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

std::optional<QVariant> KeyedArchive::decode(const QByteArray& bytes, Form form, const Limits& limits)
{
    const auto parsed = plist::parse(bytes, limits);
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap& top = *static_cast<const QVariantMap*>(parsed->constData());
    if (top.contains(kArchiver))
        return unarchive(top, limits);
    if (form == Form::ArchiveOrPropertyList && plainValue(*parsed, limits.maxDepth))
        return parsed;
    return std::nullopt;
}

std::optional<QVariant> KeyedArchive::readFile(const QString& path, Form form, const Limits& limits)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > limits.maxBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The size can change between the look and the read: read no more than the limit allows.
    const QByteArray bytes = file.read(limits.maxBytes + 1);
    if (bytes.size() > limits.maxBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decode(bytes, form, limits);
}

bool KeyedArchive::writeFile(const QString& path, const QVariant& root)
{
    const QByteArray bytes = encode(root);
    if (bytes.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace tallyfox
