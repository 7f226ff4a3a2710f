#pragma once

#include <QtGlobal>

// The help bridge is a shared library: what it exports is marked, the rest stays inside.
#if defined(ZUHELP_BUILDING)
#define ZUHELP_EXPORT Q_DECL_EXPORT
#else
#define ZUHELP_EXPORT Q_DECL_IMPORT
#endif
