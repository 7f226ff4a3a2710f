#pragma once

#include "core/ports/PdfText.h"
#include "core/session/Input.h"
#include "core/session/Intake.h"

#include <QString>

#include <optional>

namespace tallyfox {

// The PDF messages. "%@" is the input's source; "%2" and "%3" as said.
namespace pdftext {
inline const QString extension = QStringLiteral("pdf");
inline const QString notReadTitle = QStringLiteral("PDF Not Read");
inline const QString noReaderText = QStringLiteral(
    "%@ is a PDF file, and the PDF reader of Tallyfox could not be started (%2), so it was not "
    "read.");
inline const QString notHereText =
    QStringLiteral("%@ is a PDF file, which this program cannot read.  Open it with Tallyfox, or convert it "
                   "with tallyfox-convert.");
inline const QString passwordMessage = QStringLiteral("%@ is protected by a password.");
inline const QString passwordText =
    QStringLiteral("Enter the password that opens it.  Tallyfox uses it to read this file only and does not "
                   "keep it.");
inline const QString wrongPasswordText =
    QStringLiteral("That password does not open it.  Enter the password that opens it.");
inline const QString needsPasswordText =
    QStringLiteral("%@ is protected by a password, and none was given, so its text was not read.");
inline const QString wrongPasswordRefusedText =
    QStringLiteral("%@ is protected by a password, and the password given does not open it, so its text "
                   "was not read.");
inline const QString noTextText = QStringLiteral(
    "%@ holds no text, only pictures of its pages: it is a scanned statement, perhaps.  Tallyfox reads the "
    "text of a PDF file, so it was not read.  Download the statement from your bank as a PDF with text, as "
    "CSV or as OFX instead, or copy the transactions from the bank's web page.");
inline const QString tooManyPagesText = QStringLiteral(
    "%@ has %2 pages; Tallyfox reads PDF files of at most %3 pages (the setting \"PdfMaximumPages\"), so it "
    "was not read.");
inline const QString tooSlowText = QStringLiteral(
    "Reading the text of %@ took longer than %2 seconds (the setting \"PdfTimeLimit\"), so it was stopped.  "
    "The file may be damaged, or made to keep a reader busy.");
inline const QString tooMuchMemoryText = QStringLiteral(
    "Reading the text of %@ needed more than %2 MB of memory (the setting \"PdfMemoryLimit\"), so it was "
    "stopped.  The file may be damaged, or made to exhaust a reader.");
inline const QString damagedText =
    QStringLiteral("%@ is damaged, or is not a PDF file that Tallyfox can read, so it was not read.");
} // namespace pdftext

namespace pdfinput {

// Whether the file at `path` is taken for a PDF file (by its extension).
bool isPdfPath(const QString& path);

// Reads the text of the PDF file at `path` into `input`: its words through `reading` (none: the
// front end reads no PDF), within the limits of the settings "PdfMaximumPages", "PdfTimeLimit"
// and "PdfMemoryLimit", asking for the password of an encrypted file; then the lines rebuilt
// from them (PdfLines), as UTF-8 text read byte for byte, as a text file's text is. Refused:
// what is not a regular file, a file or a text larger than "MaximumInputSize", a file without
// text, and every way reading it may fail.
std::optional<intake::Refusal> read(const QString& path, Input& input, PdfReading* reading);

// The limits of one reading, from the settings.
PdfLimits limits();

} // namespace pdfinput

} // namespace tallyfox
