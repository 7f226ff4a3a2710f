#pragma once

#include <QString>

namespace tallyfox {

// The program's reverse-domain identifier: it names the preference store file and the
// platform's legacy settings domain.
inline QString applicationIdentifier()
{
    return QStringLiteral("org.tallyfox.Tallyfox");
}

// The predecessor application whose store is copied over at the first start.
inline QString legacyApplicationIdentifier()
{
    return QStringLiteral("com.penwick.Penwick");
}

inline QString applicationName()
{
    return QStringLiteral("Tallyfox");
}

inline QString applicationVersion()
{
    return QStringLiteral(TALLYFOX_VERSION);
}

} // namespace tallyfox
