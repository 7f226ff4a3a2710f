#pragma once

#include <QString>

namespace tallyfox {

// The application as the help bridge (ZuHelp) sees it, set up at start, and the viewer's end
// at quit. Help requests themselves go through openHelp (gui/widgets/HelpButton.h).

// The folder beside the program that holds its help book: "../share/tallyfox" of the program's
// folder once installed, "resources" in it in the build.
QString applicationResourcePath();
// Describes the application to the help bridge: its information list, that folder and its icon.
void installHelpBundle();
// Asks the help viewer to close, when it shows this application's book.
void closeHelp();

} // namespace tallyfox
