// File > Import Instructions… and Export Instructions…: the file chosen in the panel, what the
// user is told, and nothing changed by a file with a bad row or while a session is open.
#include "ControllerTestSupport.h"

#include "core/rules/InstructionFile.h"
#include "core/rules/Instructions.h"

#include <QFile>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

class InstructionFileMenuTest : public ControllerTest {};

TEST_F(InstructionFileMenuTest, anExportedFileImportsIntoAnotherStoreAndABadOneChangesNothing)
{
    const QVariantList taught{
        QVariantMap{{instr::descriptionMatch, u"COFFEE"_s}, {instr::category, u"Food"_s}},
        QVariantMap{{instr::descriptionMatch, u"SHELL"_s},
                    {instr::category, u"Auto:Fuel"_s},
                    {instr::number, ruleFlagOn}},
    };
    // The two instructions differ in their fields: only the second carries the number flag, which
    // therefore has to survive the way through the file as well.
    Instructions().setInstructionsArray(taught);
    const QString path = homeFile(u"mine.csv"_s);
    panels->answerSave(path);
    controller->exportInstructions();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(user->alerts.isEmpty());

    // Emptying the list plays the part of the other store: what is found after the import can only
    // have come from the file.
    Instructions().setInstructionsArray({});
    panels->answerOpen(path);
    controller->importInstructions();
    EXPECT_EQ(Instructions().getInstructionsArray(), taught);
    ASSERT_EQ(user->alerts.size(), 1);
    EXPECT_EQ(user->alerts[0].message, u"Instructions Imported"_s);
    EXPECT_EQ(user->alerts[0].informativeText, u"2 instructions were imported from \"mine.csv\"."_s);

    QFile bad(homeFile(u"bad.csv"_s));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("kind,match,amount,description,memo,category,confirm,number,empty\n"
              "description,TAXI,,,,Transport,,,\n"
              "description,BUS,,,,Transport,maybe,,\n");
    // Closed before the import, so that the buffered rows are in the file when it is read.
    bad.close();
    panels->answerOpen(bad.fileName());
    controller->importInstructions();
    // The good TAXI row is not stored either: one bad row rejects the whole file.
    EXPECT_EQ(Instructions().getInstructionsArray(), taught);
    ASSERT_EQ(user->alerts.size(), 2);
    EXPECT_EQ(user->alerts[1].message, u"Instructions Not Imported"_s);
    EXPECT_EQ(
        user->alerts[1].informativeText,
        u"The instruction file \"bad.csv\" cannot be imported: line 3: the \"confirm\" cell holds \"maybe\"; "
        u"it takes Y or nothing. No instruction was imported."_s);
}

TEST_F(InstructionFileMenuTest, theCommandsWaitWhileASessionIsOpen)
{
    // Both commands are available first, so the refusals below are due to the open session.
    EXPECT_TRUE(controller->validateMenuItem(MenuCommand::importInstructions));
    EXPECT_TRUE(controller->validateMenuItem(MenuCommand::exportInstructions));
    ASSERT_TRUE(open(u"coffee.qif"_s, u"!Type:Bank\nD3/1/2024\nT-4.50\nPCOFFEE\n^\n"_s));
    EXPECT_FALSE(controller->validateMenuItem(MenuCommand::importInstructions));
    EXPECT_FALSE(controller->validateMenuItem(MenuCommand::exportInstructions));
    // The panel has an answer ready, so the absence of the file shows that the command itself held
    // back, not that a panel was cancelled.
    panels->answerSave(homeFile(u"never.csv"_s));
    controller->exportInstructions();
    EXPECT_FALSE(QFile::exists(homeFile(u"never.csv"_s)));
}

} // namespace
