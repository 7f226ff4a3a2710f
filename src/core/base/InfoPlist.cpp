#include "core/base/InfoPlist.h"

#include "core/base/PropertyList.h"

#include <QFile>

namespace tallyfox {

const QVariantMap& infoPlist()
{
    static const QVariantMap info = [] {
        QFile file(QStringLiteral(":/Info.plist"));
        if (!file.open(QIODevice::ReadOnly))
            return QVariantMap();
        const auto value = plist::parse(file.readAll());
        return value ? value->toMap() : QVariantMap();
    }();
    return info;
}

QVariant infoValue(const QString& key)
{
    return infoPlist().value(key);
}

} // namespace tallyfox
