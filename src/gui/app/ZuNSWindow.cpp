/*
 * Builds the main window, with its File and Help menus and a welcome page, and brings it to the
 * front on request. The constructor sets up everything without showing it; displayWithTitle()
 * shows, centres and activates the window and may hide the one that was active before. Quitting
 * goes through quitRequested(), and the about box runs modally on this window.
 */
#include "gui/app/ZuNSWindow.h"

#include "core/base/AppIdentity.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

ZuNSWindow::ZuNSWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(u"mainWindow"_s);
    setWindowTitle(applicationName());
    buildMenus();
    // The main window takes ownership of the page and sizes it to the space below the menu bar.
    setCentralWidget(buildWelcome());
    resize(600, 380);
}

void ZuNSWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    m_fileMenu = file;
    file->setObjectName(u"fileMenu"_s);
    QAction* quit = file->addAction(tr("&Quit Tallyfox"));
    m_quit = quit;
    quit->setObjectName(u"quitMenuItem"_s);
    quit->setShortcut(QKeySequence::Quit);
    // The key quits from the program's other windows too (the walk's dialogues).
    quit->setShortcutContext(Qt::ApplicationShortcut);
    // On macOS the role moves the entry to the application menu, whatever menu it was added to;
    // the about entry below has such a role too.
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [this] { quitRequested(); });

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    m_helpMenu = help;
    help->setObjectName(u"helpMenu"_s);
    QAction* about = help->addAction(tr("&About Tallyfox"));
    m_about = about;
    about->setObjectName(u"aboutMenuItem"_s);
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &ZuNSWindow::showAbout);
}

void ZuNSWindow::quitRequested()
{
    // Only asks the event loop to end, so the code that called this still runs on to its return.
    QCoreApplication::quit();
}

QWidget* ZuNSWindow::buildWelcome()
{
    auto* page = new QWidget(this);
    page->setObjectName(u"welcome"_s);

    auto* heading = new QLabel(tr("Welcome to Tallyfox"), page);
    heading->setObjectName(u"welcomeHeading"_s);
    QFont headingFont = heading->font();
    // Relative to the user's own font: 10 points become 16.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    headingFont.setBold(true);
    heading->setFont(headingFont);

    auto* intro =
        new QLabel(tr("Tallyfox turns the statements of your bank, credit card or broker into files "
                      "that Quicken can import, and applies your own rules for descriptions, memos "
                      "and categories on the way."),
                   page);
    intro->setWordWrap(true);

    auto* start = new QLabel(
        tr("<p><b>To begin</b></p>"
           "<ul style=\"margin-left: 0px; -qt-list-indent: 1;\">"
           "<li>Open a statement file with Tallyfox: QIF, OFX or QFX, CSV, or plain text.</li>"
           "<li>Or copy the transactions from your bank's web page and come back to Tallyfox: it looks for "
           "transactions on the clipboard by itself.</li>"
           "</ul>"
           "<p>Tallyfox then asks only for what it needs: the account, which transactions to take, and "
           "the output format.</p>"),
        page);
    start->setObjectName(u"welcomeText"_s);
    // The text is markup, with a list and a bold line, so a translation has to keep its tags.
    start->setTextFormat(Qt::RichText);
    start->setWordWrap(true);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(36, 28, 36, 28);
    layout->setSpacing(14);
    layout->addWidget(heading);
    layout->addWidget(intro);
    layout->addWidget(start);
    // Takes up the spare height, so the texts stay together at the top when the window grows.
    layout->addStretch(1);
    return page;
}

void ZuNSWindow::showAbout()
{
    // %1 and %2 become the program's name and version. Being inserted into rich text, they are
    // read as markup as well.
    QMessageBox box(QMessageBox::Information, tr("About Tallyfox"),
                    tr("<h3>%1 %2</h3>"
                       "<p>Converts bank, credit-card and investment data (QIF, OFX and QFX, CSV and text "
                       "copied from a web page) into QIF for Quicken, or into a delimited layout of your "
                       "own.</p>")
                        .arg(applicationName(), applicationVersion()),
                    QMessageBox::Ok, this);
    box.setObjectName(u"aboutBox"_s);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

// Without a title the present one stays. A window that is already active gets its new title but is
// neither moved nor raised, so it keeps the place the user gave it.
void ZuNSWindow::displayWithTitle(const std::optional<QString>& title)
{
    if (title)
        setWindowTitle(*title);
    if (isActiveWindow())
        return;
    // Has to be read before show() and activateWindow(), which can make this window the active
    // one.
    QWidget* previous = QApplication::activeWindow();
    show();
    if (const QScreen* where = screen()) {
        // Taken after show(), because the frame around the window is not known before. On a free
        // area of 1920 by 1040, a frame of 600 by 410 lands at about (660, 315).
        QRect frame = frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
    // raise() changes the stacking order and activateWindow() asks for the keyboard focus; neither
    // does the other's work on every platform.
    raise();
    activateWindow();
    // A modal window waits for an answer: hiding it would answer it.
    if (previous && previous != this && !previous->isModal() && previous->windowModality() == Qt::NonModal)
        previous->hide();
}

} // namespace tallyfox
