#pragma once

#include <QIcon>

namespace tallyfox {

// The application's icon in every size it is drawn in, the pictures of the installed icon
// theme's icon, from the program's resources: main() gives it to every window.
QIcon applicationIcon();

} // namespace tallyfox
