#pragma once

#include "core/ports/PdfText.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

// How the reader process (tallyfox-pdftext) hands the words of a PDF to the program that started
// it, and what its exit code means. Both sides compile this one file.
//
// Standard input: "0" (no password), or "1" followed by the password in UTF-8; nothing else.
// Standard output, one record a line, numbers in points written as C numbers:
//   TALLYFOX-PDF-WORDS 1
//   PAGES <count>
//   PAGE <width> <height>                  once for each page, before its words
//   W <x> <y> <width> <height> <text>      a word; "\\", "\n" and "\r" in it escaped as \\, \n, \r
//   END
namespace tallyfox::pdfwords {

// The exit codes of the reader process.
constexpr int exitRead = 0;
constexpr int exitUsage = 2;
constexpr int exitDamaged = 3;
constexpr int exitNeedsPassword = 4;
constexpr int exitWrongPassword = 5;
constexpr int exitTooManyPages = 6; // after the "PAGES" line
constexpr int exitOutOfMemory = 7;

QByteArray header();
QByteArray pagesLine(int count);
QByteArray pageLine(double width, double height);
QByteArray wordLine(const PdfWord& word);
QByteArray endLine();

// The pages of a complete output (it ends with "END"); none when it is not one, or holds more
// than `maximumPages` pages.
std::optional<std::vector<PdfPage>> parse(QByteArrayView output, int maximumPages);
// The count of the "PAGES" line, when the output begins with one.
std::optional<int> pageCount(QByteArrayView output);

} // namespace tallyfox::pdfwords
