/*
 * Builds the window icon from six square PNG pictures in the program's resources, 16 to 256
 * pixels.
 */
#include "gui/app/ApplicationIcon.h"

using namespace Qt::StringLiterals;

namespace tallyfox {

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(u":/icons/org.tallyfox.Tallyfox-%1.png"_s.arg(size), QSize(size, size));
    return icon;
}

} // namespace tallyfox
