// The help book as it is shipped: every link leads somewhere, every anchor is unique, every page
// can be reached from the title page; and the viewer's choice of page for a request.

#include "core/base/InfoPlist.h"
#include "pagelamp/HelpBook.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace tallyfox::pagelamp;
using namespace Qt::StringLiterals;

namespace {

// The path comes from the build as a macro, so the tests read the book's source folder wherever
// they are run from.
const QString bookSource = QStringLiteral(TALLYFOX_HELP_SOURCE);

// A link that starts with none of these is taken as one inside the book, such as a.html or #Top.
bool isExternal(const QString& link)
{
    return link.startsWith(u"http:"_s) || link.startsWith(u"https:"_s) || link.startsWith(u"mailto:"_s);
}

// The page is named relative to the book's folder, in the form that pages() gives and the tests
// below pass on.
QString pageText(const QString& page)
{
    return HelpBook::readPage(QDir(bookSource).filePath(page));
}

} // namespace

TEST(HelpBookTest, theBookIsTheFolderTheInformationListNames)
{
    EXPECT_EQ(infoValue(u"CFBundleHelpBookFolder"_s).toString(), QStringLiteral(TALLYFOX_HELP_BOOK_FOLDER));
    EXPECT_TRUE(HelpBook(bookSource).isValid());
}

TEST(HelpBookTest, everyLinkAndImageResolvesInsideTheBook)
{
    const HelpBook book(bookSource);
    for (const QString& page : book.pages()) {
        const QString text = pageText(page);
        EXPECT_FALSE(HelpBook::titleIn(text).isEmpty()) << page.toStdString() << " has no title";
        for (const QString& link : HelpBook::linksIn(text)) {
            if (isExternal(link))
                continue;
            const QUrl url(link);
            // A link such as #Top has an empty path and means the page it stands on. Others are
            // resolved from that page's folder: ../a.html on sub/b.html becomes sub/../a.html,
            // which is cleaned to a.html.
            const QString target =
                url.path().isEmpty() ? page : QDir::cleanPath(QFileInfo(page).path() + u'/' + url.path());
            const std::string where = QString(page + u": "_s + link).toStdString();
            // An empty answer means that the target is not inside the book. Both checks stop the
            // test, so the anchors are never looked for in a page that is not there.
            ASSERT_FALSE(book.relativePage(QDir(bookSource).filePath(target)).isEmpty()) << where;
            ASSERT_TRUE(QFile::exists(QDir(bookSource).filePath(target))) << where;
            if (url.hasFragment()) {
                EXPECT_TRUE(HelpBook::anchorsIn(pageText(target)).contains(url.fragment())) << where;
            }
        }
    }
}

TEST(HelpBookTest, anchorsAreUniqueInTheWholeBook)
{
    // A help button names only its anchor: the same anchor on two pages would be a guess.
    QHash<QString, QString> seen;
    const HelpBook book(bookSource);
    for (const QString& page : book.pages()) {
        for (const QString& anchor : HelpBook::anchorsIn(pageText(page))) {
            EXPECT_FALSE(seen.contains(anchor)) << anchor.toStdString() << " on " << page.toStdString()
                                                << " and " << seen.value(anchor).toStdString();
            // Stores the page of the latest find, so the message above can name both places when
            // the anchor turns up again.
            seen.insert(anchor, page);
        }
    }
}

TEST(HelpBookTest, everyPageCanBeReachedFromTheTitlePage)
{
    const HelpBook book(bookSource);
    // A search outwards from the title page: next holds the pages still to read, reached those
    // already found.
    QSet<QString> reached{HelpBook::titlePage};
    QStringList next{HelpBook::titlePage};
    while (!next.isEmpty()) {
        const QString page = next.takeFirst();
        for (const QString& link : HelpBook::linksIn(pageText(page))) {
            // Taking the path drops the fragment, so a.html and a.html#Alpha count as one page. A
            // bare #Top leaves an empty path and is passed over by the .html check.
            const QString path = QUrl(link).path();
            if (isExternal(link) || !path.endsWith(u".html"_s) || reached.contains(path))
                continue;
            // Marked when it is queued and not when it is read, so pages that link to each other
            // are read once and the loop ends.
            reached.insert(path);
            next.append(path);
        }
    }
    for (const QString& page : book.pages())
        EXPECT_TRUE(reached.contains(page)) << page.toStdString() << " is linked from no page";
}

TEST(HelpBookTest, aRequestShowsItsPageTheAnchorsPageOrTheTitlePage)
{
    // The book gets a folder of its own inside the temporary one, which leaves room beside it for
    // a file that is not part of the book.
    QTemporaryDir home;
    const QDir root(home.filePath(u"Book"_s));
    ASSERT_TRUE(root.mkpath(u"sub"_s));
    const auto write = [&](const QString& name, const QString& text) {
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    };
    write(u"index.html"_s, u"<h1 id=\"Top\">Book</h1>"_s);
    write(u"a.html"_s, u"<h2 id=\"Alpha\">A</h2><a name=\"Named\"></a>"_s);
    write(u"sub/b.html"_s, u"<p id=\"Beta\">B</p>"_s);
    // This file really exists, so a refusal to show it comes from where it lies and not from its
    // absence.
    write(u"../outside.html"_s, u"<p id=\"Outside\">not in the book</p>"_s);

    // Made only after the pages are written, so they are there whenever the book looks for them.
    const HelpBook book(root.path());
    struct Case {
        QString page, anchor, shown;
    };
    // An empty page or anchor means that the request did not name one. For example, missing.html
    // with Beta falls back to sub/b.html, where that anchor is.
    const QList<Case> cases = {
        {{}, {}, u"index.html"_s},
        {{}, u"Alpha"_s, u"a.html"_s},
        {{}, u"Named"_s, u"a.html"_s},
        {{}, u"Beta"_s, u"sub/b.html"_s},
        {{}, u"Nowhere"_s, u"index.html"_s},
        {u"sub/b.html"_s, u"Alpha"_s, u"sub/b.html"_s},  // a named page comes first
        {u"missing.html"_s, u"Beta"_s, u"sub/b.html"_s}, // then the anchor's page
        {u"../outside.html"_s, {}, u"index.html"_s},     // never a file outside the book
        {root.filePath(u"../outside.html"_s), u"Alpha"_s, u"a.html"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(book.pageFor(c.page, c.anchor), c.shown)
            << c.page.toStdString() << " #" << c.anchor.toStdString();
    // Without a book there is not even a title page to fall back on, so the answer is empty.
    EXPECT_EQ(HelpBook(home.filePath(u"none"_s)).pageFor({}, u"Alpha"_s), QString());
}
