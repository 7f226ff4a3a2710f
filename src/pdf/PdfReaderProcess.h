#pragma once

#include "core/ports/PdfText.h"

#include <QString>

namespace tallyfox {

// The words of a PDF file, read by the reader program tallyfox-pdftext in a process of its own:
// the page limit is its argument, the memory limit its address space (setrlimit in the child,
// with its processor time, no core file and no file written), the time limit a deadline after
// which it is killed, and what it hands back is read only up to the limit of words. Whatever the
// file does to that process (loops, runs out of memory, crashes), the caller gets a status.
// The password goes to it on its standard input, never on its command line. The desktop and the
// batch converter each make one and hand it to the intake.
class PdfReaderProcess final : public PdfText {
public:
    // The reader program at `program`; by default the installed one beside the running program,
    // or the one of the build.
    explicit PdfReaderProcess(QString program = defaultProgram());

    PdfExtraction extract(const QString& path, const std::optional<QString>& password,
                          const PdfLimits& limits) override;

    static QString defaultProgram();

private:
    QString m_program;
};

} // namespace tallyfox
