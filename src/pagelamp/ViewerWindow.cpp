/*
 * Builds the help window around one text browser and drives it from three sides: an application's
 * request, a click on a link, and the toolbar. A request is stored, turned into a book and a page,
 * and loaded; the browser then reports its new source, from which the window title is made. A
 * click does not load anything by itself: the link is checked first, then handed to the system,
 * loaded or refused with a message. Back and Forward act on the browser's own history, so the
 * window keeps no list of pages.
 */
#include "pagelamp/ViewerWindow.h"

#include "help/ViewerProtocol.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace tallyfox::pagelamp {

namespace {

const QString viewerTitle = u"Pagelamp"_s;

// Goes by the scheme alone. An empty scheme or "file" gives false, and follow() then requires the
// link to lie in the book.
bool isExternal(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s || scheme == u"mailto"_s;
}

} // namespace

ViewerWindow::ViewerWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(u"viewerWindow"_s);
    setWindowTitle(viewerTitle);

    m_page = new QTextBrowser(this);
    m_page->setObjectName(u"pageView"_s);
    // A click now only sends anchorClicked, so follow() decides before anything is loaded. Left
    // on, the browser would load the target itself, wherever it lies.
    m_page->setOpenLinks(false);
    m_page->setFrameShape(QFrame::NoFrame);
    m_page->document()->setDocumentMargin(14);
    setCentralWidget(m_page);
    connect(m_page, &QTextBrowser::anchorClicked, this, &ViewerWindow::follow);
    // Sent for loads by request, by link and from the history alike, so no caller has to set the
    // title itself.
    connect(m_page, &QTextBrowser::sourceChanged, this, &ViewerWindow::pageChanged);
    // An empty link means that the pointer has left the link. A web or mail link is shown in full,
    // so the reader sees the target before opening it.
    connect(m_page, qOverload<const QUrl&>(&QTextBrowser::highlighted), this, [this](const QUrl& link) {
        if (link.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(isExternal(link) ? link.toString() : link.fileName());
    });

    QToolBar* bar = addToolBar(tr("Navigation"));
    bar->setObjectName(u"navigationBar"_s);
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_iconLabel = new QLabel(bar);
    m_iconLabel->setObjectName(u"iconLabel"_s);
    m_iconLabel->setContentsMargins(4, 0, 4, 0);
    bar->addWidget(m_iconLabel);
    m_bookLabel = new QLabel(bar);
    m_bookLabel->setObjectName(u"bookLabel"_s);
    QFont bookFont = m_bookLabel->font();
    bookFont.setBold(true);
    m_bookLabel->setFont(bookFont);
    m_bookLabel->setContentsMargins(0, 0, 12, 0);
    bar->addWidget(m_bookLabel);

    m_back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), tr("Back"));
    m_back->setObjectName(u"backAction"_s);
    m_back->setShortcut(QKeySequence::Back);
    m_back->setToolTip(
        tr("Back to the page before (%1)").arg(m_back->shortcut().toString(QKeySequence::NativeText)));
    // The browser's backwardAvailable signal switches this on once there is a page to go back to,
    // and off when the history is cleared.
    m_back->setEnabled(false);
    connect(m_back, &QAction::triggered, m_page, &QTextBrowser::backward);
    connect(m_page, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    m_forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), tr("Forward"));
    m_forward->setObjectName(u"forwardAction"_s);
    m_forward->setShortcut(QKeySequence::Forward);
    m_forward->setToolTip(
        tr("Forward to the next page (%1)").arg(m_forward->shortcut().toString(QKeySequence::NativeText)));
    m_forward->setEnabled(false);
    connect(m_forward, &QAction::triggered, m_page, &QTextBrowser::forward);
    connect(m_page, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    m_contents = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), tr("Contents"));
    m_contents->setObjectName(u"contentsAction"_s);
    m_contents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    m_contents->setToolTip(tr("The book's first page, with all its contents"));
    // The empty anchor makes showPage() skip the anchor search. Without a valid book showPage()
    // returns at once, so the action can stay enabled.
    connect(m_contents, &QAction::triggered, this, [this] { showPage(HelpBook::titlePage, QString()); });

    // The empty widget takes the spare width and pushes the find field to the far end of the bar.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    m_findField = new QLineEdit(bar);
    m_findField->setObjectName(u"findField"_s);
    m_findField->setPlaceholderText(tr("Find in page"));
    m_findField->setClearButtonEnabled(true);
    m_findField->setMaximumWidth(220);
    bar->addWidget(m_findField);
    // Typing searches with `again` off and so stays at the current match; Return searches with it
    // on and moves to the next.
    connect(m_findField, &QLineEdit::textEdited, this,
            [this](const QString& text) { findInPage(text, false, false); });
    connect(m_findField, &QLineEdit::returnPressed, this, [this] {
        // returnPressed carries no key event, so Shift, which turns the search backward, is read
        // from the keyboard state.
        findInPage(m_findField->text(), QApplication::keyboardModifiers() & Qt::ShiftModifier, true);
    });

    auto* find = new QAction(tr("Find"), this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        m_findField->setFocus(Qt::ShortcutFocusReason);
        m_findField->selectAll();
    });
    auto* findNext = new QAction(tr("Find Next"), this);
    findNext->setShortcut(QKeySequence::FindNext);
    connect(findNext, &QAction::triggered, this, [this] { findInPage(m_findField->text(), false, true); });
    auto* findPrevious = new QAction(tr("Find Previous"), this);
    findPrevious->setShortcut(QKeySequence::FindPrevious);
    connect(findPrevious, &QAction::triggered, this, [this] { findInPage(m_findField->text(), true, true); });
    auto* close = new QAction(tr("Close"), this);
    close->setShortcuts({QKeySequence::Close, QKeySequence::Quit});
    connect(close, &QAction::triggered, this, &QWidget::close);
    // These actions have no button. A shortcut works only when its action belongs to a widget,
    // here the window.
    addActions({find, findNext, findPrevious, close});

    // Stands until open() gets an icon that can be read.
    setWindowIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    resize(820, 700);
}

// Stores the request before anything is loaded, because pageChanged() and showing() read it: a
// page loaded earlier would be titled with the book before.
void ViewerWindow::open(const HelpRequest& request)
{
    // Must be worked out before m_request is overwritten. At the first request the old path is
    // still empty, so a folder that is set counts as new.
    const bool newBook = request.helpFolderPath != m_request.helpFolderPath;
    m_request = request;
    m_book = HelpBook(request.helpFolderPath);

    QPixmap icon;
    // Missing bytes and bytes that are no readable image both end in the else branch.
    if (!request.icon.isEmpty() && icon.loadFromData(request.icon)) {
        setWindowIcon(QIcon(icon));
        m_iconLabel->setPixmap(icon.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_iconLabel->show();
    } else {
        m_iconLabel->clear();
        m_iconLabel->hide();
    }
    m_bookLabel->setText(request.helpBookFolder);
    m_page->setSearchPaths({m_book.folder()});

    // An empty path means that no request has been stored yet. Names and paths are escaped because
    // showMessage() inserts its text as HTML.
    if (!m_book.isValid()) {
        showMessage(tr("No help book"), request.helpFolderPath.isEmpty()
                                            ? tr("No application has asked for its help yet.")
                                            : tr("The help book \"%1\" cannot be found in %2.")
                                                  .arg(request.helpBookFolder.toHtmlEscaped(),
                                                       request.helpFolderPath.toHtmlEscaped()));
        return;
    }
    if (newBook)
        m_page->clearHistory();
    // pageFor() may settle on another page than the one asked for. The comparison uses the cleaned
    // path, so a request for "./a.html" that gives "a.html" brings no message. This message comes
    // after showPage() and so replaces the one about an unknown anchor.
    const QString page = m_book.pageFor(request.path, request.anchor);
    showPage(page, request.anchor);
    if (!request.path.isEmpty() && page != QDir::cleanPath(request.path))
        statusBar()->showMessage(tr("The page \"%1\" is not in this help book.").arg(request.path), 8000);
}

void ViewerWindow::showPage(const QString& page, const QString& anchor)
{
    if (!m_book.isValid())
        return;
    QUrl url = QUrl::fromLocalFile(QDir(m_book.folder()).filePath(page));
    // The anchor is looked up in the file before loading. An unknown one stays out of the URL, and
    // the reader gets a message instead.
    const bool known =
        !anchor.isEmpty() && HelpBook::anchorsIn(HelpBook::readPage(url.toLocalFile())).contains(anchor);
    if (known)
        url.setFragment(anchor);
    // A URL that is already the source is not set again; the scroll below still brings a known
    // anchor back to the top.
    if (m_page->source() != url)
        m_page->setSource(url);
    // Once the page is laid out at the window's width, the anchor goes to the top; a window that
    // has only just been shown or resized for the page would place it anywhere before that.
    if (known) {
        // The page may change before the timer fires, by a click or another request, so the source
        // is compared again with the copied URL.
        QTimer::singleShot(0, this, [this, url] {
            if (m_page->source() == url)
                m_page->scrollToAnchor(url.fragment());
        });
    }
    if (!anchor.isEmpty() && !known)
        statusBar()->showMessage(tr("The help book has no place called \"%1\".").arg(anchor), 8000);
}

// Escapes the title but not the text, which callers hand over as HTML with the names in it already
// escaped. Both values go into one arg() call, so a "%2" inside the title is not taken for a
// placeholder.
void ViewerWindow::showMessage(const QString& title, const QString& text)
{
    m_page->clearHistory();
    m_page->setHtml(u"<h2>%1</h2><p>%2</p>"_s.arg(title.toHtmlEscaped(), text));
    // setHtml() sends no sourceChanged, so pageChanged() does not run and the title is set here.
    setWindowTitle(viewerTitle);
}

void ViewerWindow::follow(const QUrl& link)
{
    // Makes a relative link absolute: "b.html#x" on a page in the folder sub becomes the file URL
    // of sub/b.html with its fragment. The checks below need the full path.
    const QUrl target = m_page->source().resolved(link);
    if (isExternal(target)) {
        if (!QDesktopServices::openUrl(target))
            statusBar()->showMessage(tr("The link %1 could not be opened.").arg(target.toString()), 8000);
        return;
    }
    // The page stays empty for other schemes and for files that relativePage() does not place in
    // the book. isFile() also turns away folders and missing files.
    const QString page = target.isLocalFile() ? m_book.relativePage(target.toLocalFile()) : QString();
    if (page.isEmpty() || !QFileInfo(target.toLocalFile()).isFile()) {
        statusBar()->showMessage(tr("This link leads outside the help book."), 8000);
        return;
    }
    m_page->setSource(target);
}

// Joins book and page: "Notes" and "Printing" give "Notes – Printing". A page without a title, or
// titled like its book, gives "Notes" alone.
void ViewerWindow::pageChanged()
{
    const QString title = m_page->documentTitle();
    const QString book = m_request.helpBookFolder.isEmpty() ? viewerTitle : m_request.helpBookFolder;
    setWindowTitle(title.isEmpty() || title == book ? book : book + u" \u2013 "_s + title);
}

bool ViewerWindow::findInPage(const QString& text, bool backward, bool again)
{
    // Starts from the application's normal colour, so the tint of a failed search goes away at the
    // next success or when the field is emptied.
    QPalette palette = m_findField->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    if (text.isEmpty()) {
        QTextCursor cursor = m_page->textCursor();
        cursor.clearSelection();
        m_page->setTextCursor(cursor);
        m_findField->setPalette(palette);
        statusBar()->clearMessage();
        return false;
    }
    QTextCursor cursor = m_page->textCursor();
    // Typing goes on from where the match starts, so that a longer text keeps the same place.
    if (!again) {
        // With "lam" selected from 10 to 13, typing "lamp" searches from 10 and finds the same
        // word. From the selection's end it would start at 13 and jump ahead.
        cursor.setPosition(cursor.selectionStart());
        m_page->setTextCursor(cursor);
    }
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    bool found = m_page->find(text, flags);
    if (!found) {
        // Second and last try, from the page's start, or from its end when going backward. Moving
        // the cursor also drops the old selection; if this fails too, the cursor stays at that
        // end.
        cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        m_page->setTextCursor(cursor);
        found = m_page->find(text, flags);
    }
    if (found) {
        statusBar()->clearMessage();
    } else {
        palette.setColor(QPalette::Base, QColor(255, 222, 222));
        statusBar()->showMessage(tr("\"%1\" is not on this page.").arg(text));
    }
    m_findField->setPalette(palette);
    return found;
}

// Folder and book come from the last request, page and anchor from the browser's source, so these
// two follow links and Back. A source that is no local file, as before the first load, gives an
// empty page.
QJsonObject ViewerWindow::showing() const
{
    const QUrl source = m_page->source();
    return {{helpviewer::message::helpFolderPath, m_request.helpFolderPath},
            {helpviewer::message::helpBookFolder, m_request.helpBookFolder},
            {helpviewer::message::page,
             source.isLocalFile() ? m_book.relativePage(source.toLocalFile()) : QString()},
            {helpviewer::message::anchor, source.fragment()},
            {helpviewer::message::title, windowTitle()}};
}

} // namespace tallyfox::pagelamp
