#pragma once

#include <QString>
#include <QVariantMap>

namespace tallyfox {

// The application's information property list (resources/Info.plist, compiled in): read-only
// configuration such as date patterns and the characters removed from amounts. The whole list,
// read once.
const QVariantMap& infoPlist();

// One entry of it; an invalid value when absent. Decoded alone the first time it is asked for,
// without reading the rest of the list.
QVariant infoValue(const QString& key);

} // namespace tallyfox
