#include "core/app/Controller.h"
#include "core/app/FilePanels.h"
#include "core/app/Prompts.h"
#include "core/app/Startup.h"
#include "core/base/AppIdentity.h"
#include "core/prefs/ZuPrefs.h"
#include "gui/app/ApplicationIcon.h"
#include "gui/app/MainWindow.h"
#include "gui/app/QtFilePanels.h"
#include "gui/app/QtPrompts.h"
#include "gui/informat/QtRenameFormatWindow.h"

#include <QApplication>
#include <QFileOpenEvent>
#include <QTimer>

#include <memory>

using namespace tallyfox;

namespace {

// Files the platform hands to the running application (a file opened with it from the desktop).
class FileOpenFilter final : public QObject {
public:
    explicit FileOpenFilter(Controller& controller) : m_controller(controller) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FileOpen) {
            const QString path = static_cast<QFileOpenEvent*>(event)->file();
            if (!path.isEmpty())
                m_controller.application(path);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Controller& m_controller;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(applicationName());
    QApplication::setApplicationVersion(applicationVersion());
    QApplication::setDesktopFileName(applicationIdentifier());
    QApplication::setWindowIcon(applicationIcon());

    QtPrompts windows;
    setPrompts(&windows);
    QtFilePanels panels;
    setFilePanels(&panels);

    // The first-run questions come before any window: closing them must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::unique_ptr<ZuPrefs> store = startUp();
    QApplication::setQuitOnLastWindowClosed(true);

    Controller controller;
    MainWindow mainWindow(controller);
    controller.setWindow(&mainWindow);
    windows.setMainWindow(&mainWindow);
    panels.setMainWindow(&mainWindow);
    QtRenameFormatWindow renameFormatWindow(&mainWindow);
    controller.formats().setRenameFormatWindow(&renameFormatWindow);

    FileOpenFilter fileOpen(controller);
    app.installEventFilter(&fileOpen);
    // Files named on the command line are handed over as the platform hands over a file opened
    // with the application: the first one is taken, the others refused while it is open. The
    // window shows the welcome only when no input took it.
    const QStringList arguments = QApplication::arguments().mid(1);
    for (const QString& argument : arguments) {
        if (!argument.startsWith(u'-'))
            controller.application(argument);
    }
    controller.applicationDidFinishLaunching();
    if (!mainWindow.isVisible())
        mainWindow.displayWithTitle(applicationName());

    const int result = QApplication::exec();
    controller.formats().setRenameFormatWindow(nullptr);
    setFilePanels(nullptr);
    setPrompts(nullptr);
    gPrefs = nullptr;
    return result;
}
