// tallyfox-statement-pdf: writes bank statements as PDF from the corpus CSVs, with Qt's PDF
// writer, the way banks lay them out: a title, an account block, a table with right-aligned
// amounts and a running balance, two or more pages each with the page header, the column titles
// and a footer with the page number. The PDF tests read them.
//   tallyfox-statement-pdf CORPUS_CSV_FOLDER OUTPUT_FOLDER         every layout, and a scanned page
//   tallyfox-statement-pdf CORPUS_CSV_FOLDER OUTPUT_FOLDER PAGES   the day-first layout on PAGES pages
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QStringDecoder>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// ---- the CSV ----------------------------------------------------------------------------------

QList<QStringList> readCsv(const QString& path, QChar separator)
{
    // A file that cannot be opened gives the same empty list as an empty file; writeStatement()
    // turns both into a failure.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // While this is set, separators and line ends are plain text of the field, so a field may span
    // lines.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Tested before the closing quote: a doubled quote inside quotes stands for one, so "a
            // ""b""" reads as a "b". The extra step skips the second of the pair.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field.append(u'"');
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field.append(c);
            }
        } else if (c == u'"') {
            // A quote opens a quoted stretch anywhere in a field, not only at its start, and is
            // itself not kept.
            quoted = true;
        } else if (c == separator) {
            row.append(field);
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            // Carriage return and line feed together end one row; either alone ends a row too.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            row.append(field);
            field.clear();
            // A blank line arrives as one empty field and is dropped. A line of separators alone
            // has more fields and is kept.
            if (!(row.size() == 1 && row.front().isEmpty()))
                rows.append(row);
            row.clear();
        } else {
            field.append(c);
        }
    }
    // The last row, when the file does not end with a line break.
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

// ---- amounts ----------------------------------------------------------------------------------

// An amount of the CSV in cents: "1,000.00", "$75.00", "827,75" (decimal comma), "2500".
qint64 cents(QString text, bool decimalComma)
{
    text.remove(u'$');
    // The grouping dots must go before the comma becomes the decimal point: "1.234,56" turns into
    // "1234,56", then "1234.56", and ends as 123456 cents. The other way round, the decimal point
    // would be removed as well.
    if (decimalComma) {
        text.remove(u'.');
        text.replace(u',', u'.');
    } else {
        text.remove(u',');
    }
    // Rounded, not cut off, because decimals are seldom exact in binary: 1.15 times 100 falls just
    // below 115. Text that is no number counts as 0.
    return qRound64(text.toDouble() * 100);
}

// The way back from cents() to text: 1234567 becomes "12,345.67", or "12.345,67" with a decimal
// comma.
QString written(qint64 amount, bool decimalComma)
{
    // The sign is taken off first, since -5 cents divided by 100 is 0 and would lose it; this way
    // it gives "-0.05".
    const bool negative = amount < 0;
    const qint64 magnitude = negative ? -amount : amount;
    QString units = QString::number(magnitude / 100);
    // Works from the right, so earlier insertions do not move later positions: "1234567" is split
    // at 4, then at 1. Stopping above 0 keeps "123" free of a leading separator.
    for (qsizetype at = units.size() - 3; at > 0; at -= 3)
        units.insert(at, decimalComma ? u'.' : u',');
    // Padded to two digits, so 5 cents print as "05".
    const QString fraction = u"%1"_s.arg(magnitude % 100, 2, 10, QChar(u'0'));
    return (negative ? u"-"_s : QString()) + units + (decimalComma ? u',' : u'.') + fraction;
}

// ---- layouts ----------------------------------------------------------------------------------

struct Column {
    QString title;
    double width; // points
    bool right;   // right-aligned (amounts)
    bool wraps = false;
};

// One kind of statement: where its rows come from, how a CSV row becomes cells, and how the page
// looks. The cells must come in the order of the columns, and the widths with their gaps must fit
// between the left edge and the end of the title rule at 555 points.
struct Layout {
    QString file;
    QString corpus;
    QChar separator;
    // Rows dropped from the top of the CSV before any reach `cells`.
    int headerRows;
    QStringList bank; // the page header: the bank's name and the statement's title
    QStringList account;
    QList<Column> columns;
    // The cells of one CSV row; the balance before the row is in `balance`, which it updates.
    std::function<QStringList(const QStringList& row, qint64& balance)> cells;
    // In cents, like the running balance. It has no effect where `cells` copies the balance from
    // the CSV.
    qint64 openingBalance;
    bool decimalComma;
    // Replaced by a fixed number when a page count is asked for.
    int rowsPerPage;
    // Empty leaves out the closing line.
    QString closingLabel;
};

// The order matters: main() takes the day-first layout by its position, index 2.
QList<Layout> layouts()
{
    QList<Layout> all;
    // One signed amount column: Mint's export, the debit rows negative.
    all.append({u"one-amount-column.pdf"_s,
                u"csv2ofx-mint.csv"_s,
                QChar(u','),
                1,
                {u"Fernhill Savings Bank"_s, u"Statement of your current account"_s},
                {u"Account holder:   Pat Example"_s, u"Account number:   0042 7781 93"_s},
                {{u"Date"_s, 48, false},
                 {u"Description"_s, 110, false},
                 {u"Details"_s, 80, false},
                 {u"Category"_s, 70, false},
                 {u"Amount"_s, 70, true},
                 {u"Balance"_s, 70, true}},
                [](const QStringList& r, qint64& balance) {
                    // The CSV amount carries no sign; the word in the fifth field supplies it. A
                    // debit of 100.00 on the opening 500000 cents leaves 490000, printed as
                    // "4,900.00".
                    const qint64 amount = cents(r[3], false) * (r[4] == u"debit"_s ? -1 : 1);
                    balance += amount;
                    return QStringList{
                        r[0], r[1], r[2], r[5], written(amount, false), written(balance, false)};
                },
                500000,
                false,
                3,
                u"Closing balance"_s});
    // Separate withdrawal and deposit columns: Schwab's checking export, dollar signs, a check
    // number column that most rows leave empty, the bank's running balance.
    all.append(
        {u"debit-and-credit-columns.pdf"_s,
         u"csv2ofx-schwab-checking.csv"_s,
         QChar(u','),
         1,
         {u"Charles Schwab Bank"_s, u"Checking Account Statement"_s},
         {u"Account: Schwab Bank Investor Checking"_s, u"Account number:   4400-1234-5678"_s},
         {{u"Date"_s, 46, false},
          {u"Type"_s, 44, false},
          {u"Check"_s, 30, true},
          {u"Description"_s, 150, false},
          {u"Withdrawal"_s, 54, true},
          {u"Deposit"_s, 54, true},
          {u"Balance"_s, 54, true}},
         [](const QStringList& r, qint64&) { return QStringList{r[0], r[2], r[3], r[4], r[5], r[6], r[7]}; },
         0,
         false,
         3,
         QString()});
    // Day-first dates and decimal commas: Knab's export, the debits negative, a description
    // column that many rows leave empty.
    all.append({u"day-first-decimal-comma.pdf"_s,
                u"ofxs-dutch-Knab_transactieoverzicht_ok.csv"_s,
                QChar(u';'),
                2,
                {u"Knab Bank"_s, u"Rekeningoverzicht"_s},
                {u"Rekeninghouder:   G. Janssen"_s, u"Rekeningnummer:   NL99 KNAB 9999 9999 99"_s},
                {{u"Datum"_s, 56, false},
                 {u"Tegenpartij"_s, 150, false},
                 {u"Omschrijving"_s, 110, false},
                 {u"Bedrag"_s, 70, true},
                 {u"Saldo"_s, 80, true}},
                [](const QStringList& r, qint64& balance) {
                    // A "D" in the fourth field marks a debit. The opening 1234567 cents stand for
                    // "12.345,67".
                    const qint64 amount = cents(r[4], true) * (r[3] == u"D"_s ? -1 : 1);
                    balance += amount;
                    return QStringList{r[1], r[6], r[9], written(amount, true), written(balance, true)};
                },
                1234567,
                true,
                20,
                QString()});
    // A description that wraps onto a second line: ING Spain's export in a narrow column.
    all.append({u"wrapped-description.pdf"_s,
                u"csv2ofx-ingesp.csv"_s,
                QChar(u','),
                1,
                {u"ING Direct"_s, u"Extracto de cuenta"_s},
                {u"Titular:   A. Ejemplo"_s, u"Cuenta:   ES00 1465 0100 9999 9999 9999"_s},
                {{u"Fecha"_s, 52, false},
                 {u"Descripción"_s, 130, false, true},
                 {u"Categoría"_s, 120, false},
                 {u"Importe"_s, 60, true},
                 {u"Saldo"_s, 60, true}},
                [](const QStringList& r, qint64&) {
                    // Amount and balance are copied as the file writes them, so neither the
                    // opening balance nor the decimal comma setting plays a part here.
                    return QStringList{r[0], r[3], r[1], r[6], r[7]};
                },
                0,
                false,
                6,
                u"Saldo final"_s});
    return all;
}

// ---- writing ----------------------------------------------------------------------------------

constexpr double pageWidth = 595;
// A4 in points. This fits the writer's 72 dots to the inch and zero margins, where one painter
// unit is one point and the origin is the corner of the sheet.
constexpr double pageHeight = 842;
constexpr double left = 40;
constexpr double rowHeight = 12;
constexpr double columnGap = 12;

// Fills each line with as many words as fit. Runs of spaces shrink to one.
QStringList wrapped(const QString& text, const QFontMetricsF& metrics, double width)
{
    QStringList lines;
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        // The test for an empty line lets a word wider than the column stand alone, unbroken,
        // instead of leaving an empty line before it.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines.append(line);
            line = word;
        } else {
            line = longer;
        }
    }
    // Empty text still gives one empty line, so the caller has at least one line for each cell.
    if (!line.isEmpty() || lines.isEmpty())
        lines.append(line);
    return lines;
}

// Builds the whole table first and draws afterwards: the balance has to run through the rows in
// order, and the first footer already needs the total number of pages. A `pagesWanted` of 0 keeps
// the layout's own rows and page length.
bool writeStatement(const Layout& layout, const QString& corpus, const QString& out, int pagesWanted)
{
    QList<QStringList> rows = readCsv(corpus + u'/' + layout.corpus, layout.separator);
    rows = rows.mid(layout.headerRows);
    // Also guards what follows: the loop that repeats the rows would never end on an empty list,
    // and the closing line reads the last row.
    if (rows.isEmpty())
        return false;
    int rowsPerPage = layout.rowsPerPage;
    if (pagesWanted > 0) {
        // Enough rows, the file's own over and over, for that many pages.
        rowsPerPage = 30;
        // A copy, so that each turn adds one file's worth and not the doubled list.
        const QList<QStringList> once = rows;
        // For 3 pages 90 rows are needed: a file of 40 grows to 120 and is then cut to 90. The
        // product is taken in qsizetype to keep it from overflowing int.
        while (rows.size() < qsizetype(pagesWanted) * rowsPerPage)
            rows += once;
        rows = rows.mid(0, qsizetype(pagesWanted) * rowsPerPage);
    }
    qint64 balance = layout.openingBalance;
    QList<QStringList> table;
    for (const QStringList& row : rows)
        table.append(layout.cells(row, balance));
    // Rounds up, so a part-filled page counts: 7 rows at 3 a page give 3 pages.
    const int pages = int((table.size() + rowsPerPage - 1) / rowsPerPage);

    QPdfWriter writer(out);
    // Set before the painter begins and the metrics are made, as both take their units from it.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(layout.bank.join(u" - "_s));
    writer.setCreator(u"tallyfox-statement-pdf"_s);
    QPainter painter(&writer);
    QFont body(u"DejaVu Sans"_s);
    body.setPointSizeF(7.5);
    QFont bold(body);
    bold.setBold(true);
    QFont title(body);
    title.setPointSizeF(13);
    title.setBold(true);
    // Measured for the PDF writer and not the screen, so that wrapping uses the same units as the
    // column widths. Only valid for text in the body font.
    const QFontMetricsF metrics(body, &writer);

    // Right-aligned text ends at the column's right edge, which lines up the decimals of the
    // amounts.
    const auto cell = [&painter](double x, double y, double width, const QString& text, bool right) {
        painter.drawText(QRectF(x, y, width, rowHeight),
                         (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
    };
    // Leaves the body font set, which the table rows drawn next rely on.
    const auto columnTitles = [&](double y) {
        painter.setFont(bold);
        double x = left;
        for (const Column& column : layout.columns) {
            cell(x, y, column.width, column.title, column.right);
            x += column.width + columnGap;
        }
        painter.setPen(QPen(Qt::black, 0.5));
        painter.drawLine(QPointF(left, y + rowHeight + 1), QPointF(pageWidth - left, y + rowHeight + 1));
        painter.setFont(body);
    };

    // Runs on across pages; each page takes up where the last one stopped.
    qsizetype next = 0;
    for (int page = 1; page <= pages; ++page) {
        // The writer starts with a page already open, so only later pages ask for one.
        if (page > 1)
            writer.newPage();
        painter.setFont(title);
        painter.drawText(QPointF(left, 48), layout.bank.value(0));
        painter.setFont(bold);
        painter.drawText(QPointF(left, 64), layout.bank.value(1));
        double y = 90;
        // The account block stands on the first page only. Its two lines and the gap move the
        // table from 90 down to 134.
        if (page == 1) {
            painter.setFont(body);
            for (const QString& line : layout.account) {
                painter.drawText(QPointF(left, y), line);
                y += rowHeight;
            }
            y += 20;
        }
        columnTitles(y);
        y += rowHeight + 6;
        // Ends at a full page or at the end of the table. The vertical position is not compared
        // with the footer, so the rows per page must leave it room, wrapped lines included.
        for (int r = 0; r < rowsPerPage && next < table.size(); ++r, ++next) {
            const QStringList& cells = table.at(next);
            double x = left;
            int height = 1;
            for (qsizetype c = 0; c < layout.columns.size(); ++c) {
                const Column& column = layout.columns.at(c);
                // value() gives empty text where a row has fewer cells than there are columns.
                const QStringList lines = column.wraps ? wrapped(cells.value(c), metrics, column.width)
                                                       : QStringList{cells.value(c)};
                for (qsizetype l = 0; l < lines.size(); ++l)
                    cell(x, y + double(l) * (rowHeight - 2), column.width, lines.at(l), column.right);
                height = std::max(height, int(lines.size()));
                x += column.width + columnGap;
            }
            // The tallest cell sets the height of the row: two lines take 12 + 10 = 22 points.
            y += rowHeight + double(height - 1) * (rowHeight - 2);
        }
        if (page == pages && !layout.closingLabel.isEmpty()) {
            y += 8;
            painter.setFont(bold);
            painter.drawText(QPointF(left, y + 9), layout.closingLabel);
            // Adds up all columns and then steps back over the last one. In the first layout that
            // is 560 - 70 - 12 = 478, the left edge of the balance column.
            double x = left;
            for (const Column& column : layout.columns)
                x += column.width + columnGap;
            // Repeats the last cell of the last row, so a layout with a closing label needs the
            // balance as its last column.
            cell(x - layout.columns.last().width - columnGap, y, layout.columns.last().width,
                 table.last().last(), true);
            painter.setFont(body);
        }
        painter.setFont(body);
        // The box spans the whole sheet, which centres the number on the page and not on the
        // table.
        painter.drawText(QRectF(0, pageHeight - 40, pageWidth, rowHeight), Qt::AlignHCenter,
                         u"Page %1 of %2"_s.arg(page).arg(pages));
    }
    // Finishes the document; its result is the result of the whole statement.
    return painter.end();
}

// A statement as a scanner makes it: the page is a picture, the PDF holds no text.
bool writeScan(const QString& out)
{
    // As many pixels as the page has points, so the picture lands on the page at one pixel to a
    // point.
    QImage picture(595, 842, QImage::Format_Grayscale8);
    picture.fill(Qt::white);
    {
        // The inner block ends this painter before the picture is drawn into the PDF.
        QPainter onPicture(&picture);
        QFont font(u"DejaVu Sans"_s);
        // In pixels, so the size does not depend on the resolution the image reports.
        font.setPixelSize(14);
        onPicture.setFont(font);
        onPicture.drawText(QPointF(40, 60), u"Fernhill Savings Bank"_s);
        onPicture.drawText(QPointF(40, 100), u"06/12/2015   Transfer from Checking   -1,000.00"_s);
    }
    QPdfWriter writer(out);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.drawImage(QRectF(0, 0, pageWidth, pageHeight), picture);
    return painter.end();
}

} // namespace

// Exits with 2 for a wrong number of arguments, 1 when a PDF could not be written and 0 otherwise.
int main(int argc, char* argv[])
{
    // Must come before the application object, which picks its platform when it is made. Offscreen
    // lets the tool run without a display; a platform already chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 3 && arguments.size() != 4) {
        std::fputs("usage: tallyfox-statement-pdf CORPUS_CSV_FOLDER OUTPUT_FOLDER [PAGES]\n", stderr);
        return 2;
    }
    const QString corpus = arguments[1];
    const QString out = arguments[2];
    QDir().mkpath(out);
    if (arguments.size() == 4) {
        // Text that is no number becomes 0 and fails the test below, so nothing is written.
        const int pages = arguments[3].toInt();
        // A copy, because the list it comes from is gone after this statement.
        const Layout layout = layouts().at(2);
        return pages > 0 &&
                       writeStatement(layout, corpus, out + u"/statement-%1-pages.pdf"_s.arg(pages), pages)
                   ? 0
                   : 1;
    }
    // Stops at the first layout that fails; the files written before it stay.
    for (const Layout& layout : layouts()) {
        if (!writeStatement(layout, corpus, out + u'/' + layout.file, 0)) {
            std::fprintf(stderr, "tallyfox-statement-pdf: %s not written\n", qPrintable(layout.file));
            return 1;
        }
    }
    return writeScan(out + u"/scanned.pdf"_s) ? 0 : 1;
}
