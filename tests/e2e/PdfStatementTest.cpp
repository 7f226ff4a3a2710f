// Bank statements as PDF, written from the corpus CSVs in four layouts (tests/pdf), read through
// the intake with the real reader program, their text rebuilt from the words, and converted with
// an input format stored as the learning dialogue stores it: each gives the same QIF as its CSV
// converted with the CSV's own format.
#include "CorpusStatements.h"
#include "core/bank/WalkTestSupport.h"

#include "core/base/MacRoman.h"
#include "core/informat/Extract.h"
#include "core/informat/Formats.h"
#include "core/prefs/Options.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/session/Intake.h"
#include "core/session/PdfInput.h"
#include "pdf/PdfReaderProcess.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

QString statementPdf(const QString& name)
{
    return QStringLiteral(TALLYFOX_STATEMENT_PDFS "/") + name;
}

// A user who is never asked for a password.
class NoPassword final : public PasswordPrompt {
public:
    std::optional<QString> askPassword(const QString&, const QString&) override
    {
        ++asked;
        return std::nullopt;
    }
    int asked = 0;
};

QVariantMap columns(std::initializer_list<std::pair<QString, QVariant>> list)
{
    QVariantMap map;
    for (const auto& [key, value] : list)
        map.insert(key, value);
    return map;
}

InputFormatRecord firstWindow(const QString& name, const QString& match, const QString& delimiter,
                              bool dayFirst)
{
    InputFormatRecord format{{informat::name, name},       {informat::formatType, formattype::bank},
                             {informat::match, match},     {informat::dateStart, u"\n"_s},
                             {informat::dateEnd, u"\t"_s}, {informat::dateDelimiter, delimiter}};
    if (dayFirst)
        format.insert(informat::dayBeforeMonth, true);
    return format;
}

// One layout: the PDF, the corpus statement it was written from, and how the user answers the
// learning dialogue for its text (the date selected at a line's start, the tab after it).
struct PdfLayout {
    const char* pdf;
    const char* corpusStatement; // the name of its CSV's entry in corpusStatements()
    Statement format;            // the learning dialogue's answers for the PDF's text
};

const PdfLayout pdfLayouts[] = {
    // Mint's rows as one signed amount column, with the details and the category: runs of blanks,
    // each transaction from its date to the next (the closing balance after the last is part of it).
    {"one-amount-column.pdf",
     "mint",
     {"",
      "",
      firstWindow(u"Fernhill PDF"_s, u"Fernhill Savings Bank"_s, u"/"_s, false),
      separatortag::multipleBlanks,
      false,
      columns({{informat::date, qint64(0)},
               {informat::description, qint64(1)},
               {informat::memo, qint64(2)},
               {informat::category, qint64(3)},
               {informat::credit, qint64(4)}}),
      {},
      0,
      {}}},
    // Schwab's withdrawals and deposits in two columns and the checks in a third, most rows
    // leaving one or two of them empty: cut at the tabs.
    {"debit-and-credit-columns.pdf",
     "schwab-checking",
     {"",
      "",
      firstWindow(u"Schwab PDF"_s, u"Checking Account Statement"_s, u"/"_s, false),
      separatortag::columns,
      false,
      columns({{informat::date, qint64(0)},
               {informat::check, qint64(2)},
               {informat::description, qint64(3)},
               {informat::debit, qint64(4)},
               {informat::credit, qint64(5)}}),
      {},
      0,
      {}}},
    // Knab's rows with day-first dates and decimal commas, over two pages, one transaction a line.
    {"day-first-decimal-comma.pdf",
     "knab",
     {"",
      "",
      firstWindow(u"Knab PDF"_s, u"Rekeningoverzicht"_s, u"-"_s, true),
      separatortag::multipleBlanks,
      true,
      columns({{informat::date, qint64(0)},
               {informat::description, qint64(1)},
               {informat::memo, qint64(2)},
               {informat::credit, qint64(3)}}),
      {},
      0,
      {}}},
    // ING Spain's long descriptions wrapped in a narrow column, its category beside them.
    {"wrapped-description.pdf",
     "ing-spain",
     {"",
      "",
      firstWindow(u"ING PDF"_s, u"Extracto de cuenta"_s, u"/"_s, true),
      separatortag::multipleBlanks,
      false,
      columns({{informat::date, qint64(0)},
               {informat::description, qint64(1)},
               {informat::category, qint64(2)},
               {informat::credit, qint64(3)}}),
      {},
      0,
      {}}},
};

const Statement* corpusStatement(const char* name)
{
    for (const Statement& s : corpusStatements()) {
        if (qstrcmp(s.name, name) == 0)
            return &s;
    }
    return nullptr;
}

} // namespace

class PdfStatementConversion : public IsolatedTest, public ::testing::WithParamInterface<PdfLayout> {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        if (!QFileInfo(PdfReaderProcess::defaultProgram()).isExecutable())
            GTEST_SKIP() << "the PDF reader program is not built (no Poppler)";
        freshPrefs();
        gPrefs->setObject(QVariant(QStringList()), options::listKey);
        gPrefs->setObject(settings::defaultDescriptionOutput, settings::descriptionOutput);
        gPrefs->setObject(settings::defaultMemoOutput, settings::memoOutput);
        gPrefs->setInteger(settings::defaultBccAmountsPrecision, settings::bccAmountsPrecision);
        gPrefs->synchronize();
    }

    // Reads and walks `input` with the stored format of that name, as the session does; answers
    // the output.
    QString convert(const QString& formatName, const QString& header, const QByteArray& input, WalkEnd& end)
    {
        const std::optional<InputFormatRecord> format = Formats().formatForName(formatName);
        EXPECT_TRUE(format);
        if (!format)
            return {};
        BankingCreditCardQIF converter(prompts);
        FixedSession session;
        converter.setFormatters();
        converter.setHost(&session);
        ScriptedUser user(converter);
        const QByteArray bytes =
            text(*format, informat::dateStart) == u"\n"_s ? QByteArray("\n") + input : input;
        EXPECT_TRUE(
            converter.fromFormattedText(bytes.constData(), *format, QDate(1900, 1, 1), QDate(2099, 12, 31)));
        QString output = header;
        converter.processInstructionsAndAppendToString(&output, end.callback());
        user.answerAll();
        return output;
    }

    ScriptedPrompts prompts; // counts the transactions that cannot be read
};

TEST_P(PdfStatementConversion, givesTheTransactionsOfItsCsv)
{
    const PdfLayout& p = GetParam();
    const Statement* csv = corpusStatement(p.corpusStatement);
    ASSERT_TRUE(csv);

    // The PDF through the intake, as the application and the batch converter open it.
    PdfReaderProcess reader;
    NoPassword password;
    PdfReading reading{reader, password};
    Input input;
    const QString path = statementPdf(QLatin1StringView(p.pdf));
    const std::optional<intake::Refusal> refused = intake::readFile(path, input, &reading);
    ASSERT_FALSE(refused) << refused->format.toStdString();
    EXPECT_EQ(password.asked, 0);
    const QByteArray pdfText = input.view().toByteArray();
    intake::Result classified = intake::classify(input, prompts);
    ASSERT_TRUE(std::holds_alternative<intake::Classification>(classified));

    const QByteArray csvText = readFile(corpusPath(u"csv/"_s + QLatin1StringView(csv->corpus)));
    learnFormat(*csv, csvText);
    learnFormat(p.format, pdfText);
    freshPrefs(); // the formats as stored in the file
    // The text holds the match text of its format, and the intake chooses it.
    input.setBytes(pdfText);
    classified = intake::classify(input, prompts);
    ASSERT_TRUE(std::holds_alternative<intake::Classification>(classified));
    EXPECT_EQ(std::get<intake::Classification>(classified).inputFormat,
              text(p.format.firstWindow, informat::name));

    WalkEnd fromCsv;
    const QString expected = convert(text(csv->firstWindow, informat::name), csv->header, csvText, fromCsv);
    const qsizetype csvWarnings = prompts.warnings.size();
    WalkEnd fromPdf;
    const QString written =
        convert(text(p.format.firstWindow, informat::name), csv->header, pdfText, fromPdf);
    EXPECT_EQ(prompts.warnings.size(), csvWarnings) << "the PDF's text has transactions that cannot be read";
    EXPECT_EQ(fromPdf.count, csv->transactions);
    EXPECT_EQ(fromPdf.count, fromCsv.count);
    EXPECT_EQ(written.toStdString(), expected.toStdString()) << pdfText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layouts, PdfStatementConversion, ::testing::ValuesIn(pdfLayouts),
                         [](const ::testing::TestParamInfo<PdfLayout>& info) {
                             QString name = QString::fromLatin1(info.param.pdf);
                             name.chop(4);
                             name.remove(u'-');
                             return name.toStdString();
                         });
