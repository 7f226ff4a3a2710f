/*
 * Runs the reader program once for each PDF and turns its exit code and output into a status, with
 * the pages on success. The child gets its limits before the program is executed, then the
 * password on standard input; a loop collects both output channels until the process ends, the
 * deadline passes or the text grows too long. Only after a normal end is the exit code matched
 * with the codes of pdfwords and the output parsed. Nothing but the program's path is kept between
 * calls.
 */
#include "pdf/PdfReaderProcess.h"

#include "pdf/PdfWords.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

const QString programName = u"tallyfox-pdftext"_s;

// What the reader says on its standard error is kept only as far as it tells why it stopped.
constexpr qsizetype keptErrorBytes = 16 * 1024;

// Soft and hard limit are equal, so a child without privileges cannot raise the limit again.
void limit(int resource, rlim_t value)
{
    const rlimit limits{value, value};
    setrlimit(resource, &limits);
}

PdfExtraction status(PdfExtraction::Status status)
{
    PdfExtraction extraction;
    extraction.status = status;
    return extraction;
}

// The reader's own words when the loader or the library could not get memory.
bool saysOutOfMemory(const QByteArray& errors)
{
    // Looks for these exact words only; an empty or different text gives false, and the caller
    // then reports Damaged.
    return errors.contains("Out of memory") || errors.contains("failed to map segment") ||
           errors.contains("cannot allocate memory") || errors.contains("std::bad_alloc");
}

} // namespace

PdfReaderProcess::PdfReaderProcess(QString program) : m_program(std::move(program)) {}

QString PdfReaderProcess::defaultProgram()
{
    // Installed, the reader lives in the application's helper folder; in the build, where the
    // build put it.
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString installed = QDir::cleanPath(
        programFolder.filePath(QStringLiteral(TALLYFOX_HELPER_FROM_BINDIR "/") + programName));
    if (QFileInfo(installed).isExecutable())
        return installed;
    const QString built = QStringLiteral(TALLYFOX_PDFTEXT_BUILD);
    if (!built.isEmpty() && QFileInfo(built).isExecutable())
        return built;
    // Neither file can be run: the installed path is returned all the same, so extract() answers
    // NoReader and names it in the reason.
    return installed;
}

PdfExtraction PdfReaderProcess::extract(const QString& path, const std::optional<QString>& password,
                                        const PdfLimits& limits)
{
    if (!QFileInfo(m_program).isExecutable()) {
        PdfExtraction missing = status(PdfExtraction::Status::NoReader);
        missing.reason = u"the program %1 is not there"_s.arg(m_program);
        return missing;
    }

    QProcess process;
    // The floors of 16 MiB and one second apply before the cast, since a negative limit would
    // become a huge unsigned number.
    const rlim_t memory = static_cast<rlim_t>(std::max<qint64>(limits.memoryLimitBytes, 16 * 1024 * 1024));
    const rlim_t seconds = static_cast<rlim_t>(std::max(limits.timeLimitSeconds, 1));
    process.setChildProcessModifier([memory, seconds] {
        // Only calls that are safe between fork and exec.
        limit(RLIMIT_AS, memory);
        // At the soft limit the kernel sends SIGXCPU, at the hard one, a second later, SIGKILL.
        // Both are read as TooSlow below.
        const rlimit cpu{seconds, seconds + 1};
        setrlimit(RLIMIT_CPU, &cpu);
        limit(RLIMIT_CORE, 0);
        // Concerns files only; writing to the pipes goes on.
        limit(RLIMIT_FSIZE, 0);
    });
    process.setProgram(m_program);
    process.setArguments({u"--max-pages"_s, QString::number(std::max(limits.maximumPages, 1)), path});
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(10000)) {
        PdfExtraction missing = status(PdfExtraction::Status::NoReader);
        missing.reason = process.errorString();
        return missing;
    }
    // The first byte tells whether a password follows, so an empty password ("1" alone) differs
    // from none ("0").
    QByteArray given = password ? '1' + password->toUtf8() : QByteArray("0");
    process.write(given);
    given.fill('\0');
    // QProcess closes the channel once the pending bytes are written, so the reader gets the whole
    // password and then the end of input.
    process.closeWriteChannel();

    // Counts elapsed time, unlike the processor limit, so a reader that merely waits is stopped
    // too.
    const QDeadlineTimer deadline{std::chrono::seconds{seconds}};
    QByteArray output;
    QByteArray errors;
    const qint64 most = std::max<qint64>(limits.maximumTextBytes, 1024);
    const auto stop = [&process](PdfExtraction::Status why) {
        process.kill();
        process.waitForFinished(5000);
        return status(why);
    };
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired())
            return stop(PdfExtraction::Status::TooSlow);
        // Short waits let the deadline and the size be checked even while the reader is silent.
        // Neither wait is longer than the time left.
        if (!process.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200))))
            process.waitForFinished(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 50)));
        output += process.readAllStandardOutput();
        errors += process.readAllStandardError();
        // Keeps the end, where the last words before a stop stand.
        if (errors.size() > keptErrorBytes)
            errors = errors.right(keptErrorBytes);
        if (output.size() > most)
            return stop(PdfExtraction::Status::TooMuchText);
    }
    // Output that arrived between the last read and the exit is still buffered and counts towards
    // the same limit.
    output += process.readAllStandardOutput();
    errors += process.readAllStandardError();
    if (output.size() > most)
        return status(PdfExtraction::Status::TooMuchText);

    // After a crash the exit code is read as the signal's number. Other signals, such as SIGABRT,
    // are told apart by the error text.
    if (process.exitStatus() == QProcess::CrashExit) {
        // Killed for its processor time, or out of memory where the library aborts.
        if (process.exitCode() == SIGXCPU || process.exitCode() == SIGKILL)
            return status(PdfExtraction::Status::TooSlow);
        return status(saysOutOfMemory(errors) ? PdfExtraction::Status::TooMuchMemory
                                              : PdfExtraction::Status::Damaged);
    }
    switch (process.exitCode()) {
    case pdfwords::exitRead:
        if (std::optional<std::vector<PdfPage>> pages = pdfwords::parse(output, limits.maximumPages)) {
            PdfExtraction read = status(PdfExtraction::Status::Read);
            read.pageCount = static_cast<int>(pages->size());
            // Must come before the move, which empties the vector.
            read.pages = std::move(*pages);
            return read;
        }
        return status(PdfExtraction::Status::Damaged);
    case pdfwords::exitNeedsPassword:
        return status(PdfExtraction::Status::NeedsPassword);
    case pdfwords::exitWrongPassword:
        return status(PdfExtraction::Status::WrongPassword);
    case pdfwords::exitTooManyPages: {
        PdfExtraction tooMany = status(PdfExtraction::Status::TooManyPages);
        // Reads the count line only, because parse() refuses a count above the limit. 0 stands for
        // a count that cannot be read.
        tooMany.pageCount = pdfwords::pageCount(output).value_or(0);
        return tooMany;
    }
    case pdfwords::exitOutOfMemory:
        return status(PdfExtraction::Status::TooMuchMemory);
    default:
        // The loader ends with a code of its own when it cannot map a library, so the error text
        // is searched here too.
        return status(saysOutOfMemory(errors) ? PdfExtraction::Status::TooMuchMemory
                                              : PdfExtraction::Status::Damaged);
    }
}

} // namespace tallyfox
