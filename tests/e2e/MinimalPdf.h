#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tallyfox::test {

// PDF files written byte by byte, for what Qt's PDF writer cannot make: encryption with a
// password (the standard security handler, RC4 with a 40-bit key), thousands of pages, and
// objects nested deeper than any reader should follow.
struct MinimalPdf {
    QStringList lines;    // the text of the first page, one line each, in Helvetica from its top
    int pages = 1;        // the further pages repeat the first page's text
    QString userPassword; // not empty: encrypted, opened by this password
    int nesting = 0;      // arrays nested this deep in the first page's resources

    QByteArray bytes() const;
};

} // namespace tallyfox::test
