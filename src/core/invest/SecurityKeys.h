#pragma once

#include "core/base/Records.h"

#include <QString>

namespace tallyfox {

// One security the finance program knows: its name there and its ticker symbol.
using SecurityRecord = QVariantMap;

// Store key of the securities list.
namespace listKey {
inline const QString securities = QStringLiteral("Securities");
} // namespace listKey

// Keys of a security record.
namespace security {
inline const QString name = QStringLiteral("Name");
inline const QString symbol = QStringLiteral("Symbol"); // "" when unknown
} // namespace security

} // namespace tallyfox
