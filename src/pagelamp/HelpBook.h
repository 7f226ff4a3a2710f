#pragma once

#include <QString>
#include <QStringList>

namespace tallyfox::pagelamp {

// A help book: a folder of HTML pages with their images, whose title page is "index.html".
// Anchors are the book's own: an element's id, or the name of an <a>, and each is meant to
// occur once in the whole book, so that a request may name an anchor without its page.
class HelpBook {
public:
    explicit HelpBook(const QString& folder);

    static inline const QString titlePage = QStringLiteral("index.html");

    const QString& folder() const { return m_folder; }
    // Whether the folder exists and holds a title page.
    bool isValid() const;
    // The pages, as paths relative to the folder: the title page first, the others by name.
    QStringList pages() const;

    // The page a request names, relative to the folder: `page` when it is a page of the book,
    // else the page that holds `anchor`, else the title page. Empty for a book that is not valid.
    QString pageFor(const QString& page, const QString& anchor) const;
    // The page that holds the anchor; empty when no page does.
    QString pageWithAnchor(const QString& anchor) const;
    // The path relative to the folder of a file inside it; empty for one outside the book.
    QString relativePage(const QString& absolutePath) const;

    // Read from a page's text.
    static QStringList anchorsIn(const QString& html);
    // Every href and src, as written.
    static QStringList linksIn(const QString& html);
    static QString titleIn(const QString& html);
    static QString readPage(const QString& path);

private:
    QString m_folder;
};

} // namespace tallyfox::pagelamp
