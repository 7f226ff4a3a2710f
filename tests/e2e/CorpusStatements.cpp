#include "CorpusStatements.h"

#include "core/rules/TransactionCodec.h"
#include "core/base/MacRoman.h"
#include "core/informat/Extract.h"
#include "core/informat/Formats.h"

using namespace Qt::StringLiterals;

namespace tallyfox::test {

namespace {

InputFormatRecord firstWindow(const QString& name, const QString& type, const QString& match,
                              const QString& dateStart, const QString& dateEnd, const QString& delimiter,
                              bool dayFirst = false, bool firstLineStartsWithDate = false)
{
    InputFormatRecord format{{informat::name, name},       {informat::formatType, type},
                             {informat::match, match},     {informat::dateStart, dateStart},
                             {informat::dateEnd, dateEnd}, {informat::dateDelimiter, delimiter}};
    if (dayFirst)
        format.insert(informat::dayBeforeMonth, true);
    if (firstLineStartsWithDate)
        format.insert(informat::firstLineStartsWithTransactionDate, true);
    return format;
}

QVariantMap columns(std::initializer_list<std::pair<QString, QVariant>> list)
{
    QVariantMap map;
    for (const auto& [key, value] : list)
        map.insert(key, value);
    return map;
}

// How each expected file and each last transaction was derived, for every statement: the date
// is the selected date field written month/day/four-digit year; P is the description column,
// M the memo column ("" without one); T is the amount: the credit column as written, else the
// debit column negated (Debit/Credit: negated when the indicator column holds the debit text),
// with European decimal commas made points and written with two decimals; N the check column
// when it is not empty; L the category column, "" without one (the instruction made for the
// first transaction of a description keeps its category for the later ones). Lines end in "\n".
const Statement statements[] = {
    // Charles Schwab checking: quoted CSV with a header row, the date selected inside its quotes
    // and one transaction per line left off (each runs to the next date), a check number column
    // and separate Withdrawal (debit) and Deposit (credit) columns with dollar signs.
    // "08/09/2022","Posted","CHECK","558","Check Paid #558","$75.00","" gives D8/9/2022,
    // PCheck Paid #558, T-75.00 (the deposit is empty, the withdrawal negated), N558.
    {"schwab-checking", "csv2ofx-schwab-checking.csv",
     firstWindow(u"Schwab Checking"_s, formattype::bank, u"RunningBalance"_s, u"\""_s, u"\""_s, u"/"_s),
     separatortag::csv, false,
     columns({{informat::check, qint64(3)},
              {informat::description, qint64(4)},
              {informat::debit, qint64(5)},
              {informat::credit, qint64(6)}}),
     u"!Type:Bank\n"_s, 4, u"D8/4/2022\nPPAYPAL INST XFER 220803~ Tran: ACHDW\nM\nT-57.27\nL\n^\n"_s},
    // Lloyds: CSV with a header row and a trailing comma, day-first dates at line starts, the
    // transaction type as memo, separate Debit Amount and Credit Amount columns.
    // 01/12/2023,FPI,...,HHHHH LTD ...,,2000,8029.49 gives D12/1/2023, MFPI, T2000.00.
    {"lloyds", "ofxs-lloyds-sample-statement.csv",
     firstWindow(u"Lloyds"_s, formattype::bank, u"Transaction Date,Transaction Type,Sort Code"_s, u"\n"_s,
                 u","_s, u"/"_s, true),
     separatortag::csv, true,
     columns({{informat::date, qint64(0)},
              {informat::memo, qint64(1)},
              {informat::description, qint64(4)},
              {informat::debit, qint64(5)},
              {informat::credit, qint64(6)}}),
     u"!Type:Bank\n"_s, 12,
     u"D12/1/2023\nPCLIENT CO LTD 400000005566778899 306364     10 01DEC23 09:15\nMBGC\nT500.00\nL\n^\n"_s},
    // Knab (Netherlands): semicolons, quoted fields, a title row and a header row, day-first
    // dates with dashes in the second column, a CreditDebet column D/C and the amount with a
    // decimal comma; the counter party as description, Omschrijving as memo.
    // "...";"21-06-2019";"EUR";"D";"827,75";"...";"Gert Janssen (FR)";...;"Tresorie" gives
    // D6/21/2019, PGert Janssen (FR), MTresorie, T-827.75; the last row "C";"7,02" T7.02.
    {"knab", "ofxs-dutch-Knab_transactieoverzicht_ok.csv",
     firstWindow(u"Knab"_s, formattype::bank, u"KNAB EXPORT"_s, u"\""_s, u"\""_s, u"-"_s, true),
     separatortag::ssv, true,
     columns({{informat::date, qint64(1)},
              {informat::indicator, qint64(3)},
              {informat::debitIndicator, u"D"_s},
              {informat::debitCredit, qint64(4)},
              {informat::description, qint64(6)},
              {informat::memo, qint64(9)}}),
     u"!Type:Bank\n"_s, 28, u"D1/7/2019\nPKnab\nMRente\nT7.02\nL\n^\n"_s},
    // hledger's sample, tab separated, no header: the first line starts with its date (the
    // switch on, the second line's date selected), money in and money out in two columns.
    // Its dates are written year in the middle (hledger's "%m/%Y/%d"); a "/" format reads
    // 10/2009/09 as month 10, day 2009, year 09, which is no day of the calendar: both rows
    // are named as unreadable, where they once became 1 April and 2 May 2015.
    {"hledger-tabs", "hledger-csv-sample.tsv",
     firstWindow(u"Hledger Tabs"_s, formattype::bank, u""_s, u"\n"_s, u"\t"_s, u"/"_s, false, true),
     separatortag::tabsOnly, true,
     columns({{informat::date, qint64(0)},
              {informat::description, qint64(1)},
              {informat::credit, qint64(2)},
              {informat::debit, qint64(3)}}),
     u"!Type:Bank\n"_s, 0, QString(), 2},
    // Capital One card: CSV with a header row, year-first dates with dashes, a category column,
    // separate Debit and Credit columns (a debit row ends with the comma before its empty
    // credit). 2015-12-31,...,CAPITAL ONE AUTOPAY PYMT,Payment/Credit,,1000.00 gives T1000.00.
    {"capitalone", "csv2ofx-capitalone.csv",
     firstWindow(u"Capital One"_s, formattype::creditCard, u"Transaction Date,Posted Date,Card No."_s,
                 u"\n"_s, u","_s, u"-"_s),
     separatortag::csv, true,
     columns({{informat::date, qint64(0)},
              {informat::description, qint64(3)},
              {informat::category, qint64(4)},
              {informat::debit, qint64(5)},
              {informat::credit, qint64(6)}}),
     u"!Type:CCard\n"_s, 2, u"D12/31/2015\nPCAPITAL ONE AUTOPAY PYMT\nM\nT1000.00\nLPayment/Credit\n^\n"_s},
    // Mint: old Mac line ends (carriage returns only), two-digit years, quoted amounts with a
    // thousands comma, a Transaction Type column (debit/credit) as the indicator with the debit
    // text "debit", the original description as memo and a category column.
    // 6/13/15,Transfer to Savings,Account Transfer,"2,000.00",credit,Savings gives D6/13/2015,
    // T2000.00, LSavings.
    {"mint", "csv2ofx-mint.csv",
     firstWindow(u"Mint"_s, formattype::bank, u"Original Description"_s, u"\r"_s, u","_s, u"/"_s),
     separatortag::csv, true,
     columns({{informat::date, qint64(0)},
              {informat::description, qint64(1)},
              {informat::memo, qint64(2)},
              {informat::debitCredit, qint64(3)},
              {informat::indicator, qint64(4)},
              {informat::debitIndicator, u"debit"_s},
              {informat::category, qint64(5)}}),
     u"!Type:Bank\n"_s, 4,
     u"D6/14/2015\nPTransfer from Savings\nMAccount Transfer\nT-2500.00\nLSavings\n^\n"_s},
    // ING Spain: CRLF line ends, a header row, day-first dates, UTF-8 Spanish text (read, and
    // written back, byte for byte), one signed amount column, the class as category and the
    // notes as memo. The last row 13/11/2022,Movimiento sin categoría,...,Traspaso recibido
    // Cuenta Nómina,,No,500.00 gives D11/13/2022, T500.00.
    {"ing-spain", "csv2ofx-ingesp.csv",
     firstWindow(u"ING Spain"_s, formattype::bank, u"date,class,subcategory,desc"_s, u"\n"_s, u","_s, u"/"_s,
                 true),
     separatortag::csv, true,
     columns({{informat::date, qint64(0)},
              {informat::category, qint64(1)},
              {informat::description, qint64(3)},
              {informat::memo, qint64(4)},
              {informat::credit, qint64(6)}}),
     u"!Type:Bank\n"_s, 10,
     fromMacRoman(
         "D11/13/2022\nPTraspaso recibido Cuenta N\xc3\xb3mina\nM\nT500.00\nLMovimiento sin categor\xc3\xad"
         "a\n^\n")},
};

} // namespace

std::span<const Statement> corpusStatements()
{
    return statements;
}

void learnFormat(const Statement& s, const QByteArray& input)
{
    Extract dialogue;
    dialogue.setInputCsave(input);
    dialogue.setFormat(s.firstWindow);
    SampleTableControls controls;
    controls.separatorTag = s.separatorTag;
    controls.oneTransactionPerLine = s.oneTransactionPerLine;
    controls.columnCount = Extract::maxShownColumns;
    controls.enclosingWidth = 600;
    dialogue.parseFields(controls);
    InputFormatRecord learned = dialogue.format();
    for (auto it = s.answers.cbegin(); it != s.answers.cend(); ++it)
        learned.insert(it.key(), it.value());
    Formats().addFormat(learned);
}

} // namespace tallyfox::test
