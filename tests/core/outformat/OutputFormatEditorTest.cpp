// The output format windows' logic: the format window's column sets, name check and saving, and
// the list window's add, duplicate and rename, each over a fresh store.
#include "core/outformat/OutputFormatEditor.h"

#include "OutputTestSupport.h"

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// Lists the columns in the order the window shows them, whether they are marked as written or not.
QStringList identifiers(const QList<OutputColumn>& columns)
{
    QStringList list;
    for (const OutputColumn& shown : columns)
        list.append(shown.identifier);
    return list;
}

// Keeps the same order but leaves out unmarked columns, so order and marks can be checked apart.
QStringList written(const QList<OutputColumn>& columns)
{
    QStringList list;
    for (const OutputColumn& shown : columns) {
        if (shown.written)
            list.append(shown.identifier);
    }
    return list;
}

// Reads the names from the store itself and not from a window, in stored order and with the
// built-in QIF among them.
QStringList storedNames(const OutputFormats& formats)
{
    QStringList names;
    for (qsizetype i = 0; i < formats.numberOfFormats(); ++i)
        names.append(formats.formatAtIndex(i)->value(outformat::name).toString());
    return names;
}

} // namespace

class OutputFormatEditorTest : public OutputTest {
protected:
    // Works on the fixture's store, so what ok() saves can be read back through formats.
    OutputFormatEditor editor{formats};
};

TEST_F(OutputFormatEditorTest, aNewFormatOpensWithTheDefaultRecordUnderAUniqueName)
{
    formats.addFormat(outformat::newRecord(u"Sheet"_s));
    // An index of -1 asks for a new format. The proposed "sheet" collides with the stored "Sheet",
    // as names are compared without regard to letter case, so a number is added and the window
    // opens without an error.
    editor.open(-1, u"sheet"_s, false, false);
    const OutputFormatWindowState& state = editor.state();
    EXPECT_EQ(state.windowTitle, u"Create Output Format"_s);
    EXPECT_EQ(state.okButton.title, u"Define Format"_s);
    EXPECT_EQ(state.nameText.text, u"sheet2"_s);
    EXPECT_FALSE(state.errorMsg.visible);
    EXPECT_TRUE(state.typeEnabled);
    EXPECT_EQ(state.reformatDateFormat, u"%m/%d/%Y"_s);
    EXPECT_EQ(state.columnSet, ColumnSet::bankCCAmount);
    // The record's order first, the set's other columns after it, unwritten.
    EXPECT_EQ(identifiers(state.columns),
              (QStringList{u"Date"_s, u"Number"_s, u"Description"_s, u"Category"_s, u"Amount"_s, u"Memo"_s,
                           u"blank1"_s, u"blank2"_s, u"blank3"_s, u"Account"_s, u"Splits"_s}));
    EXPECT_EQ(written(state.columns),
              (QStringList{u"Date"_s, u"Number"_s, u"Description"_s, u"Category"_s, u"Amount"_s, u"Memo"_s}));
}

TEST_F(OutputFormatEditorTest, anExistingFormatOpensWithItsChoicesAndItsOrder)
{
    // The record names three columns and leaves the date unwritten. The window has to show these
    // first in this order, although the column set has many more, and must not mark the ones it
    // adds.
    OutputFormatRecord record = delimitedFormat(
        u"Broker"_s, u"Tab"_s, {{u"Security"_s, true}, {u"blank2"_s, true}, {u"Date"_s, false}});
    record[outformat::type] = u"Investment"_s;
    record[outformat::amount] = u"Debit/Credit"_s;
    record[outformat::reformatDate] = true;
    record[outformat::reformatDateFormat] = u"%Y-%m-%d"_s;
    formats.addFormat(record);
    // The last argument asks for the Quicken 2003 column sets. Together with the record's
    // Investment type and Debit/Credit amount it leads to investmentQ2003.
    editor.open(0, {}, false, true);
    const OutputFormatWindowState& state = editor.state();
    EXPECT_EQ(state.windowTitle, u"Edit Output Format: Broker"_s);
    EXPECT_EQ(state.okButton.title, u"Accept Changes"_s);
    EXPECT_EQ(state.separatorTag, outformattag::tab);
    EXPECT_EQ(state.typeTag, outformattag::investment);
    EXPECT_EQ(state.amountTag, outformattag::debitCredit);
    EXPECT_EQ(state.columnSet, ColumnSet::investmentQ2003);
    EXPECT_FALSE(state.splitsView.visible);
    EXPECT_TRUE(state.reformatDate);
    EXPECT_EQ(state.reformatDateFormat, u"%Y-%m-%d"_s);
    EXPECT_EQ(identifiers(state.columns).mid(0, 3), (QStringList{u"Security"_s, u"blank2"_s, u"Date"_s}));
    EXPECT_EQ(written(state.columns), (QStringList{u"Security"_s, u"blank2"_s}));
    // Saved unchanged, the record keeps what it had and lists the set's other columns unwritten.
    ASSERT_EQ(editor.ok(), 0);
    const OutputFormatRecord saved = *formats.formatForName(u"Broker"_s);
    EXPECT_EQ(saved.value(outformat::separator), QVariant(u"Tab"_s));
    EXPECT_EQ(saved.value(outformat::type), QVariant(u"Investment"_s));
    EXPECT_EQ(saved.value(outformat::amount), QVariant(u"Debit/Credit"_s));
    EXPECT_EQ(saved.value(outformat::order).toList().mid(0, 3),
              (QVariantList{u"Security"_s, u"blank2"_s, u"Date"_s}));
    // The saved list has grown by the set's other columns, but still just Security and blank2 are
    // marked.
    EXPECT_EQ(saved.value(outformat::present).toList().count(true), 2);
}

// Each type and amount choice shows its own set with its defaults; the Quicken 2003 sets add
// the check number of cash actions.
TEST_F(OutputFormatEditorTest, theTypeAndAmountChoicesShowTheirColumnSetWithItsDefaults)
{
    struct Case {
        int type;
        int amount;
        bool quicken2003;
        ColumnSet set;
        bool splitsShown;
    };
    const Case cases[] = {
        {outformattag::bank, outformattag::oneAmount, false, ColumnSet::bankCCAmount, true},
        {outformattag::creditCard, outformattag::debitCredit, true, ColumnSet::bankCC, true},
        {outformattag::investment, outformattag::oneAmount, false, ColumnSet::investmentAmount, false},
        {outformattag::investment, outformattag::oneAmount, true, ColumnSet::investmentAmountQ2003, false},
        {outformattag::investment, outformattag::debitCredit, false, ColumnSet::investment, false},
        {outformattag::investment, outformattag::debitCredit, true, ColumnSet::investmentQ2003, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.set));
        editor.open(-1, u"new"_s, false, c.quicken2003);
        // Takes the mark off the first column before the choices are made. The checks below expect
        // it marked again, so choosing a type and an amount brings back the defaults, even in the
        // first case, where the set stays the one the window opened with.
        editor.columnWrittenChanged(0, false);
        editor.typeChosen(c.type);
        editor.amountChosen(c.amount);
        const OutputFormatWindowState& state = editor.state();
        EXPECT_EQ(state.columnSet, c.set);
        EXPECT_EQ(state.splitsView.visible, c.splitsShown);
        const QStringList shown = identifiers(state.columns);
        EXPECT_EQ(shown, columnsOf(c.set));
        EXPECT_EQ(shown.contains(u"Shares"_s), c.type == outformattag::investment);
        EXPECT_EQ(shown.contains(u"Debit"_s) && shown.contains(u"Credit"_s),
                  c.amount == outformattag::debitCredit);
        // Two truth values are compared for being different: the set has either the single Amount
        // column or the Debit and Credit pair, never both and never neither.
        EXPECT_NE(shown.contains(u"Amount"_s), c.amount == outformattag::debitCredit);
        if (c.type == outformattag::investment)
            EXPECT_EQ(shown.contains(u"Number"_s), c.quicken2003);
        for (const OutputColumn& column : state.columns) {
            // These columns start unmarked in each of the sets; the others start marked.
            const bool off = column.identifier.startsWith(u"blank"_s) || column.identifier == u"Account"_s ||
                             column.identifier == u"Splits"_s;
            EXPECT_EQ(column.written, !off) << column.identifier.toStdString();
        }
    }
}

TEST_F(OutputFormatEditorTest, aBlankColumnDraggedIntoPlaceIsWrittenAndWritesAnEmptyField)
{
    editor.open(-1, u"Gaps"_s, false, false);
    const int blank = int(identifiers(editor.state().columns).indexOf(u"blank1"_s));
    // Dragging is what marks a blank column here: blank1 was unmarked at the end of the list and
    // is written once it has been moved to position 1.
    editor.columnMoved(blank, 1);
    EXPECT_EQ(editor.state().columns.at(1), (OutputColumn{u"blank1"_s, true}));
    // Another column dragged keeps its mark.
    editor.columnWrittenChanged(0, false);
    // The date is moved from position 0 to 3, which brings blank1 to the front. The list now
    // begins with blank1, Number, Description, Date.
    editor.columnMoved(0, 3);
    EXPECT_EQ(editor.state().columns.at(3), (OutputColumn{u"Date"_s, false}));
    // Checks that saving succeeded and gave an index. The result is an optional, so an index of 0
    // counts as success as well.
    ASSERT_TRUE(editor.ok());

    use(*formats.formatForName(u"Gaps"_s));
    QString output;
    // The empty blank1 field comes first in the line, so the output opens with the comma of the
    // number. The unwritten date leaves no gap between description and category.
    formats.produceBankCCOutput(output, u"03/01/2024"_s, u"COFFEE, TO GO"_s, u"cup"_s, u"-3.50"_s, u"12"_s,
                                u"Dining"_s, std::nullopt, std::nullopt);
    // blank1, Number, Description, Date (unwritten), Category, Amount, Memo.
    EXPECT_EQ(output, u",12,\"COFFEE, TO GO\",Dining,-3.50,cup\n"_s);
}

TEST_F(OutputFormatEditorTest, anotherFormatsNameInAnyLetterCaseIsRefusedButTheFormatsOwnIsNot)
{
    formats.addFormat(outformat::newRecord(u"Home"_s));
    formats.addFormat(outformat::newRecord(u"Work"_s));
    editor.open(0, {}, false, false);
    struct Case {
        QString typed;
        bool refused;
    };
    // The window has Home open, so its own name is accepted in any letter case while Work is
    // refused. QIF is refused although no format was added under it here. An empty name disables
    // the button too, but shows no error message.
    const Case cases[] = {{u"work"_s, true},   {u"WORK"_s, true}, {u"Home"_s, false}, {u"HOME"_s, false},
                          {u"Homes"_s, false}, {u"qif"_s, true},  {u""_s, true}};
    for (const Case& c : cases) {
        editor.nameChanged(c.typed);
        EXPECT_EQ(editor.state().okButton.enabled, !c.refused) << c.typed.toStdString();
        EXPECT_EQ(editor.state().errorMsg.visible, c.refused && !c.typed.isEmpty()) << c.typed.toStdString();
    }
    editor.nameChanged(u"Work"_s);
    // Saving checks the name once more and does not rely on the disabled button; the store has to
    // be unchanged afterwards.
    EXPECT_FALSE(editor.ok());
    EXPECT_EQ(storedNames(formats), (QStringList{u"Home"_s, u"QIF"_s, u"Work"_s}));
}

TEST_F(OutputFormatEditorTest, aFormatEditedUnderANewNameReplacesTheOldOneInItsSortedPlace)
{
    formats.addFormat(outformat::newRecord(u"Alpha"_s));
    formats.addFormat(outformat::newRecord(u"Beta"_s));
    // The list window's replacement puts QIF last.
    formats.setOutputFormatsArray(formats.getOutputFormatsArray());
    editor.open(0, {}, false, false);
    editor.nameChanged(u"Zeta"_s);
    editor.separatorChosen(outformattag::tab);
    // The result is the index after sorting, not the one the window was opened with: Alpha at 0 is
    // gone, Beta moves up to 0 and Zeta is stored at 1.
    EXPECT_EQ(editor.ok(), 1);
    EXPECT_FALSE(formats.formatForName(u"Alpha"_s));
    EXPECT_EQ(formats.formatForName(u"Zeta"_s)->value(outformat::separator), QVariant(u"Tab"_s));
    // The array leaves QIF out, so it counts Beta and Zeta. Three entries would mean that the old
    // format had been kept beside the renamed one.
    EXPECT_EQ(formats.getOutputFormatsArray().size(), 2);

    // Cancel stores nothing and answers the index the window was opened with.
    OutputFormatEditor other(formats);
    other.open(1, {}, false, false);
    other.nameChanged(u"Omega"_s);
    EXPECT_EQ(other.cancel(), 1);
    EXPECT_FALSE(formats.formatForName(u"Omega"_s));
}

// The main window's field opens a new format fixed to its input's type: a format of another type
// would not be offered for that input.
TEST_F(OutputFormatEditorTest, aFormatForTheMainWindowsInputHasTheInputsType)
{
    // The input types 0 to 3 fix the format's type, with 3 giving Bank like 0. For 4 the choice
    // stays open and begins at Bank.
    struct Case {
        qint64 inputType;
        bool fixed;
        QString type;
    };
    const Case cases[] = {{0, true, u"Bank"_s},
                          {1, true, u"Credit Card"_s},
                          {2, true, u"Investment"_s},
                          {3, true, u"Bank"_s},
                          {4, false, u"Bank"_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputType);
        const QString name = u"For%1"_s.arg(c.inputType);
        editor.openNew(name, c.inputType, false);
        EXPECT_EQ(editor.state().typeEnabled, !c.fixed);
        ASSERT_TRUE(editor.ok());
        EXPECT_EQ(formats.formatForName(name)->value(outformat::type), QVariant(c.type));
        // The list is filtered for the same input type, and the format just made for it has to
        // survive the filter.
        if (c.fixed) {
            formats.setOutputFormatText(name);
            formats.comboBoxIncludeOnly(c.inputType);
            EXPECT_EQ(formats.indexOfItemWithStringValue(name) != OutputFormats::NotFound, true);
        }
    }
}

// ---- The list window ----

class EditOutputFormatsTest : public OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        // Stands in for the format window: it opens a real editor on the same store, types a new
        // name if the test has set one, and saves. The result is the index where the format was
        // stored, or the one passed in if saving was refused.
        list.editFormat = [this](qsizetype index, const QString& name) {
            ++opened;
            OutputFormatEditor editor(formats);
            editor.open(index, name, false, false);
            if (rename)
                editor.nameChanged(*rename);
            return editor.ok().value_or(index);
        };
    }

    EditOutputFormats list{formats};
    // Left empty, the name the list proposes is accepted as it is.
    std::optional<QString> rename;
    int opened = 0;
};

TEST_F(EditOutputFormatsTest, addingTwiceWithoutRenamingGivesNewAndNew2)
{
    list.beginEditing();
    ListTable table;
    table.initWithArray(list.list(), EditOutputFormats::columns(), EditOutputFormats::keys(),
                        list.delegate());
    // Each call opens the window for a format called "new". The first one is already stored when
    // the second is added, so the editor's own name check turns that into "new2".
    table.addEntryToTable();
    table.addEntryToTable();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(table.numberOfRows(), 2);
    EXPECT_EQ(table.objectValue(0, 0), QVariant(u"new"_s));
    EXPECT_EQ(table.objectValue(1, 0), QVariant(u"new2"_s));
    table.ok();
    list.endEditing();
    EXPECT_EQ(storedNames(formats), (QStringList{u"new"_s, u"new2"_s, u"QIF"_s}));
}

TEST_F(EditOutputFormatsTest, renamesAndDeletionsAreStoredAtOnceAndQIFIsNoName)
{
    formats.addFormat(outformat::newRecord(u"Home"_s));
    formats.addFormat(outformat::newRecord(u"Work"_s));
    list.beginEditing();
    ListTable table;
    table.initWithArray(list.list(), EditOutputFormats::columns(), EditOutputFormats::keys(),
                        list.delegate());
    // The column comes before the row here, while objectValue takes the row first. This renames
    // row 1, which is Work.
    table.setObjectValue(u"Office"_s, 0, 1);
    EXPECT_EQ(storedNames(formats), (QStringList{u"Home"_s, u"Office"_s, u"QIF"_s}));
    // The nine columns of the default record are still there, so a rename changes the name and
    // does not replace the record.
    EXPECT_EQ(formats.formatForName(u"Office"_s)->value(outformat::order).toList().size(), 9);
    table.setObjectValue(u"Home"_s, 0, 1);
    EXPECT_EQ(table.state().errorMsgField.text, listtable::entryExists);
    // The name is refused even though the table has no QIF row for it to collide with, and Office
    // keeps its name in the store.
    table.setObjectValue(u"qif"_s, 0, 1);
    EXPECT_TRUE(table.state().errorMsgField.visible);
    EXPECT_TRUE(formats.formatForName(u"Office"_s));
    table.selectionDidChange({0});
    table.deleteSelectedEntriesFromTable();
    EXPECT_EQ(storedNames(formats), (QStringList{u"Office"_s, u"QIF"_s}));
}

TEST_F(EditOutputFormatsTest, aDuplicateIsNamedCopyThenCopyNumberedAndStoredInItsPlace)
{
    formats.addFormat(outformat::newRecord(u"Home"_s));
    formats.addFormat(outformat::newRecord(u"Work"_s));
    list.beginEditing();
    // Duplicating needs exactly one selected row; none or two disable it.
    EXPECT_FALSE(EditOutputFormats::duplicateEnabled({}));
    EXPECT_FALSE(EditOutputFormats::duplicateEnabled({0, 1}));
    EXPECT_TRUE(EditOutputFormats::duplicateEnabled({0}));
    // The result is the index of the copy, which is stored behind the format and its earlier
    // copies. The source stays at 0, so the calls answer 1, 2 and 3 and the names run "Home copy",
    // "Home copy 2", "Home copy 3".
    EXPECT_EQ(list.duplicate(0), 1);
    EXPECT_EQ(list.duplicate(0), 2);
    EXPECT_EQ(list.duplicate(0), 3);
    EXPECT_EQ(storedNames(formats), (QStringList{u"Home"_s, u"Home copy"_s, u"Home copy 2"_s,
                                                 u"Home copy 3"_s, u"Work"_s, u"QIF"_s}));
    // An index past the end gives no result and does not fail in any other way.
    EXPECT_FALSE(list.duplicate(9));
}

TEST_F(EditOutputFormatsTest, aFormatOpenedByDoubleClickIsSelectedWhereItWasSaved)
{
    formats.addFormat(outformat::newRecord(u"Alpha"_s));
    formats.addFormat(outformat::newRecord(u"Beta"_s));
    list.beginEditing();
    ListTable table;
    // Gives the list a way back to the table, so that the saved format can be selected there after
    // the double-click.
    list.table = &table;
    table.initWithArray(list.list(), EditOutputFormats::columns(), EditOutputFormats::keys(),
                        list.delegate());
    // Renaming Alpha to Zulu moves it from row 0 to row 1 in the sorted list. The selection has to
    // follow the format; staying on row 0 would leave Beta selected.
    rename = u"Zulu"_s;
    table.doubleClicked(0);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(table.objectValue(0, 0), QVariant(u"Beta"_s));
    EXPECT_EQ(table.objectValue(1, 0), QVariant(u"Zulu"_s));
    EXPECT_EQ(table.state().selectedRows, (QList<qsizetype>{1}));
}
