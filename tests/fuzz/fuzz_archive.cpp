// Feeds arbitrary bytes to the keyed-archive decoder and to the property-list reader, the two
// readers of files from outside (the store, continuation files, exported formats), and to the
// reader of one dictionary entry. None may crash, hang or leak, whatever one of them accepts
// must come back identical after being written and read again, and an entry read alone must be
// the whole list's.

#include "core/base/PropertyList.h"
#include "core/prefs/KeyedArchive.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <limits>

using namespace tallyfox;

namespace {

// The round trip walks every value once more; a tighter bound keeps each run short.
plist::Limits roundTripLimits()
{
    plist::Limits limits;
    limits.maxObjects = 100000;
    return limits;
}

void requireIdenticalAfterRoundTrip(const QVariant& value, const QByteArray& written,
                                    const std::optional<QVariant>& reread)
{
    if (written.isEmpty() || !reread || !plist::identical(value, *reread))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    // The program's own limits: anything goes as long as it ends well.
    (void)KeyedArchive::decode(bytes, KeyedArchive::Form::ArchiveOrPropertyList);

    const plist::Limits limits = roundTripLimits();
    if (const auto root = KeyedArchive::decode(bytes, KeyedArchive::Form::ArchiveOrPropertyList, limits)) {
        const QByteArray archive = KeyedArchive::encode(*root);
        requireIdenticalAfterRoundTrip(*root, archive, KeyedArchive::decode(archive));
    }
    if (const auto value = plist::parse(bytes, limits)) {
        const QByteArray binary = plist::toBinary(*value);
        requireIdenticalAfterRoundTrip(*value, binary, plist::parse(binary));
        // Each entry of a dictionary read alone is the entry of the whole list. An object shared
        // with an earlier entry was decoded there, nearer the root, so alone this entry may meet
        // it deeper than the depth limit; the list has no cycle, so no path is longer than its
        // objects.
        if (value->typeId() == QMetaType::QVariantMap) {
            plist::Limits deeper = limits;
            deeper.maxDepth = std::numeric_limits<int>::max();
            const QVariantMap& map = *static_cast<const QVariantMap*>(value->constData());
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                const auto entry = plist::parseEntry(bytes, it.key(), deeper);
                if (!entry || !plist::identical(*entry, it.value()))
                    std::abort();
            }
        }
    }
    // Whatever the rest holds, one entry is read or refused in bounds.
    (void)plist::parseEntry(bytes, QStringLiteral("$objects"), limits);
    return 0;
}
