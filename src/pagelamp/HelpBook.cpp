/*
 * Looks up pages, anchors, links and titles in a folder of HTML files, reading the disk afresh on
 * each call; the cleaned folder path is the only state. pageFor tries the named page, then the
 * anchor, then falls back to the title page. The text functions match patterns and do not parse
 * HTML, so attributes count only in double quotes and matches inside HTML comments count too.
 */
#include "pagelamp/HelpBook.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tallyfox::pagelamp {

// An empty folder stays empty and means no book; QDir would take an empty path for the current
// folder.
HelpBook::HelpBook(const QString& folder) : m_folder(folder.isEmpty() ? QString() : QDir::cleanPath(folder))
{}

bool HelpBook::isValid() const
{
    return !m_folder.isEmpty() && QFileInfo(QDir(m_folder).filePath(titlePage)).isFile();
}

QStringList HelpBook::pages() const
{
    if (!isValid())
        return {};
    QStringList found;
    const QDir root(m_folder);
    QDirIterator it(m_folder, {u"*.html"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(root.relativeFilePath(it.next()));
    // The title page is taken out before sorting and put back in front: about, index, zoom becomes
    // index, about, zoom. An index.html in a subfolder has another relative path and keeps its
    // sorted place.
    found.removeAll(titlePage);
    found.sort();
    found.prepend(titlePage);
    return found;
}

QString HelpBook::readPage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString HelpBook::relativePage(const QString& absolutePath) const
{
    if (m_folder.isEmpty())
        return {};
    // Cleaning resolves ".." before the comparison. For the book /b, /b/a/../x.html gives x.html,
    // while /b/../c.html gives ../c.html and is refused.
    const QString relative = QDir(m_folder).relativeFilePath(QDir::cleanPath(absolutePath));
    if (relative.isEmpty() || relative == u".."_s || relative.startsWith(u"../"_s) ||
        QDir::isAbsolutePath(relative))
        return {};
    return relative;
}

QString HelpBook::pageWithAnchor(const QString& anchor) const
{
    if (anchor.isEmpty())
        return {};
    const QStringList all = pages();
    // If an anchor occurs twice, the first page in the order of pages() wins. A page that cannot
    // be opened reads as empty text and is passed over.
    for (const QString& page : all) {
        if (anchorsIn(readPage(QDir(m_folder).filePath(page))).contains(anchor))
            return page;
    }
    return {};
}

QString HelpBook::pageFor(const QString& page, const QString& anchor) const
{
    if (!isValid())
        return {};
    if (!page.isEmpty()) {
        // A page is looked for only inside the book, however it is written.
        const QString inside = relativePage(QDir(m_folder).filePath(page));
        // isFile also turns away a folder, so such a request goes on to the anchor.
        if (!inside.isEmpty() && QFileInfo(QDir(m_folder).filePath(inside)).isFile())
            return inside;
    }
    const QString holder = pageWithAnchor(anchor);
    return holder.isEmpty() ? titlePage : holder;
}

QStringList HelpBook::anchorsIn(const QString& html)
{
    // An id counts on any element, a name only on an <a>, as form fields and meta tags have names
    // too. The result lists all ids before the names, not in page order.
    static const QRegularExpression ids(uR"re(<[a-zA-Z][^>]*\sid\s*=\s*"([^"]*)")re"_s);
    static const QRegularExpression names(uR"re(<a\s[^>]*\bname\s*=\s*"([^"]*)")re"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QRegularExpression* pattern : {&ids, &names}) {
        for (auto it = pattern->globalMatch(html); it.hasNext();)
            found.append(it.next().captured(1));
    }
    return found;
}

QStringList HelpBook::linksIn(const QString& html)
{
    // The white space required in front keeps attributes such as data-src from matching.
    static const QRegularExpression links(uR"re(\s(?:href|src)\s*=\s*"([^"]*)")re"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (auto it = links.globalMatch(html); it.hasNext();)
        found.append(it.next().captured(1));
    return found;
}

QString HelpBook::titleIn(const QString& html)
{
    // The lazy group stops at the first closing tag, and the dot may cross line breaks; simplified
    // then turns a title split over two lines into one.
    static const QRegularExpression title(uR"re(<title>(.*?)</title>)re"_s,
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    const auto match = title.match(html);
    return match.hasMatch() ? match.captured(1).simplified() : QString();
}

} // namespace tallyfox::pagelamp
