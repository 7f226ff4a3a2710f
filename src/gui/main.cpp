#include "core/app/Prompts.h"
#include "core/app/Startup.h"
#include "core/base/AppIdentity.h"
#include "core/prefs/ZuPrefs.h"
#include "gui/app/QtPrompts.h"
#include "gui/app/ZuNSWindow.h"

#include <QApplication>

#include <memory>

using namespace tallyfox;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(applicationName());
    QApplication::setApplicationVersion(applicationVersion());
    QApplication::setDesktopFileName(applicationIdentifier());

    QtPrompts windows;
    setPrompts(&windows);

    // The first-run questions come before any window: closing them must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::unique_ptr<ZuPrefs> store = startUp();
    QApplication::setQuitOnLastWindowClosed(true);

    ZuNSWindow mainWindow;
    windows.setMainWindow(&mainWindow);
    mainWindow.displayWithTitle(applicationName());

    const int result = QApplication::exec();
    setPrompts(nullptr);
    gPrefs = nullptr;
    return result;
}
