#pragma once

#include "core/base/TextEncoding.h"
#include "core/base/TextTable.h"
#include "core/scan/FormatKeys.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <string>

namespace tallyfox {

struct FieldSeparator;

// What the engine answers, instead of a transaction's fields, for a transaction it cannot read:
// exactly three texts, errorrow::marker, one of the messages, and the transaction's text.
namespace errorrow {
inline const QString marker = QStringLiteral("ERROR");
// "%@" is the format's "Fields" value.
inline const QString invalidFormat =
    QStringLiteral("The following transaction has invalid %@ format; it cannot be processed: ");
inline const QString cannotInterpret =
    QStringLiteral("The transaction cannot be interpreted with the specified format.  Try re-defining the "
                   "format, paying very close attention to the instructions.");
inline const QString noDate = QStringLiteral(
    "The following transaction does not contain a date that can be interpreted; it cannot be processed: ");
// A date that reads as numbers but names no day: a month above 12 or a day past the end of
// its month, as a date written day first gives when it is read month first.
inline const QString impossibleDate =
    QStringLiteral("The following transaction has a date that does not exist (a month above 12, or a day "
                   "after the end of its month); it cannot be processed: ");

// Whether a transaction's fields are an error row.
inline bool isErrorRow(const QStringList& fields)
{
    return fields.size() == 3 && fields.first() == marker;
}
} // namespace errorrow

// The separator choices of the learning dialogue's second window: the tags of its radio cells.
namespace separatortag {
inline constexpr int initialBlanks = 0;
inline constexpr int columns = 1;
inline constexpr int count = 2;
inline constexpr int tabsOnly = 3;
inline constexpr int multipleBlanks = 4;
inline constexpr int csv = 5;
inline constexpr int columnsAtDistance = 6; // "COLUMNS" with the date at its measured distance
inline constexpr int ssv = 7;
} // namespace separatortag

// What the second window's controls say when the sample table is rebuilt.
struct SampleTableControls {
    bool oneTransactionPerLine = false; // oneTransactionPerLineSwitch
    bool nonUScharacters = false;       // nonUScharactersSwitch
    int separatorTag = -1;              // the chosen separator cell; other tags keep "Fields"
    qint64 distanceFromNewline = 0;     // measured when the date was selected
    int columnCount = 0;                // the sample table's columns
    double enclosingWidth = 0;          // the width of the view enclosing the table, in points
};

// How the sample table is to be shown after a rebuild.
struct SampleTableLayout {
    int sizedColumns = 0;       // the first columns, all of the same width
    int columnWidth = 0;        // in whole points
    qsizetype selectedRow = -1; // the first row; -1 when there is none
};

// The text extraction engine: cuts text without structure into one text per transaction at the
// transaction dates an input format describes, then each transaction's text into fields, reads
// its date, passes over transactions outside the date range, and hands the fields to the
// readers (bank and investment text). It also builds the learning dialogue's sample table, as
// data. One instance, owned by the session controller; a reader prepares a text once and then
// asks for the next transaction until there is none. Uses the scanners' process-wide counters.
// Main thread only.
class Extract {
public:
    // The learning dialogue's sample table shows at most this many columns and field texts of
    // at most this many bytes.
    static constexpr int maxShownColumns = 24;
    static constexpr int maxShownFieldBytes = 255;

    // Splits `cString` (a NUL-terminated Mac OS Roman byte string) with `format` and makes the
    // first transaction the next one. Answers whether any transaction text was found.
    // The encoding of the text it reads (Mac OS Roman until set): the fields become text in it.
    void setTextEncoding(TextEncoding encoding) { m_textEncoding = encoding; }
    TextEncoding textEncoding() const { return m_textEncoding; }
    bool parseTransactionsForCString(const char* cString, const InputFormatRecord& format);

    // Fills transactionsAsLines from a private copy of `cString`: without "OneTransactionPerLine"
    // a transaction runs from its date to the byte before the next date; with it every line from
    // the one holding the first date is a transaction. Nothing when the text holds no date.
    void splitTextIntoLines(const char* cString, const InputFormatRecord& format);

    // The fields of the next transaction dated from `fromDate` to `toDate` (both included; an
    // invalid date sets no bound), with the date field written by the long output date format;
    // an error row for a transaction that cannot be read; nothing when the texts are exhausted.
    // Call with the format the text was prepared with.
    std::optional<QStringList> nextTransactionUsingFormat(const InputFormatRecord& format,
                                                          const QDate& fromDate, const QDate& toDate);

    // Rebuilds the sample table from inputCsave and the format being learned, after setting the
    // format's layout entries from the controls; answers how to show it.
    SampleTableLayout parseFields(const SampleTableControls& controls);
    // The sample table's data source.
    qsizetype numberOfRowsInTableView() const { return m_transactionsAsFields.size(); }
    // The row's text in the column whose identifier is `column` ("0", "1", ...); "" when none.
    QString objectValueForTableColumn(const QString& column, qsizetype row) const;

    // ---- Engine state ----

    // One text per transaction, in text order (Mac OS Roman bytes).
    const QList<QByteArray>& transactionsAsLines() const { return m_transactionsAsLines; }
    // The position of the transaction last returned (an error row included); -1 before the first.
    qsizetype transactionIndex() const { return m_transactionIndex; }
    // Whether the transaction last returned may have been cut off by the end of the text: it is
    // the text's last and the text does not end with a line end. Whether it was is for the
    // reader to judge from its fields.
    bool lastReturnedMayBeCut() const
    {
        return !m_endsWithLineEnd && m_transactionIndex >= 0 &&
               m_transactionIndex == m_transactionsAsLines.size() - 1;
    }
    // The fields last returned.
    const QStringList& transactionAsFields() const { return m_transactionAsFields; }
    // The byte length of the date findDate found last.
    long dateLength() const { return m_dateLength; }
    // The sample table: one row per transaction, its cells the fields' display texts by column.
    const TextTable& transactionsAsFields() const { return m_transactionsAsFields; }

    // ---- The learning dialogue's text and format ----

    const QByteArray& inputCsave() const { return m_inputCsave; }
    void setInputCsave(const QByteArray& text) { m_inputCsave = text; }
    InputFormatRecord& format() { return m_format; }
    const InputFormatRecord& format() const { return m_format; }
    void setFormat(const InputFormatRecord& format) { m_format = format; }

    // The column key of a sample table column ("%ld").
    static QString columnKey(qsizetype column) { return QString::number(column); }

    // One text cut into the sample table's cells with the separator of the format being
    // learned: at most `columnCount` of them, each as the table shows it.
    QStringList sampleCells(QByteArrayView text, int columnCount);
    // The position, among the fields of `text` cut with that separator, of the field in which
    // the byte at `offset` lies.
    int fieldIndexAt(QByteArrayView text, qsizetype offset);

private:
    TextEncoding m_textEncoding = TextEncoding::macRoman;
    // Cuts m_work (a NUL-terminated copy of one transaction's text) into m_transactionAsFields;
    // keeps the processed bytes of field `dateIndex` in m_dateField. Nothing when every field
    // could be read, else the error message.
    std::optional<QString> cutFields(const FieldSeparator& separator, const QString& fieldsValue,
                                     qint64 dateIndex);
    QStringList errorRow(const QString& message, qsizetype index);
    // Appends the cells of `text` to the row being built in `cells`; answers the highest column
    // whose cell is not empty, -1 when none is.
    qsizetype cutSampleCells(QByteArrayView text, const FieldSeparator& separator, int columnCount,
                             TextTable& cells);

    QList<QByteArray> m_transactionsAsLines;
    qsizetype m_transactionIndex = -1;
    QStringList m_transactionAsFields;
    long m_dateLength = 0;
    bool m_endsWithLineEnd = true; // the text split last ends with a line end
    TextTable m_transactionsAsFields;
    // What the sample table's transaction texts were last split from: a choice that changes
    // only how fields are separated cuts the same texts again without splitting them anew.
    QByteArray m_splitText;
    InputFormatRecord m_splitEntries;
    QList<QByteArray> m_splitLines;
    QByteArray m_inputCsave;
    InputFormatRecord m_format;

    // Work buffers kept between transactions so that reading allocates little.
    std::string m_work;
    std::string m_field;
    std::string m_dateField;
    // The date field read last, the day it names and that day in the output's long format:
    // statements list the transactions of a day together, and the next of the same day is not
    // read and written again. Taken afresh for each text and each format.
    struct LastDate {
        InputFormatRecord format;
        std::string field;
        QDate date;
        QString text;
    };
    std::optional<LastDate> m_lastDate;
};

} // namespace tallyfox
