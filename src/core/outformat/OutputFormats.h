#pragma once

#include "core/rules/Transaction.h"
#include "core/base/DateFormatter.h"
#include "core/ports/Prompts.h"
#include "core/outformat/OfxOutput.h"
#include "core/outformat/OutputFormatKeys.h"
#include "core/outformat/OutputTemplate.h"
#include "core/outformat/OutputValue.h"
#include "core/rules/CompletionFilter.h"
#include "core/rules/TypedTextFilter.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace tallyfox {

// The output formats and the production of output in them.
//
// The list lives in the store under "OutputFormats": the built-in QIF record and the user's
// delimited formats, kept sorted by name without regard to case (the editor's bulk replacement
// puts the QIF record last). Every operation reads the list afresh from `gPrefs` and every
// change writes it back and saves at once; nothing is cached but the formats the main window's
// output format field offers for the current input.
//
// The store also models that field: its text (`outputFormatText`, kept current by the main
// window), its data source and its completing filter. "QIF" (exactly) selects QIF output; any
// other text names a delimited format. The run and the confirmation dialogue append each
// written bank or credit-card transaction to the run's output text with `produceBankCCOutput`;
// the investment production shares the delimited-line helpers below. Main thread only.
//
// Output text ends every line with a line feed ("\n"); the session converts the whole text to
// Mac OS Roman when it writes the file. Values are written on one line: a line end inside a
// value is written as one blank, so that no value can start a line of its own.
class OutputFormats {
public:
    static constexpr qsizetype NotFound = -1;

    // ---- The stored list ----

    // Start-up: a store without an "OutputFormats" entry gets a list holding only the QIF
    // record, saved at once.
    void awakeFromNib();

    qsizetype numberOfFormats() const;
    // The first record whose "Name" equals `name` without regard to case.
    std::optional<OutputFormatRecord> formatForName(const QString& name) const;
    // The record at `index`; nothing outside the list.
    std::optional<OutputFormatRecord> formatAtIndex(qsizetype index) const;
    // Replaces the record of the same name (ignoring case) in its place, or inserts the record
    // before the first name that sorts after it; saves, and answers the record's position.
    qsizetype addFormat(const OutputFormatRecord& record);
    // Removes the record at `index` and saves; an index outside the list does nothing.
    void deleteFormatAtIndex(qsizetype index);
    // `name` when no record has it (ignoring case); otherwise `name` followed by 2, 3, ...,
    // the first that no record has.
    QString uniqueNameForName(const QString& name) const;
    // The list without the QIF record(s), for the editor; and its bulk replacement, which stores
    // the given list with the QIF record appended and saves.
    QVariantList getOutputFormatsArray() const;
    void setOutputFormatsArray(const QVariantList& list);

    // ---- The main window's output format field ----

    const QString& outputFormatText() const { return m_outputFormatText; }
    void setOutputFormatText(const QString& text)
    {
        m_outputFormatText = text;
        m_held.reset(); // what was held was for the format before: read again
    }

    // Whether the field reads exactly "QIF" (letter case counts).
    bool QIFOutput() const;
    // Whether production writes QIF: the field reads "QIF", or it names the QIF record in other
    // letters ("qif"), which has no columns to write a delimited line with.
    bool producesQIF() const;

    // The formats offered for an input of account type `type` (0 bank, 1 credit card,
    // 2 investment, 3 bank or credit card, 4 unknown): the QIF record always, and the formats of
    // the matching "Type", in list order. When the field names a format left out (ignoring
    // case), its text becomes "QIF" and the answer is true: the view shows the new text.
    bool comboBoxIncludeOnly(qint64 type);
    const QVariantList& filteredOutputFormats() const { return m_filteredOutputFormats; }

    // Data source over the offered formats.
    qsizetype numberOfItems() const { return m_filteredOutputFormats.size(); }
    QString objectValueForItemAtIndex(qsizetype index) const;         // "" outside the list
    qsizetype indexOfItemWithStringValue(const QString& value) const; // exact; NotFound otherwise
    // The shortest offered name at least as long as `typed` that begins with it without regard
    // to case; the first in list order among equally short ones.
    std::optional<QString> completedString(const QString& typed) const;

    // The field's completing filter: typing at the end shows the completion with its completed
    // tail selected; when nothing completes, the field falls back to exactly what the user
    // typed, so that the name of a new format can be typed. `comboBoxEntered` starts a new
    // typing sequence (nothing typed yet).
    void comboBoxEntered() { m_stringAsTyped.comboBoxEntered(); }
    PartialStringCheck isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                            const QString& original, TextRange originalSelection);

    // ---- Bank and credit-card output ----

    // The encoding the output is written in (Mac OS Roman until set). A character it cannot
    // hold is written as '?' and the first one is kept with the text it was in and the
    // transaction being written, so that the run can refuse the output and name it.
    struct Unencodable {
        QString text;           // the written text (line or field) that holds it
        qsizetype position = 0; // its index in `text`
        QString transaction;    // the transaction's date and description, as written
    };
    void setTextEncoding(TextEncoding encoding)
    {
        m_textEncoding = encoding;
        m_unencodable.reset();
    }
    TextEncoding textEncoding() const { return m_textEncoding; }
    const std::optional<Unencodable>& unencodable() const { return m_unencodable; }
    // Appends text in the output's encoding.
    void appendText(QByteArray& output, QStringView text);

    // The account the delimited "Account" column writes: the run's (the input's own, or the one
    // named in the main window).
    void setAccount(const QString& account) { m_account = account; }
    // Where a category that cannot be added to the category list is reported; without prompts it
    // is refused without a word (the transaction is written all the same).
    void setPrompts(Prompts* prompts) { m_prompts = prompts; }

    // The output templates and the options output production reads, read from the store at the
    // next transaction written and kept for every one after it until released (or held anew): a
    // walk holds them for as long as it goes on without the user.
    void holdSettings()
    {
        m_holding = true;
        m_held.reset();
    }
    void releaseSettings()
    {
        m_holding = false;
        m_held.reset();
    }

    // What OFX output takes from a statement transaction of OFX input, beside the fields: its
    // own id and type (ofxoutput::SourceFacts).
    struct SourceValues {
        OutputValue fitid;
        OutputValue trntype;
        QDate parsedDate;
    };

    // Appends one transaction in the field's format: a QIF record, or one delimited line (and,
    // with "SplitsOutput" 1, one more line per split). An absent value (nothing) differs from an
    // empty text where QIF writes a line only for a given value: the amount, the category, the
    // cleared mark, and the splits (an empty list writes no "L" line). `date` is in the run's
    // output date format. The category is added to the category list. A name that no format
    // has writes nothing. The output is in the output's encoding, as the file holds it (a character
    // outside it becomes '?', see Unencodable); the text form appends the same characters. An OFX format
    // writes one <STMTTRN> block (ofxoutput::appendTransaction) with the input's own id and type from
    // `source`.
    void produceBankCCOutput(QByteArray& output, OutputValue date, OutputValue description, OutputValue memo,
                             OutputValue amount, OutputValue number, OutputValue category,
                             OutputValue cleared, const std::optional<QVariantList>& splits,
                             const SourceValues& source = {});
    void produceBankCCOutput(QString& output, OutputValue date, OutputValue description, OutputValue memo,
                             OutputValue amount, OutputValue number, OutputValue category,
                             OutputValue cleared, const std::optional<QVariantList>& splits,
                             const SourceValues& source = {});
    // The same for a transaction of a list as it stands: each text present gives its value,
    // each absent one nothing.
    void produceBankCCOutput(QByteArray& output, const TransactionList& list, qsizetype index);
    void produceBankCCOutput(QString& output, const TransactionList& list, qsizetype index);

    // One investment transaction as one delimited line of the output format chosen (nothing
    // without one): the columns by their identifiers ("Type", "Security", "Shares", "Price",
    // "Fees", "Credit" and "Debit" by the amount's sign, ...). The category is added to the list.
    void produceInvestmentOutput(QString& output, const QString& type, const QString& date,
                                 const QString& description, const QString& memo, const QString& amount,
                                 const QString& number, const QString& category, const QString& shares,
                                 const QString& security, const QString& price, const QString& fees);

    // ---- Delimited output, shared with investment production ----

    // Appends one field: comma-separated, a field holding a comma or a double quote is enclosed
    // in double quotes with each inner one doubled; tab-separated, each tab becomes five blanks.
    // The separator goes first when `position` is 1 or more. Line ends become blanks.
    static void produceNonQIFOutputField(const QString& field, bool csv, QString& into, qsizetype position);

    // The fields one column writes, by its identifier: usually one, several for a column that
    // holds a list (the split fields).
    using ColumnFields = std::function<QStringList(const QString& identifier)>;
    // Appends one line in the format's layout: for each position of "Order" whose "Present"
    // entry is true, the column's fields, the first one preceded by the separator when the
    // position is 1 or more (so an absent first column leaves the line beginning with a
    // separator), every further one always; then "\n".
    static void produceDelimitedLine(QString& output, const OutputFormatRecord& format,
                                     const ColumnFields& fieldsFor);

    // Whether the format is comma-separated ("Separator" begins with "Comma").
    static bool isCommaSeparated(const OutputFormatRecord& format);
    // The extension of a file of the format's delimited output: "csv" for comma-separated
    // values, "txt" for tab-separated ones (and for no format); "ofx" or "qfx" for OFX.
    static QString delimitedExtension(const std::optional<OutputFormatRecord>& format);
    // Sets the reformatting date formatter from the format's "ReformatDate" and
    // "ReformatDateFormat", or clears it (every delimited production does, before its line).
    void setReformatDateFormatter(const OutputFormatRecord& format);
    // The date formatter of the delimited format written last, or none.
    const std::optional<DateFormatter>& reformatDateFormatter() const { return m_reformatDateFormatter; }
    // A percent-notation pattern as a date pattern: "%b" MMM, "%B" MMMM, "%m" M, "%d" d, "%y" yy,
    // "%Y" yyyy, replaced in that order; everything else stays as it is.
    static QString reformatDatePattern(const QString& percentPattern);
    // The date in the reformatting pattern; unchanged without a reformatting pattern, or when
    // the text is not a whole date (long, "/" or "-" form, in the output dates' day-and-month
    // order, or year first).
    QString convertedDate(const QString& date) const;

private:
    void rebuildFilteredNames();

    struct HeldSettings {
        QString descriptionTemplate;
        QString memoTemplate;
        OutputTemplate description; // the templates compiled
        OutputTemplate memo;
        bool dashDates = false;
        bool removeLongNumber = false;
        bool qif = false;
    };
    HeldSettings currentSettings() const;
    // A QIF record written straight into the output where every value it writes is ASCII on one
    // line, as nearly every one is: the same bytes in every output encoding, and the same as the
    // general production below writes. False, having written nothing, for any other record.
    bool appendPlainQIF(QByteArray& output, const HeldSettings& held, const OutputValue& date,
                        const OutputValue& description, const OutputValue& memo, const OutputValue& amount,
                        const OutputValue& number, const OutputValue& category, const OutputValue& cleared,
                        const std::optional<QVariantList>& splits);
    void produceInGeneral(QByteArray& output, const HeldSettings& held, const std::optional<QString>& date,
                          const std::optional<QString>& description, const std::optional<QString>& memo,
                          const std::optional<QString>& amount, const std::optional<QString>& number,
                          const std::optional<QString>& category, const std::optional<QString>& cleared,
                          const std::optional<QVariantList>& splits, const ofxoutput::SourceFacts& source);
    bool m_holding = false;
    std::optional<HeldSettings> m_held;

    std::optional<DateFormatter> m_reformatDateFormatter;
    QString m_account;
    ofxoutput::IdSequence m_ofxIds;
    Prompts* m_prompts = nullptr;
    QString m_outputFormatText;
    QVariantList m_filteredOutputFormats;
    QVariantList m_filteredNames;
    TextEncoding m_textEncoding = TextEncoding::macRoman;
    std::optional<Unencodable> m_unencodable;
    // The transaction being written, for Unencodable.
    KeptOutputValue m_producingDate;
    KeptOutputValue m_producingDescription;
    TypedTextFilter m_stringAsTyped{false};
};

// A value on one line: each line end ("\r\n", "\r" or "\n") becomes one blank.
QString oneLineValue(const QString& value);

} // namespace tallyfox
