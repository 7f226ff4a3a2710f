/*
 * Describes sample statements together with the answers that teach a FormatLearning dialogue their
 * layout, and plays those answers into it. learnWithScript is the driver: it fills in the first
 * two windows from a LearningScript, then loops, letting answerFor pick a reply to the current
 * question and giveAnswer turn that reply into dialogue calls. For yes/no questions answerFor uses
 * consistency to look ahead into both branches and takes the one that collects more of the wanted
 * answers. proposedAnswer can stand in for answerFor where the dialogue's own proposals are to be
 * accepted. The scripts live in static storage, so the spans handed out stay valid.
 */
#include "support/LearningScripts.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tallyfox::test {

namespace q = learning::question;

namespace {

// Builds a script's wanted answers, keyed by field. Column numbers are written as plain int
// literals and stored as qint64, so the map holds one integer type; strings such as "debit" and
// bools such as the one for invertAmount go in unchanged. If a key is listed twice, the later pair
// replaces the earlier one.
QVariantMap answers(std::initializer_list<std::pair<QString, QVariant>> list)
{
    QVariantMap map;
    for (const auto& [key, value] : list)
        map.insert(key, value.typeId() == QMetaType::Int ? QVariant(qint64(value.toInt())) : value);
    return map;
}

// Six corpus statements of different layouts, and two texts of our own where the corpus has no
// readable one of that layout (its only tab-separated file writes the year between month and
// day, and its texts of PDF statements write dates without a year or with Dutch or Cyrillic
// month names): a table copied from a bank's web page (tabs) and a page of multi-line
// transactions (runs of blanks).
const LearningScript scripts[] = {
    // A credit card's CSV with a header row: year-first dates with dashes, separate Debit and
    // Credit columns. 2015-12-31,...,Airplanes R Us,Other Travel,1000.00, is -1000.00.
    {"capitalone", "csv/csv2ofx-capitalone.csv", u"2015-12-31"_s, 1, QString(), learning::creditCardTag,
     false, false, separatortag::csv, true,
     answers({{informat::date, 0},
              {informat::description, 3},
              {informat::category, 4},
              {informat::debit, 5},
              {informat::credit, 6}}),
     2, u"-1000.00"_s, u"1000.00"_s},
    // German (GnuCash's documentation): semicolons, a title block, Soll (debit, written
    // negative) and Haben (credit) columns with decimal commas, Latin-1, and a closing
    // Kontostand row, which has no date and is named as unreadable.
    {"gnucash-soll-haben", "csv/gnucashdocs-gnc_sample_csv.csv", u"26.08.2010"_s, 2, QString(),
     learning::bankTag, true, false, separatortag::ssv, true,
     answers({{informat::date, 0}, {informat::description, 2}, {informat::debit, 3}, {informat::credit, 4}}),
     5, u"-42.33"_s, u"-1000.00"_s, 1},
    // A table copied from a bank's web page: tabs between the cells, one empty category.
    {"web-table-tabs", "informat/web-table-copy.txt", u"03/14/2024"_s, 1, QString(), learning::bankTag, false,
     false, separatortag::tabsOnly, true,
     answers(
         {{informat::date, 0}, {informat::description, 1}, {informat::category, 2}, {informat::credit, 3}}),
     5, u"-3.50"_s, u"-64.17"_s, 0, false},
    // A bank's web page copied as it reads: each transaction from its date to the next, on one
    // to three lines, the columns apart by runs of blanks; the first line below the date is
    // kept as the memo.
    {"web-page-blanks", "informat/web-page-copy.txt", u"03/14/2024"_s, 1, QString(), learning::bankTag, false,
     false, separatortag::multipleBlanks, false,
     answers({{informat::description, 1}, {informat::credit, 2}, {informat::memo, 4}}), 5, u"-3.50"_s,
     u"-64.17"_s, 0, false},
    // Knab (Netherlands): semicolons, quoted fields, a title row, dates day first with dashes,
    // a CreditDebet column of D and C beside amounts with decimal commas.
    {"knab-indicator", "csv/ofxs-dutch-Knab_transactieoverzicht_ok.csv", u"21-06-2019"_s, 1, QString(),
     learning::bankTag, true, false, separatortag::ssv, true,
     answers({{informat::date, 1},
              {informat::indicator, 3},
              {informat::debitIndicator, u"D"_s},
              {informat::debitCredit, 4},
              {informat::description, 6},
              {informat::memo, 9}}),
     28, u"-827.75"_s, u"7.02"_s},
    // easybank (Austria): no header row, semicolons, two dates a line (the booking date
    // selected), day first with dots, signed amounts with decimal commas (+1,23 and -0,42).
    {"easybank-day-first", "csv/ofxs-austrian-easybank-giro.csv", u"01.01.2014"_s, 1,
     u"AT123456789012345678"_s, learning::bankTag, true, false, separatortag::ssv, true,
     answers({{informat::date, 2}, {informat::description, 1}, {informat::credit, 4}}), 10, u"-0.42"_s,
     u"9.98"_s},
    // Lloyds (UK): a header row with a trailing comma, day-first dates, Debit Amount and Credit
    // Amount columns, the transaction type as memo.
    {"lloyds-day-first", "csv/ofxs-lloyds-sample-statement.csv", u"15/01/2024"_s, 1, QString(),
     learning::bankTag, true, false, separatortag::csv, true,
     answers({{informat::date, 0},
              {informat::memo, 1},
              {informat::description, 4},
              {informat::debit, 5},
              {informat::credit, 6}}),
     12, u"-8.99"_s, u"500.00"_s},
    // Charles Schwab checking: every field quoted, the date selected inside its quotes and each
    // transaction running to the next date, a check number column, Withdrawal and Deposit.
    {"schwab-quoted", "csv/csv2ofx-schwab-checking.csv", u"08/17/2022"_s, 1, QString(), learning::bankTag,
     false, false, separatortag::csv, false,
     answers({{informat::check, 3}, {informat::description, 4}, {informat::debit, 5}, {informat::credit, 6}}),
     4, u"20.00"_s, u"-57.27"_s},
    // Mint: old Mac line ends, two-digit years, one amount column with a Transaction Type of
    // "debit" or "credit".
    {"mint-debit-text", "csv/csv2ofx-mint.csv", u"6/12/15"_s, 1, QString(), learning::bankTag, false, false,
     separatortag::csv, true,
     answers({{informat::date, 0},
              {informat::description, 1},
              {informat::memo, 2},
              {informat::debitCredit, 3},
              {informat::indicator, 4},
              {informat::debitIndicator, u"debit"_s},
              {informat::category, 5}}),
     4, u"-1000.00"_s, u"-2500.00"_s, 0, true, true},
};

} // namespace

// The span views the static array, so callers may keep it but must not expect a copy.
std::span<const LearningScript> learningScripts()
{
    return scripts;
}

namespace {

// Fills in what the header-row scripts have in common, above all one transaction per line. Members
// not set here, such as the match text and the first-line flag, keep the defaults of
// LearningScript, so a statement that needs one of them has to be written out in full in the table
// above.
LearningScript headerRow(const char* name, const char* file, const QString& date, int occurrence,
                         int separator, QVariantMap wanted, bool european = false,
                         int type = learning::bankTag)
{
    LearningScript script{name, file, date, occurrence};
    script.typeTag = type;
    script.european = european;
    script.separatorTag = separator;
    script.oneTransactionPerLine = true;
    script.answers = std::move(wanted);
    return script;
}

// The answers are those a user gives who wants each transaction's payee as its description,
// any further text of its own as its memo, and the columns the statement plainly has for the
// rest; derived by hand from each file.
const QList<LearningScript>& headerRows()
{
    // The lambda runs once, on the first call, and later calls return the same list.
    // headerRowScripts depends on this: it hands out a span into the list, which a list built anew
    // for each call would leave dangling.
    static const QList<LearningScript> list = [] {
        QList<LearningScript> built;
        for (const LearningScript& script : scripts) {
            // The easybank statement has no header row, and files from outside the corpus do not
            // belong in this list. The view makes the comparison look at the characters of the
            // name; comparing the bare pointer with the literal would compare addresses.
            if (QByteArrayView(script.name) != "easybank-day-first" && script.fromCorpus)
                built.append(script);
        }
        const int csv = separatortag::csv;
        const int ssv = separatortag::ssv;
        // Column numbers count from 0. The number after the date says which occurrence of that
        // text to select: ing-de passes 3, so the third 28.12.2018 in the text is taken. The
        // trailing bool is set where the day comes first, as in 24/03/2022 for csv2ofx-ingesp, and
        // left out for 07/30/2021 in bcimport-eac. Date and separator have to fit the file
        // exactly, since learnWithScript uses them as they stand.
        built.append({
            headerRow("bcimport-eac", "csv/bcimport-EAC_Checking_Transactions_20201223-160009.CSV",
                      u"07/30/2021"_s, 1, csv,
                      answers({{informat::date, 0},
                               {informat::memo, 1},
                               {informat::check, 2},
                               {informat::description, 3},
                               {informat::debit, 4},
                               {informat::credit, 5}})),
            headerRow("bcimport-bank", "csv/bcimport-bank.csv", u"2020-01-01"_s, 1, csv,
                      answers({{informat::date, 0}, {informat::description, 1}, {informat::credit, 2}})),
            headerRow("bcimport-creditcard", "csv/bcimport-creditcard.csv", u"2020-01-10"_s, 1, csv,
                      answers({{informat::date, 0}, {informat::description, 1}, {informat::credit, 2}}),
                      false, learning::creditCardTag),
            headerRow("bcimport-generic", "csv/bcimport-generic_statement.csv", u"2020-01-01"_s, 1, csv,
                      answers({{informat::date, 0}, {informat::description, 1}, {informat::credit, 2}})),
            headerRow("bcimport-mint", "csv/bcimport-mint.csv", u"8/10/2016"_s, 1, csv,
                      answers({{informat::date, 0},
                               {informat::description, 1},
                               {informat::memo, 2},
                               {informat::debitCredit, 3},
                               {informat::indicator, 4},
                               {informat::debitIndicator, u"debit"_s},
                               {informat::category, 5}})),
            headerRow("beangulp", "csv/beangulp-statement.csv", u"3/18/2016"_s, 1, csv,
                      answers({{informat::date, 1}, {informat::description, 2}, {informat::credit, 3}})),
            headerRow("csv2ofx-creditunion", "csv/csv2ofx-creditunion.csv", u"2/8/15"_s, 1, csv,
                      answers({{informat::check, 0},
                               {informat::date, 1},
                               {informat::description, 2},
                               {informat::credit, 3},
                               {informat::category, 4}})),
            headerRow("csv2ofx-default", "csv/csv2ofx-default.csv", u"2015-02-08"_s, 1, csv,
                      answers({{informat::check, 1},
                               {informat::date, 2},
                               {informat::description, 4},
                               {informat::credit, 5},
                               {informat::category, 7}})),
            headerRow("csv2ofx-ingesp", "csv/csv2ofx-ingesp.csv", u"24/03/2022"_s, 1, csv,
                      answers({{informat::date, 0},
                               {informat::category, 1},
                               {informat::description, 3},
                               {informat::memo, 4},
                               {informat::credit, 6}}),
                      true),
            headerRow("csv2ofx-n26", "csv/csv2ofx-n26-fr.csv", u"2020-03-07"_s, 1, csv,
                      answers({{informat::date, 0},
                               {informat::description, 2},
                               {informat::memo, 5},
                               {informat::credit, 7}})),
            headerRow("csv2ofx-outbank", "csv/csv2ofx-outbank.csv", u"2/20/19"_s, 1, ssv,
                      answers({{informat::date, 2},
                               {informat::credit, 4},
                               {informat::description, 6},
                               {informat::memo, 9},
                               {informat::category, 10}})),
            headerRow("csv2ofx-pcmastercard", "csv/csv2ofx-pcmastercard.csv", u"01/10/2019"_s, 1, csv,
                      answers({{informat::description, 0},
                               {informat::date, 2},
                               {informat::credit, 4},
                               {informat::invertAmount, true}}),
                      false, learning::creditCardTag),
            headerRow("csv2ofx-ubs", "csv/csv2ofx-ubs-ch-fr_trimmed.csv", u"31.03.2019"_s, 1, ssv,
                      answers({{informat::date, 3},
                               {informat::description, 4},
                               {informat::memo, 5},
                               {informat::debit, 8},
                               {informat::credit, 9}}),
                      true),
            headerRow("hledger-monefy", "csv/hledger-monefy.csv", u"06/12/2021"_s, 1, csv,
                      answers({{informat::date, 0},
                               {informat::category, 2},
                               {informat::credit, 3},
                               {informat::description, 7}})),
            headerRow("hledger-paypal", "csv/hledger-paypal-custom.csv", u"10/01/2019"_s, 1, csv,
                      answers({{informat::date, 0},
                               {informat::description, 3},
                               {informat::credit, 7},
                               {informat::memo, 13}})),
            headerRow("hledger-sample", "csv/hledger-sample.csv", u"2012/3/22"_s, 1, csv,
                      answers({{informat::date, 0}, {informat::description, 1}, {informat::credit, 2}})),
            headerRow("hledger-sample-fr", "csv/hledger-sample.fr.cp1252.csv", u"2012/3/22"_s, 1, csv,
                      answers({{informat::date, 0}, {informat::description, 1}, {informat::credit, 2}})),
            headerRow("ledgerautosync-paypal", "csv/ledgerautosync-paypal.csv", u"6/4/2016"_s, 1, csv,
                      answers({{informat::date, 0},
                               {informat::description, 3},
                               {informat::credit, 7},
                               {informat::memo, 16}})),
            headerRow("oca-debit-credit", "csv/oca-meta_data_separated_credit_debit.csv", u"01/04/20"_s, 2,
                      csv,
                      answers({{informat::date, 0},
                               {informat::description, 2},
                               {informat::debit, 3},
                               {informat::credit, 4},
                               {informat::memo, 5}}),
                      true),
            headerRow("oca-paypal-es", "csv/oca-statement_es.csv", u"2/1/2020"_s, 1, csv,
                      answers({{informat::date, 0},
                               {informat::memo, 3},
                               {informat::credit, 5},
                               {informat::description, 11}}),
                      true),
            headerRow("ing-diba", "csv/ofxs-austrian-ing-diba.csv", u"31.12.2013"_s, 1, ssv,
                      answers({{informat::description, 1},
                               {informat::date, 2},
                               {informat::debit, 4},
                               {informat::credit, 5}}),
                      true),
            headerRow("livebank", "csv/ofxs-austrian-livebank.csv", u"2013-07-03"_s, 1, ssv,
                      answers({{informat::date, 2},
                               {informat::credit, 7},
                               {informat::memo, 8},
                               {informat::description, 9}})),
            headerRow("ing-de", "csv/ofxs-deing-test_with_saldo_1.csv", u"28.12.2018"_s, 3, ssv,
                      answers({{informat::date, 0},
                               {informat::description, 2},
                               {informat::memo, 4},
                               {informat::credit, 7}}),
                      true),
            headerRow("revolut", "csv/ofxs-revolut-2021-october.csv", u"2021-09-05"_s, 1, csv,
                      answers({{informat::date, 2}, {informat::description, 4}, {informat::credit, 5}})),
            headerRow("sparkasse", "csv/ofxs-sparkasse-simple2.csv", u"03.04.18"_s, 1, ssv,
                      answers({{informat::date, 1},
                               {informat::memo, 4},
                               {informat::description, 11},
                               {informat::credit, 14}}),
                      true),
            headerRow("spardabank", "csv/ofxs-spardabank-umsaetze-1234567-2024-02-13-12-00-00.csv",
                      u"20.01.2024"_s, 1, ssv,
                      answers({{informat::date, 0}, {informat::description, 2}, {informat::credit, 3}}),
                      true),
            headerRow("swedbank-lt", "csv/ofxs-lithuanian-swedbank.csv", u"2012-01-01"_s, 1, csv,
                      answers({{informat::date, 2},
                               {informat::description, 3},
                               {informat::memo, 4},
                               {informat::debitCredit, 5},
                               {informat::indicator, 7},
                               {informat::debitIndicator, u"D"_s}})),
            headerRow("fidelity-2tb", "invest/ofxs-fidelity-History_for_Account_2TB000009.csv",
                      u"07/07/2025"_s, 1, csv,
                      answers({{informat::date, 0},
                               {informat::type, 1},
                               {informat::symbol, 2},
                               {informat::security, 3},
                               {informat::shares, 5},
                               {informat::price, 6},
                               {learning::commission, 7},
                               {informat::amount, 10}}),
                      false, learning::investmentTag),
            headerRow("fidelity-test", "invest/ofxs-fidelity-History_for_Account_TEST2139.csv",
                      u"01/28/2026"_s, 1, csv,
                      answers({{informat::date, 0},
                               {informat::type, 1},
                               {informat::symbol, 2},
                               {informat::security, 3},
                               {informat::price, 5},
                               {informat::shares, 6},
                               {learning::commission, 7},
                               {informat::amount, 10}}),
                      false, learning::investmentTag),
            headerRow("bcimport-investment", "invest/bcimport-investment-transactions.csv", u"2016-01-19"_s,
                      1, csv,
                      answers({{informat::date, 0},
                               {informat::symbol, 1},
                               {informat::type, 2},
                               {informat::description, 3},
                               {informat::price, 4},
                               {informat::amount, 5},
                               {informat::shares, 6}}),
                      false, learning::investmentTag),
        });
        return built;
    }();
    return list;
}

} // namespace

// Includes the suitable scripts of learningScripts as well, so a test that runs both spans meets
// those statements twice.
std::span<const LearningScript> headerRowScripts()
{
    return headerRows();
}

// The file name in a script is relative; fromCorpus decides which of the two roots it is resolved
// against.
QString scriptPath(const LearningScript& script)
{
    const QString file = QString::fromUtf8(script.file);
    return script.fromCorpus ? corpusPath(file) : dataPath(file);
}

// Finds the given occurrence of a text and returns its offset and length, or an empty selection
// when there are fewer occurrences. Counting starts at 1: the loop has to run at least once for
// the offset to become valid.
TextSelection selectionOf(const QString& in, const QString& text, int occurrence)
{
    qsizetype at = -1;
    for (int n = 0; n < occurrence; ++n) {
        // The search resumes one character after the last hit, not after its end, so overlapping
        // hits count. In "aaa" the second "aa" is found at offset 1, and a third is not found.
        at = in.indexOf(text, at + 1);
        if (at < 0)
            return {};
    }
    return {at, text.size()};
}

namespace {

// Real scores start at 0 and only grow, so this value cannot be mistaken for one, and any
// consistent branch beats it in std::max.
constexpr int inconsistent = -1000;

// How many of the wanted answers a question list gives, or `inconsistent` when it asks for one
// that is not wanted, or stops.
int consistency(const QVariantList& questions, const QVariantMap& wanted)
{
    // The walk follows the list in order and recurses into the yes and no lists. With debit and
    // credit wanted, a list that asks for both columns scores 2, while a list whose debitCredit
    // question carries an error entry is ruled out at once, whatever it had scored before. The
    // result is therefore either `inconsistent` or a count from 0 upwards.
    int score = 0;
    for (const QVariant& entry : questions) {
        const QVariantMap question = entry.toMap();
        // A stop that is reached rules out the whole list, even if earlier questions matched.
        if (question.contains(q::stop))
            return inconsistent;
        // Ends the count for this list only. When the list is a branch, the caller adds the score
        // and goes on with the entries after the yes/no question.
        if (question.contains(q::done))
            return score;
        // Column questions and text questions name their field under different keys but score
        // alike. The key stays empty for the other kinds of question, which sends them to the
        // branches below.
        const QString key = question.contains(q::field) ? question.value(q::field).toString()
                                                        : question.value(q::fieldMatch).toString();
        if (!key.isEmpty()) {
            // A field that is not wanted rules the list out only if its question has an error
            // entry; without one it is passed over and scores nothing. The date is exempt because
            // some scripts, such as schwab-quoted and web-page-blanks, have no answer for it
            // although their format has dates.
            if (wanted.contains(key))
                ++score;
            else if (question.contains(q::error) && key != informat::date)
                return inconsistent;
        } else if (question.contains(q::yes) || question.contains(q::no)) {
            // Whether to invert amounts says nothing about which columns follow, so the question
            // neither scores nor rules anything out. answerFor settles it directly from the wanted
            // answers. An empty yes list is fine here: value(0) then yields an invalid QVariant
            // and so an empty map.
            if (question.value(q::yes).toList().value(0).toMap().contains(q::invertAmount))
                continue;
            // Only the better branch counts, since the dialogue will follow one of them. A missing
            // no list scores 0, so such a question cannot make the list inconsistent: with a yes
            // list of -1000 the best is still 0.
            const int best =
                std::max(consistency(question.value(q::yes).toList(), wanted),
                         question.contains(q::no) ? consistency(question.value(q::no).toList(), wanted) : 0);
            // Must come before the addition, or -1000 would be mixed into the score and no longer
            // be recognised by the callers.
            if (best == inconsistent)
                return inconsistent;
            score += best;
        } else if (question.contains(q::checkSecurity) && !wanted.contains(informat::assumedSecurity)) {
            // answered at once by a security column, typed otherwise
        }
    }
    return score;
}

} // namespace

// Chooses the reply to the dialogue's current question from the wanted answers, without touching
// the dialogue. The kinds of question are tested in a fixed order, and the first that fits
// decides. A question that cannot be answered as wanted is reported as a test failure, but an
// answer is still returned.
LearningAnswer answerFor(const FormatLearning& dialogue, const QVariantMap& wanted)
{
    const QVariantMap& question = dialogue.currentQuestion();
    LearningAnswer answer;
    if (question.contains(q::field)) {
        answer.kind = LearningAnswer::Kind::column;
        // A field the script does not want gives column -1, which giveAnswer turns into OK without
        // a column. For capitalone, a description question gives 3 and a memo question gives -1.
        answer.column = int(wanted.value(question.value(q::field).toString(), qint64(-1)).toLongLong());
        return answer;
    }
    if (question.contains(q::fieldMatch)) {
        const QString key = question.value(q::fieldMatch).toString();
        const QString label = wanted.value(key).toString();
        answer.kind = LearningAnswer::Kind::text;
        const TextTable& rows = dialogue.state().table.rows;
        const bool indicator = key == informat::debitIndicator || key == informat::creditIndicator;
        // Rows are searched from the top and each row from the left, so the first match wins. The
        // break below leaves only the column loop; the check for a still empty answer is what ends
        // the row loop.
        for (qsizetype row = 0; row < rows.size() && answer.text.isEmpty(); ++row) {
            for (int column = 0; column < dialogue.state().table.shownColumns; ++column) {
                // An indicator is looked for in its own column only. A short text such as Knab's
                // "D" could otherwise be found inside a name or description in another column.
                if (indicator && column != wanted.value(informat::indicator).toLongLong())
                    continue;
                const QString cell = rows.at(row).text(column);
                // An indicator has to fill its cell apart from surrounding blanks, while other
                // texts may be part of one. The offset refers to the untrimmed cell: for the label
                // "D", a cell " D " gives 1, and a cell "Debit" gives -1.
                const qsizetype at =
                    indicator ? (cell.trimmed() == label ? cell.indexOf(label) : -1) : cell.indexOf(label);
                // The label is empty when the script has no answer for this key. indexOf finds an
                // empty string at offset 0, so without this test the first cell searched would
                // count as a match.
                if (!label.isEmpty() && at >= 0) {
                    answer.text = {row, column, at, label.size()};
                    break;
                }
            }
        }
        // The expectation does not end the function; the empty selection is still returned and
        // passed on to the dialogue.
        EXPECT_FALSE(answer.text.isEmpty())
            << "no cell shows " << key.toStdString() << " " << label.toStdString();
        return answer;
    }
    if (question.contains(q::yes) || question.contains(q::no)) {
        const QVariantList yesList = question.value(q::yes).toList();
        // The presence of the key decides, not its value, so a script that does not want inverted
        // amounts has to leave invertAmount out instead of setting it to false.
        if (yesList.value(0).toMap().contains(q::invertAmount)) {
            answer.kind = wanted.contains(informat::invertAmount) ? LearningAnswer::Kind::yes
                                                                  : LearningAnswer::Kind::no;
            return answer;
        }
        // A missing branch scores 0, the same as a branch that asks for nothing wanted. It
        // therefore beats a branch that is inconsistent and loses to one that collects at least
        // one wanted answer.
        const int yesScore = question.contains(q::yes) ? consistency(yesList, wanted) : 0;
        const int noScore =
            question.contains(q::no) ? consistency(question.value(q::no).toList(), wanted) : 0;
        // Fails only if both branches are ruled out; one usable branch is enough to go on.
        EXPECT_TRUE(yesScore != inconsistent || noScore != inconsistent)
            << "no answer leads to the wanted format: " << question.value(q::prompt).toString().toStdString();
        // A tie goes to no: scores of 2 and 1 give yes, 1 and 1 give no. A yes list scoring 0
        // beside a missing no list is a tie too.
        answer.kind = yesScore > noScore ? LearningAnswer::Kind::yes : LearningAnswer::Kind::no;
        return answer;
    }
    // A name is typed only while the text field is showing. If the script has no assumedSecurity,
    // the typed text is empty. With the field hidden, the question falls through to the default
    // answer at the end.
    if (question.contains(q::checkSecurity) && dialogue.state().third.securityText.visible) {
        answer.kind = LearningAnswer::Kind::type;
        answer.typed = wanted.value(informat::assumedSecurity).toString();
        return answer;
    }
    // Questions of no kind handled above are answered with a LearningAnswer left at its defaults.
    // A stop is the one among them that counts as a failure, because the script's format is meant
    // to be learnable.
    EXPECT_FALSE(question.contains(q::stop)) << "the questions stop for a format the script can learn";
    return answer;
}

// Accepts what the third window proposes, without looking at any script, so a test can see where
// the dialogue's own guesses lead. Questions other than column, text and yes/no ones get the
// default answer.
LearningAnswer proposedAnswer(const FormatLearning& dialogue)
{
    const QVariantMap& question = dialogue.currentQuestion();
    const LearnThirdWindowState& third = dialogue.state().third;
    LearningAnswer answer;
    if (question.contains(q::field)) {
        answer.kind = LearningAnswer::Kind::column;
        // The proposal is taken over unchecked; if it is negative, giveAnswer presses OK without a
        // column.
        answer.column = third.proposedColumn;
    } else if (question.contains(q::fieldMatch)) {
        answer.kind = LearningAnswer::Kind::text;
        answer.text = third.proposedText;
    } else if (question.contains(q::yes) || question.contains(q::no)) {
        // A default button that is neither yes nor no is answered with OK.
        answer.kind = third.defaultButton == LearningDefaultButton::yes  ? LearningAnswer::Kind::yes
                      : third.defaultButton == LearningDefaultButton::no ? LearningAnswer::Kind::no
                                                                         : LearningAnswer::Kind::ok;
    }
    return answer;
}

// Turns an answer into the calls a user's clicks would cause. It does not check that the kind
// suits the current question; that is up to whoever made the answer, normally answerFor or
// proposedAnswer for the same dialogue state.
void giveAnswer(FormatLearning& dialogue, const LearningAnswer& answer)
{
    switch (answer.kind) {
    case LearningAnswer::Kind::column:
        // Column 0 is a real choice, so only negative numbers mean that no column is chosen.
        if (answer.column >= 0)
            dialogue.chooseColumn(answer.column);
        else
            dialogue.ok3(-1);
        break;
    case LearningAnswer::Kind::text:
        dialogue.ok3(-1, answer.text);
        break;
    case LearningAnswer::Kind::yes:
        dialogue.yes();
        break;
    case LearningAnswer::Kind::no:
        dialogue.no();
        break;
    case LearningAnswer::Kind::type:
        // The text has to be in place before OK is pressed, because this ok3 call does not carry
        // it.
        dialogue.securityTextChanged(answer.typed);
        dialogue.ok3(-1);
        break;
    case LearningAnswer::Kind::ok:
        dialogue.ok3(-1);
        break;
    }
}

// Takes the dialogue through its three windows and returns whether it came to an end. True does
// not mean that the right format was learnt: the script's expected count and amounts are not
// looked at here, and failures reported by answerFor do not change the result. Callers have to
// check the learnt format themselves.
bool learnWithScript(FormatLearning& dialogue, const LearningScript& script, const QByteArray& sample)
{
    dialogue.learnFromCString(sample.constData(), QString::fromUtf8(script.name));
    const LearnFirstWindowState& first = dialogue.state().first;
    dialogue.selectType(script.typeTag);
    dialogue.setEuropeanDates(script.european);
    dialogue.setFirstLineStartsWithTransactionDate(script.firstLine);
    // Without a match text in the script, the selection the dialogue made itself is kept.
    // easybank-day-first is a script that names its own, which is then searched for in the text of
    // the match field.
    const TextSelection match =
        script.match.isEmpty() ? first.matchSelection : selectionOf(first.match, script.match);
    // Closes the first window, so the type, date order and first-line option have to be set by
    // now. If the date text does not occur often enough, selectionOf passes an empty selection.
    dialogue.ok1(match, selectionOf(first.date, script.date, script.dateOccurrence));
    // Reaching the second window is the sign that the date was accepted. ADD_FAILURE records the
    // failure without leaving the function, so the return is needed to keep the later steps from
    // running on the wrong window.
    if (dialogue.state().window != LearningWindow::second) {
        ADD_FAILURE() << script.name << ": the first window did not accept the date";
        return false;
    }
    // Both choices belong to the second window and have to be made before ok2 confirms it and the
    // questions begin.
    dialogue.selectSeparator(script.separatorTag);
    dialogue.setOneTransactionPerLine(script.oneTransactionPerLine);
    dialogue.ok2();
    // Each answer may change the current question, so the reply is worked out anew at every step.
    // The limit of 100 keeps a test from hanging when an answer is refused and the same question
    // comes back.
    for (int step = 0; step < 100 && dialogue.running(); ++step) {
        const LearningAnswer answer = answerFor(dialogue, script.answers);
        giveAnswer(dialogue, answer);
    }
    // Still running here means that the limit was used up, not that a question went unanswered.
    if (dialogue.running()) {
        ADD_FAILURE() << script.name << ": the questions did not end";
        return false;
    }
    return true;
}

} // namespace tallyfox::test
