#include "core/base/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>

#include <plist/plist.h>

#include <cmath>
#include <memory>

namespace tallyfox::plist {

namespace {

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC, the property-list epoch.
constexpr qint64 kAppleEpochOffset = 978307200;

struct NodeDeleter {
    void operator()(void* node) const
    {
        if (node)
            plist_free(static_cast<plist_t>(node));
    }
};
using NodePtr = std::unique_ptr<void, NodeDeleter>;

struct Reader {
    const Limits& limits;
    qsizetype objects = 0;
    bool failed = false;

    QVariant read(plist_t node, int depth)
    {
        if (failed)
            return {};
        if (depth > limits.maxDepth || ++objects > limits.maxObjects) {
            failed = true;
            return {};
        }
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return QVariant(b != 0);
        }
        case PLIST_UINT: {
            // libplist keeps every integer unsigned; negative ones are two's complement.
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return QVariant(static_cast<qint64>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return QVariant(d);
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            char* s = nullptr;
            if (plist_get_node_type(node) == PLIST_STRING)
                plist_get_string_val(node, &s);
            else
                plist_get_key_val(node, &s);
            QString text = s ? QString::fromUtf8(s) : QString();
            free(s);
            return QVariant(text);
        }
        case PLIST_DATA: {
            char* d = nullptr;
            uint64_t len = 0;
            plist_get_data_val(node, &d, &len);
            QByteArray data(d, qsizetype(len));
            free(d);
            return QVariant(data);
        }
        case PLIST_DATE: {
            int32_t sec = 0;
            int32_t usec = 0;
            plist_get_date_val(node, &sec, &usec);
            const qint64 ms = (qint64(sec) + kAppleEpochOffset) * 1000 + usec / 1000;
            return QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime());
        }
        case PLIST_UID: {
            uint64_t u = 0;
            plist_get_uid_val(node, &u);
            return QVariant::fromValue(Uid{u});
        }
        case PLIST_ARRAY: {
            QVariantList list;
            const uint32_t n = plist_array_get_size(node);
            list.reserve(n);
            for (uint32_t i = 0; i < n && !failed; ++i)
                list.append(read(plist_array_get_item(node, i), depth + 1));
            return failed ? QVariant() : QVariant(list);
        }
        case PLIST_DICT: {
            QVariantMap map;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            while (!failed) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                if (!value) {
                    free(key);
                    break;
                }
                QString k = key ? QString::fromUtf8(key) : QString();
                free(key);
                map.insert(k, read(value, depth + 1));
            }
            free(it);
            return failed ? QVariant() : QVariant(map);
        }
        default:
            failed = true;
            return {};
        }
    }
};

plist_t makeNode(const QVariant& value, int depth)
{
    if (depth > 1000)
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        return plist_new_data(data.constData(), uint64_t(data.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch() - kAppleEpochOffset * 1000;
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        const qint64 usec = (ms - sec * 1000) * 1000;
        return plist_new_date(int32_t(sec), int32_t(usec));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList()) {
            plist_t child = makeNode(item, depth + 1);
            if (!child) {
                plist_free(array);
                return nullptr;
            }
            plist_array_append_item(array, child);
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            plist_t child = makeNode(it.value(), depth + 1);
            if (!child) {
                plist_free(dict);
                return nullptr;
            }
            plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
        }
        return dict;
    }
    default:
        if (value.canConvert<Uid>() && value.metaType() == QMetaType::fromType<Uid>())
            return plist_new_uid(value.value<Uid>().value);
        return nullptr;
    }
}

} // namespace

std::optional<QVariant> parse(const QByteArray& data, const Limits& limits)
{
    if (data.isEmpty() || data.size() > limits.maxBytes || data.size() > qsizetype(UINT32_MAX))
        return std::nullopt;
    plist_t root = nullptr;
    if (plist_is_binary(data.constData(), uint32_t(data.size())))
        plist_from_bin(data.constData(), uint32_t(data.size()), &root);
    else
        plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    if (!root)
        return std::nullopt;
    NodePtr guard(root);
    Reader reader{limits};
    QVariant value = reader.read(root, 0);
    if (reader.failed)
        return std::nullopt;
    return value;
}

QByteArray toBinary(const QVariant& value)
{
    plist_t node = makeNode(value, 0);
    if (!node)
        return {};
    NodePtr guard(node);
    char* out = nullptr; // plist_to_bin writes nothing unless this is null on entry
    uint32_t length = 0;
    plist_to_bin(node, &out, &length);
    QByteArray bytes(out, qsizetype(length));
    free(out);
    return bytes;
}

QByteArray toXml(const QVariant& value)
{
    plist_t node = makeNode(value, 0);
    if (!node)
        return {};
    NodePtr guard(node);
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &out, &length);
    QByteArray bytes(out, qsizetype(length));
    free(out);
    return bytes;
}

} // namespace tallyfox::plist
