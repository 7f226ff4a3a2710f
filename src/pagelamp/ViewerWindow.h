#pragma once

#include "pagelamp/HelpBook.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMainWindow>
#include <QUrl>

class QAction;
class QLabel;
class QLineEdit;
class QTextBrowser;

namespace tallyfox::pagelamp {

// What an application asks the viewer to show: the five values of the settings file.
struct HelpRequest {
    QString helpFolderPath;
    QString path;
    QString anchor;
    QByteArray icon;
    QString helpBookFolder;
};

// The viewer's window: a page of the help book with working links, back and forward, the
// book's contents, and search in the page; the asking application's icon beside the book's name.
// Links into the book are followed here, web and mail links go to the system, and nothing
// outside the book's folder is shown.
class ViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ViewerWindow(QWidget* parent = nullptr);

    // Shows the request's page at its anchor; the book of a new request starts a new history.
    void open(const HelpRequest& request);
    // The page shown, for the viewer's socket.
    QJsonObject showing() const;
    // Looks for the text in the page from the selection on, the other way with `backward`,
    // wrapping round once; answers whether it was found.
    bool findInPage(const QString& text, bool backward, bool again);

private:
    void follow(const QUrl& link);
    void showPage(const QString& page, const QString& anchor);
    void showMessage(const QString& title, const QString& text);
    void pageChanged();

    HelpBook m_book{QString()};
    HelpRequest m_request;
    QTextBrowser* m_page = nullptr;
    QLineEdit* m_findField = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_bookLabel = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    QAction* m_contents = nullptr;
};

} // namespace tallyfox::pagelamp
