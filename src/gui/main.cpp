#include "core/app/Controller.h"
#include "core/app/SessionDialogues.h"
#include "core/ports/FilePanels.h"
#include "core/ports/Prompts.h"
#include "core/app/Startup.h"
#include "core/base/AppIdentity.h"
#include "core/prefs/ZuPrefs.h"
#include "gui/app/HelpBridge.h"
#include "gui/app/ApplicationIcon.h"
#include "gui/app/MainWindow.h"
#include "gui/app/QtPasswordPrompt.h"
#include "pdf/PdfReaderProcess.h"
#include "gui/app/QtFilePanels.h"
#include "gui/app/QtPrompts.h"
#include "gui/informat/LearnFormatWindows.h"
#include "gui/informat/QtRenameFormatWindow.h"
#include "gui/outformat/OutputFormatWindows.h"

#include <QApplication>
#include <QFileOpenEvent>
#include <QIcon>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <memory>

using namespace tallyfox;
using namespace Qt::StringLiterals;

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

// Changes of the store that could not be written yet (another Tallyfox program held the store,
// or the disk refused them) get a last chance before the program ends, while windows can still
// be shown: when they still cannot be written, the user is told why and may try again.
class QuitFilter final : public QObject {
public:
    QuitFilter(ZuPrefs& store, Prompts& prompts) : m_store(store), m_prompts(prompts) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
            writePendingChanges();
        return QObject::eventFilter(watched, event);
    }

private:
    void writePendingChanges()
    {
        while (!m_store.writePendingChanges(std::chrono::seconds(5))) {
            const FileResult& failed = m_store.lastWrite();
            const QString reason =
                failed.error == EWOULDBLOCK ? u"Another Tallyfox program is using it"_s : failed.reason;
            const int answer =
                m_prompts.alert(u"Settings Not Saved"_s,
                                u"Tallyfox could not save its settings in \"%1\": %2.\r\rTry again, or quit "
                                u"and lose the changes "
                                u"made since they were last saved."_s.arg(m_store.prefsPath(), reason),
                                {u"Try Again"_s, u"Quit Anyway"_s});
            if (answer != 0)
                return;
        }
    }

    ZuPrefs& m_store;
    Prompts& m_prompts;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(applicationName());
    QApplication::setApplicationVersion(applicationVersion());
    QApplication::setDesktopFileName(applicationIdentifier());
    QApplication::setWindowIcon(applicationIcon());
    installHelpBundle();

    QtPrompts windows;
    QtFilePanels panels;

    // The first-run questions come before any window: closing them must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::unique_ptr<ZuPrefs> store = startUp(windows);
    QApplication::setQuitOnLastWindowClosed(true);

    Controller controller(nullptr, windows, panels);
    MainWindow mainWindow(controller);
    controller.setWindow(&mainWindow);
    windows.setMainWindow(&mainWindow);
    panels.setMainWindow(&mainWindow);
    QtRenameFormatWindow renameFormatWindow(&mainWindow);
    controller.formats().setRenameFormatWindow(&renameFormatWindow);
    // The dialogues that the format fields open, with their windows.
    SessionDialogues dialogues(controller);
    LearnFormatWindows learnFormatWindows(dialogues.formatLearning(), &mainWindow);
    installOutputFormatEditor(controller, &mainWindow);

    FileOpenFilter fileOpen(controller);
    app.installEventFilter(&fileOpen);
    QuitFilter quit(*store, windows);
    app.installEventFilter(&quit);
    // PDF files are read by the reader program, in a process of its own under the limits.
    PdfReaderProcess pdfReader;
    QtPasswordPrompt pdfPassword;
    PdfReading pdfReading{pdfReader, pdfPassword};
    controller.setPdfReading(&pdfReading);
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
    store->writePendingChanges(std::chrono::seconds(5)); // an end that came without a quit event
    // At quit the help viewer closes too, when it shows this application's book.
    closeHelp();
    controller.formats().setRenameFormatWindow(nullptr);
    controller.setPdfReading(nullptr);
    gPrefs = nullptr;
    return result;
}
