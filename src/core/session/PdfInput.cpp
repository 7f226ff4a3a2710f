/*
 * Turns a PDF file into UTF-8 text that a session can take in as it does a text file's. `read`
 * checks the file itself, has the reader extract its words, asking for a password where one is
 * needed, and turns a failed status into a refusal with its own message. Words that come through
 * are rebuilt into lines, measured once more and put into the input as the last step. An empty
 * result means success; otherwise the caller gets the refusal, and the input is as it was.
 */
#include "core/session/PdfInput.h"

#include "core/base/InputFile.h"
#include "core/base/TextEncoding.h"
#include "core/base/MessageText.h"
#include "core/informat/PdfLines.h"
#include "core/prefs/Settings.h"
#include "core/session/SessionText.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tallyfox::pdfinput {

namespace {

// Wrong passwords the user may give for one file before it is refused.
constexpr int passwordTries = 3;

intake::Refusal refused(const QString& title, const QString& format, const Input& input)
{
    return {title, format, input.source, std::nullopt};
}

intake::Refusal notRead(const QString& format, const Input& input)
{
    return refused(pdftext::notReadTitle, format, input);
}

// The refusal of an input larger than "MaximumInputSize": what it is (%2) and the limit (%3).
intake::Refusal tooLarge(const QString& what, const Input& input)
{
    return refused(sessiontext::inputTooLargeTitle,
                   QString(sessiontext::inputTooLargeText)
                       .replace(u"%2"_s, what)
                       .replace(u"%3"_s, QString::number(settings::maximumInputMegabytes()) + u" MB"_s),
                   input);
}

// The file itself, before any reader sees it: a regular file within "MaximumInputSize".
std::optional<intake::Refusal> checkFile(const QString& path, const Input& input)
{
    const inputfile::Look look = inputfile::look(path);
    switch (look.kind) {
    case inputfile::Kind::Regular:
        break;
    case inputfile::Kind::Missing: {
        // The look tells only that the file is missing. Opening it makes the system give its
        // reason, which the message takes from the error string.
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // This text is already complete, with source and reason filled in, so the refusal carries
        // no source beside it, unlike those built by `refused`.
        return intake::Refusal{
            sessiontext::fileNotReadTitle,
            formatWithArgument(sessiontext::fileNotReadText, input.source)
                .replace(u"%2"_s, file.errorString().isEmpty() ? u"unknown error"_s : file.errorString()),
            std::nullopt, std::nullopt};
    }
    default:
        return refused(
            sessiontext::fileNotReadTitle,
            QString(sessiontext::notRegularFileText).replace(u"%2"_s, inputfile::kindText(look.kind)), input);
    }
    // A file exactly at the limit passes; one byte more is refused, before the reader has had to
    // open it.
    if (look.size > settings::maximumInputBytes())
        return tooLarge(inputfile::sizeText(look.size), input);
    return std::nullopt;
}

// The words of the file, asking for its password as long as it takes one that opens it.
PdfExtraction extractWithPassword(const QString& path, const Input& input, PdfReading& reading,
                                  const PdfLimits& limits)
{
    // The first attempt goes without a password, so a file that needs none never brings up the
    // question.
    PdfExtraction extraction = reading.text.extract(path, std::nullopt, limits);
    int wrong = 0;
    // Only wrong answers count. A protected file starts at NeedsPassword with `wrong` at 0; three
    // wrong passwords bring it to 3 and end the loop with WrongPassword still set, which `read`
    // turns into a refusal.
    while ((extraction.status == PdfExtraction::Status::NeedsPassword ||
            extraction.status == PdfExtraction::Status::WrongPassword) &&
           wrong < passwordTries) {
        const bool again = extraction.status == PdfExtraction::Status::WrongPassword;
        std::optional<QString> password =
            reading.password.askPassword(formatWithArgument(pdftext::passwordMessage, input.source),
                                         again ? pdftext::wrongPasswordText : pdftext::passwordText);
        // Cancelling keeps the status of the last attempt: NeedsPassword when no password was
        // tried, WrongPassword after a failed one. The two lead to different messages in `read`.
        if (!password)
            break;
        extraction = reading.text.extract(path, password, limits);
        // The password goes no further than the reader.
        password->fill(u'\0');
        password.reset();
        if (extraction.status == PdfExtraction::Status::WrongPassword)
            ++wrong;
    }
    return extraction;
}

} // namespace

bool isPdfPath(const QString& path)
{
    // The content is not looked at. "March.PDF" matches since case is ignored, while a file named
    // just "pdf" has no suffix and does not.
    return QFileInfo(path).suffix().compare(pdftext::extension, Qt::CaseInsensitive) == 0;
}

PdfLimits limits()
{
    PdfLimits limits;
    limits.maximumPages = settings::pdfMaximumPagesSetting();
    limits.timeLimitSeconds = settings::pdfTimeLimitSeconds();
    // Widened before multiplying: a setting of 2048 MB gives 2147483648 bytes, one more than a
    // 32-bit int can hold.
    limits.memoryLimitBytes = qint64(settings::pdfMemoryLimitMegabytes()) * 1024 * 1024;
    // The words come with their boxes, each several times the size of its text.
    limits.maximumTextBytes = settings::maximumInputBytes() * 8;
    return limits;
}

std::optional<intake::Refusal> read(const QString& path, Input& input, PdfReading* reading)
{
    if (!reading)
        return notRead(pdftext::notHereText, input);
    if (std::optional<intake::Refusal> refusal = checkFile(path, input))
        return refusal;

    // The qualified name is needed: the variable being declared already hides the function
    // `limits` here. The same limits serve the reader and the messages below.
    const PdfLimits limits = pdfinput::limits();
    PdfExtraction extraction = extractWithPassword(path, input, *reading, limits);
    using Status = PdfExtraction::Status;
    switch (extraction.status) {
    case Status::Read:
        break;
    case Status::NeedsPassword:
        return notRead(pdftext::needsPasswordText, input);
    case Status::WrongPassword:
        return notRead(pdftext::wrongPasswordRefusedText, input);
    case Status::TooManyPages:
        return notRead(QString(pdftext::tooManyPagesText)
                           .replace(u"%2"_s, QString::number(extraction.pageCount))
                           .replace(u"%3"_s, QString::number(limits.maximumPages)),
                       input);
    case Status::TooSlow:
        return notRead(
            QString(pdftext::tooSlowText).replace(u"%2"_s, QString::number(limits.timeLimitSeconds)), input);
    case Status::TooMuchMemory:
        // Undoes the multiplication in `limits`, so the message shows the megabytes of the
        // setting.
        return notRead(QString(pdftext::tooMuchMemoryText)
                           .replace(u"%2"_s, QString::number(limits.memoryLimitBytes / (1024 * 1024))),
                       input);
    case Status::TooMuchText:
        return tooLarge(u"a PDF file with too much text"_s, input);
    case Status::Damaged:
        return notRead(pdftext::damagedText, input);
    case Status::NoReader:
        return notRead(QString(pdftext::noReaderText).replace(u"%2"_s, extraction.reason), input);
    }
    if (!pdflines::hasText(extraction.pages))
        return notRead(pdftext::noTextText, input);

    const QByteArray bytes = pdflines::rebuild(extraction.pages).toUtf8();
    // The words and their boxes are no longer needed once the text is rebuilt, so they are dropped
    // before the rest of the work.
    extraction.pages.clear();
    // A second limit on the same reading: the reader was allowed eight times this size for words
    // with boxes, but the plain text must fit the limit that applies to the file.
    if (bytes.size() > settings::maximumInputBytes())
        return tooLarge(u"a PDF file with "_s + inputfile::sizeText(bytes.size()) + u" of text"_s, input);
    // The text is read as the text of a UTF-8 file is, and written back so.
    const TextEncoding encoding = detectEncoding(bytes).encoding;
    // The one place where the input changes. It comes after the last check, so no refusal leaves a
    // half-filled input behind.
    input.setBytes(bytes, encoding);
    return std::nullopt;
}

} // namespace tallyfox::pdfinput
