#pragma once

#include "core/ports/PdfText.h"

#include <QString>

#include <vector>

namespace tallyfox::pdflines {

// The text of a PDF statement rebuilt from its words' boxes so that the extraction engine reads
// it as it reads a copy of a bank's web page. The intake calls it with what the PDF reader
// (PdfText) found.
//
// - Words on one baseline form a line, left to right; lines run from the top of each page down.
// - Within a line, words close together (no wider apart than about a character and a half) form
//   a cell and are joined by one blank. Between cells comes a tab and then blanks in proportion
//   to the distance, at least two, so that every word starts about where it stands on the page:
//   the "MULTIPLE_BLANKS" kind cuts at the blanks, "COLUMNS" and "TABS_ONLY" at the tab, as a
//   browser's copy of a table puts a tab between its cells.
// - In a table (lines of several cells one below the other), a cell that a row leaves empty
//   (a debit column where the row has a credit) is still a tab and blanks, so that every row has
//   the same fields; the columns are those of the table's fullest rows (its column titles).
// - A cell's text that wraps onto the next line (a line with one cell, just below, starting
//   where a cell of the row above starts) is joined to that cell, as a web page keeps a wrapped
//   cell on one line.
// - Lines that repeat on most pages at the same height (the page's header and footer, the page
//   number counted as the same text) and column titles that repeat are kept once: a header where
//   it first occurs, a footer not at all.
// - A wide vertical gap becomes an empty line. Each line ends in a line feed.
QString rebuild(const std::vector<PdfPage>& pages);

// Whether any page holds a word (a scanned statement holds pictures only).
bool hasText(const std::vector<PdfPage>& pages);

} // namespace tallyfox::pdflines
