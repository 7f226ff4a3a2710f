/*
 * Hands the sample files to a controller and checks how each is taken in: the QIF and OFX files by
 * their own contents, the CSV export only once its input format has been imported. The CSV test
 * depends on its order: open without a format, cancel, import the format, open again.
 */
#include "ControllerTestSupport.h"

#include "core/informat/ScriptedRenameFormatWindow.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

using ExamplesTest = test::ControllerTest;

namespace {

// The sample inputs of the README's walkthrough.
QString example(const QString& name)
{
    return QStringLiteral(TALLYFOX_TEST_DATA) + u"/../../examples/"_s + name;
}

} // namespace

TEST_F(ExamplesTest, theCheckingQIFIsABankInput)
{
    ASSERT_TRUE(controller->application(example(u"checking.qif"_s)));
    ASSERT_TRUE(controller->session().processing) << lastAlertText().toStdString();
    EXPECT_EQ(controller->session().type, BankType);
    // The removed header counts as the one skipped line, so the first line left is the first
    // transaction's date.
    EXPECT_EQ(controller->skippedLines(), 1);
    EXPECT_EQ(controller->fileAsLines().first(), u"D3/1/2024"_s);
    EXPECT_TRUE(shown().processTheTransactionsButton);
}

TEST_F(ExamplesTest, theOFXStatementIsABankStatementWithItsAccount)
{
    ASSERT_TRUE(controller->application(example(u"statement.ofx"_s)));
    ASSERT_TRUE(controller->session().processing) << lastAlertText().toStdString();
    EXPECT_EQ(controller->session().type, BankType);
    EXPECT_EQ(controller->session().account, u"0072145530"_s);
    EXPECT_TRUE(shown().qfxTypePopUp);
}

TEST_F(ExamplesTest, theCardExportIsReadWithItsImportedInputFormat)
{
    ASSERT_TRUE(controller->application(example(u"card-export.csv"_s)));
    EXPECT_EQ(shown().inputAccountType, u"Unknown"_s);
    EXPECT_FALSE(shown().processTheTransactionsButton);
    // The session is closed first, because a file handed over while one is open is refused.
    controller->cancel();

    test::ScriptedRenameFormatWindow rename;
    // The press is scripted ahead, as the rename window is shown and answered inside
    // application().
    rename.press(test::ScriptedRenameFormatWindow::Button::Ok);
    controller->formats().setRenameFormatWindow(&rename);
    EXPECT_TRUE(controller->application(example(u"card-export.lxef"_s)));
    EXPECT_FALSE(controller->session().processing);
    EXPECT_EQ(lastAlertTitle(), u"Input Format Imported"_s);
    ASSERT_EQ(rename.shown.first().name, u"Card Export"_s);

    ASSERT_TRUE(controller->application(example(u"card-export.csv"_s)));
    EXPECT_EQ(shown().inputFormatText.text, u"Card Export"_s);
    EXPECT_EQ(controller->session().type, CreditCardType);
    EXPECT_EQ(shown().inputAccountType, u"Credit Card"_s);
    EXPECT_TRUE(shown().processTheTransactionsButton);
    // The rename window is a local of this test while the controller lives on until TearDown, so
    // the pointer is taken back here.
    controller->formats().setRenameFormatWindow(nullptr);
}
