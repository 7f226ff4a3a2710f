#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tallyfox {

// One word as a PDF page places it: its text and its box in points, measured from the page's
// top-left corner (y grows downwards, so the box's bottom, y + height, lies on its baseline).
struct PdfWord {
    QString text;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct PdfPage {
    double width = 0;
    double height = 0;
    std::vector<PdfWord> words; // in the order the file draws them
};

// What one extraction may cost: a file that needs more is stopped, never the program.
struct PdfLimits {
    int maximumPages = 0;
    int timeLimitSeconds = 0;
    qint64 memoryLimitBytes = 0;
    qint64 maximumTextBytes = 0; // of the words with their boxes, as the reader hands them back
};

// What came of reading a PDF file's words.
struct PdfExtraction {
    enum class Status {
        Read,          // `pages` holds every page's words
        NeedsPassword, // encrypted: no password was given
        WrongPassword, // encrypted: the password given does not open it
        TooManyPages,  // `pageCount` is how many it has
        TooSlow,       // stopped at the time limit
        TooMuchMemory, // stopped at the memory limit
        TooMuchText,   // its words are more than `maximumTextBytes`
        Damaged,       // not a PDF that can be read, or the reading failed
        NoReader,      // the reader could not be started; `reason` says why
    };
    Status status = Status::Damaged;
    std::vector<PdfPage> pages;
    int pageCount = 0;
    QString reason;
};

// Reads the words of a PDF file. The core never reads PDF itself: the front ends hand it an
// implementation (the desktop and the batch converter run a reader process, src/pdf; tests
// script one), and the intake rebuilds the text from the words.
class PdfText {
public:
    virtual ~PdfText() = default;

    // The words of every page of the file at `path`, within `limits`; `password` opens an
    // encrypted file (none: it is tried without).
    virtual PdfExtraction extract(const QString& path, const std::optional<QString>& password,
                                  const PdfLimits& limits) = 0;
};

// Asks the user for the password of an encrypted file. The desktop shows a field that does not
// echo what is typed; the batch converter answers what its password file holds. The answer is
// used for one extraction and never kept or written anywhere.
class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;

    // `message` names the file; `informativeText` says why it is asked (again). None: the user
    // gave no password.
    virtual std::optional<QString> askPassword(const QString& message, const QString& informativeText) = 0;
};

// The two as the intake takes them.
struct PdfReading {
    PdfText& text;
    PasswordPrompt& password;
};

} // namespace tallyfox
