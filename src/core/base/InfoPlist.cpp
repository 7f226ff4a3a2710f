#include "core/base/InfoPlist.h"

#include "core/base/PropertyList.h"

#include <QHash>
#include <QResource>

namespace tallyfox {

namespace {

// The compiled-in list as it lies in the program (copied only when the resource is compressed).
const QByteArray& infoBytes()
{
    static const QByteArray bytes = QResource(QStringLiteral(":/Info.plist")).uncompressedData();
    return bytes;
}

} // namespace

const QVariantMap& infoPlist()
{
    static const QVariantMap info = [] {
        const auto value = plist::parse(infoBytes());
        return value ? value->toMap() : QVariantMap();
    }();
    return info;
}

QVariant infoValue(const QString& key)
{
    // A run needs a few entries of the list (a QIF file's dates never reach the hundreds of
    // long-date patterns): each is decoded alone when first asked for. Main thread only.
    static QHash<QString, QVariant> known;
    const auto it = known.constFind(key);
    if (it != known.cend())
        return *it;
    QVariant value = plist::parseEntry(infoBytes(), key).value_or(QVariant());
    known.insert(key, value);
    return value;
}

} // namespace tallyfox
