// tallyfox-pdftext: the words of a PDF file with their boxes, page by page, for Tallyfox (see
// pdf/PdfWords.h for what goes in and out). It is the only part of Tallyfox that reads PDF, and
// it runs as a process of its own under the limits its caller sets, so that a hostile file can
// stop only this process.
//   tallyfox-pdftext --max-pages N FILE   < "0" | "1" PASSWORD
#include "pdf/PdfWords.h"

#include <poppler-qt6.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <new>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tallyfox;

namespace {

// The caller gives the process a memory limit: running out of it is said by the exit code.
[[noreturn]] void outOfMemory()
{
    _exit(pdfwords::exitOutOfMemory);
}

void quiet(const QString&, const QVariant&) {}

bool write(const QByteArray& bytes)
{
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) ==
           static_cast<std::size_t>(bytes.size());
}

// What standard input holds: no password, or one.
std::optional<QByteArray> readPassword()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray given = in.read(64 * 1024);
    if (!given.startsWith('1'))
        return std::nullopt;
    return given.mid(1);
}

// A PDF file ends with "%%EOF" (some programs leave a few bytes after it). One cut short, a
// download that broke off, may still show its first pages: it is refused rather than read in
// part, so that no transaction is silently left out.
bool complete(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 tail = 1024;
    if (file.size() > tail && !file.seek(file.size() - tail))
        return false;
    return file.read(tail).contains("%%EOF");
}

} // namespace

int main(int argc, char* argv[])
{
    std::set_new_handler(outOfMemory);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (arguments.size() != 3 || arguments[0] != u"--max-pages"_s)
        return pdfwords::exitUsage;
    bool ok = false;
    const int maximumPages = arguments[1].toInt(&ok);
    if (!ok || maximumPages < 1)
        return pdfwords::exitUsage;
    const QString path = arguments[2];

    // Poppler's own complaints about a damaged file go nowhere: the exit code says what matters.
    Poppler::setDebugErrorFunction(quiet, QVariant());
    std::optional<QByteArray> password = readPassword();

    if (!complete(path))
        return pdfwords::exitDamaged;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document)
        return pdfwords::exitDamaged;
    if (document->isLocked()) {
        if (!password)
            return pdfwords::exitNeedsPassword;
        // Passwords of the older encryptions are Latin-1 bytes, of the newest UTF-8.
        bool locked = document->unlock(*password, *password);
        if (locked) {
            const QByteArray latin1 = QString::fromUtf8(*password).toLatin1();
            if (latin1 != *password)
                locked = document->unlock(latin1, latin1);
        }
        password->fill('\0');
        if (locked || document->isLocked())
            return pdfwords::exitWrongPassword;
    }

    const int count = document->numPages();
    if (!write(pdfwords::header()) || !write(pdfwords::pagesLine(count)))
        return pdfwords::exitDamaged;
    if (count > maximumPages) {
        std::fflush(stdout);
        return pdfwords::exitTooManyPages;
    }
    for (int i = 0; i < count; ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        QByteArray out;
        if (!page) {
            out = pdfwords::pageLine(0, 0);
        } else {
            const QSizeF size = page->pageSizeF();
            out = pdfwords::pageLine(size.width(), size.height());
            for (const std::unique_ptr<Poppler::TextBox>& box : page->textList()) {
                const QRectF r = box->boundingBox();
                out += pdfwords::wordLine({box->text(), r.x(), r.y(), r.width(), r.height()});
            }
        }
        if (!write(out))
            return pdfwords::exitDamaged;
    }
    if (!write(pdfwords::endLine()) || std::fflush(stdout) != 0)
        return pdfwords::exitDamaged;
    return pdfwords::exitRead;
}
