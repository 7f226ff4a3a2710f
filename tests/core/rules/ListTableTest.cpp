// The list table's rules, as an editor's user meets them: adding and typing, sorted places,
// "Unique", "NOCHANGE", "Nonalphabetized", the delegate's say, Delete's new selection, OK and Cancel.
#include "core/rules/ListTable.h"

#include "support/QtPrinters.h"

#include <QVariantMap>

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Wraps each string in a QVariant, so that a whole expected list can be compared with the bound
// array in one EXPECT_EQ.
QVariantList strings(const QStringList& list)
{
    QVariantList out;
    for (const QString& s : list)
        out.append(s);
    return out;
}

// Sets only the text and leaves the other members at TextControl's defaults; tests compare the
// table's whole error control with the result.
TextControl shownError(const QString& text)
{
    TextControl error;
    error.text = text;
    return error;
}

// Builds one dictionary row. Its keys are the ones that tests pass to initWithArray as the key
// list, in the order Name, Note.
QVariantMap pair(const QString& name, const QString& note)
{
    return {{u"Name"_s, name}, {u"Note"_s, note}};
}

} // namespace

// The table works on the address of the fixture's own array, so tests see each edit directly in
// `array` without asking the table. The delegate's callbacks capture the fixture and count into
// it. GoogleTest builds a new fixture for every test, so the counters start at zero and no list
// carries over.
class ListTableTest : public ::testing::Test {
protected:
    // A sorted one-column list of strings.
    void bindStrings(const QStringList& list, const QString& identifier = u"Description"_s)
    {
        array = strings(list);
        // An empty key list means that the rows are plain values, not dictionaries. The identifier
        // matters beyond naming the column: "Unique" or "Nonalphabetized" inside it switches the
        // rule for that column.
        table.initWithArray(&array, {{identifier, u"Description"_s, {}}}, {}, delegate());
    }

    // Adds a row and types `value` into its first cell, as the widget does.
    void addAndType(const QString& value)
    {
        table.addEntryToTable();
        const std::optional<ListTableCell> cell = table.takeEditRequest();
        // A failed ASSERT leaves only this helper and not the test that called it, but it does
        // keep the empty optional from being dereferenced below.
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->row, table.numberOfRows() - 1);
        EXPECT_EQ(cell->column, 0);
        // The order is column, then row, the reverse of ListTableCell, which is written {row,
        // column}. Swapping them would address another cell.
        table.setObjectValue(value, cell->column, cell->row);
    }

    ListTableDelegate delegate()
    {
        ListTableDelegate d;
        d.changed = [this] { ++changes; };
        d.selectionDidChange = [this] { ++selectionChanges; };
        return d;
    }

    QVariantList array;
    ListTable table;
    int changes = 0;
    int selectionChanges = 0;
};

TEST_F(ListTableTest, aTypedEntryGoesToItsSortedPlace)
{
    bindStrings({u"Alpha"_s, u"Gamma"_s});
    table.addEntryToTable();
    EXPECT_EQ(array, strings({u"Alpha"_s, u"Gamma"_s, u""_s})) << "a blank row at the end";
    EXPECT_EQ(table.state().selectedRows, QList<qsizetype>{2});
    EXPECT_TRUE(table.state().deleteButton.enabled);
    ASSERT_EQ(table.takeEditRequest(), (ListTableCell{2, 0}));
    table.setObjectValue(u"beta"_s, 0, 2);
    // The order ignores case: by character codes "beta" would come after "Gamma", since capitals
    // precede small letters. The row moves from 2 to 1, and the selection and the scroll request
    // follow it there.
    EXPECT_EQ(array, strings({u"Alpha"_s, u"beta"_s, u"Gamma"_s}));
    EXPECT_EQ(table.state().selectedRows, QList<qsizetype>{1});
    EXPECT_EQ(table.takeScrollRequest(), 1);
    // Adding the blank row and typing into it count as one change; the blank row alone is not
    // reported.
    EXPECT_EQ(changes, 1);

    // The same text again changes nothing and tells nobody.
    table.setObjectValue(u"beta"_s, 0, 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(ListTableTest, aNonalphabetizedListKeepsTheEntryWhereItWasAdded)
{
    bindStrings({u"Gamma"_s, u"Alpha"_s}, u"StepsNonalphabetized"_s);
    EXPECT_TRUE(table.nonAlphabetized());
    addAndType(u"Beta"_s);
    // "Beta" would sort between the other two, but it stays at row 2, and the unsorted order of
    // the bound list is left alone as well.
    EXPECT_EQ(array, strings({u"Gamma"_s, u"Alpha"_s, u"Beta"_s}));
    table.setObjectValue(u"Aardvark"_s, 0, 0);
    EXPECT_EQ(array, strings({u"Aardvark"_s, u"Alpha"_s, u"Beta"_s})) << "replaced in place";
}

TEST_F(ListTableTest, aValueThatExistsInAUniqueColumnIsRefusedAndOKDropsTheBlankRow)
{
    bindStrings({u"Alpha"_s, u"Gamma"_s}, u"UniqueDescription"_s);
    addAndType(u"Gamma"_s);
    EXPECT_EQ(table.state().errorMsgField, shownError(listtable::entryExists));
    // The refused text is not stored: the added row stays in the list, still blank, and can be
    // typed into again.
    EXPECT_EQ(array, strings({u"Alpha"_s, u"Gamma"_s, u""_s}));
    EXPECT_EQ(changes, 0);
    // Only an exact duplicate counts.
    table.setObjectValue(u"gamma"_s, 0, 2);
    // An accepted value clears the error line that the refused one left.
    EXPECT_FALSE(table.state().errorMsgField.visible);
    EXPECT_EQ(array, strings({u"Alpha"_s, u"Gamma"_s, u"gamma"_s})) << "after the entries it sorts with";

    table.addEntryToTable();
    table.setObjectValue(u"Alpha"_s, 0, 3);
    EXPECT_TRUE(table.state().errorMsgField.visible);
    // The next selection hides the error line.
    table.selectionDidChange({0});
    EXPECT_FALSE(table.state().errorMsgField.visible);
    // OK returns 1 and Cancel returns 0. The blank row 3, whose "Alpha" was refused, is dropped
    // before the table lets go of the list.
    EXPECT_EQ(table.ok(), 1);
    EXPECT_EQ(array, strings({u"Alpha"_s, u"Gamma"_s, u"gamma"_s}));
    EXPECT_FALSE(table.isBound());
}

TEST_F(ListTableTest, theSortKeyColumnResortsTheRowAndOtherColumnsDoNot)
{
    array = {pair(u"Apple"_s, u"1"_s), pair(u"Mango"_s, u"2"_s), pair(u"Zucchini"_s, u"3"_s)};
    table.initWithArray(&array, {{u"Name"_s, u"Name"_s, {}}, {u"Note"_s, u"Note"_s, {}}},
                        {u"Name"_s, u"Note"_s}, delegate());
    EXPECT_EQ(table.objectValue(1, 1), QVariant(u"2"_s));
    table.setObjectValue(u"Zebra"_s, 1, 0);
    // Only the first column is the sort key. "Zebra" goes under Note of row 0, which keeps its
    // place because its Name is still "Apple".
    EXPECT_EQ(array.at(0), QVariant(pair(u"Apple"_s, u"Zebra"_s))) << "the second column stays in place";
    table.setObjectValue(u"banana"_s, 0, 2);
    // Row 2 changes from "Zucchini" to "banana" and moves as a whole to row 1, taking its note "3"
    // along.
    EXPECT_EQ(array, (QVariantList{pair(u"Apple"_s, u"Zebra"_s), pair(u"banana"_s, u"3"_s),
                                   pair(u"Mango"_s, u"2"_s)}));
    EXPECT_EQ(table.state().selectedRows, QList<qsizetype>{1});
    EXPECT_EQ(changes, 2);

    // A new row of a list of dictionaries holds "" under every key.
    table.addEntryToTable();
    // The null strings of the expected row match "" because Qt compares null and empty strings as
    // equal.
    EXPECT_EQ(array.last(), QVariant(pair(QString(), QString())));
}

TEST_F(ListTableTest, cancelRestoresTheContentsAndOrderOfTheCallersList)
{
    bindStrings({u"Alpha"_s, u"Beta"_s, u"Gamma"_s});
    const QVariantList* const callers = &array;
    addAndType(u"Delta"_s);
    table.selectionDidChange({0, 1});
    table.deleteSelectedEntriesFromTable();
    addAndType(u"Aardvark"_s);
    // Before this edit the list is Aardvark, Delta, Gamma. Row 1 turns from Delta into Zeta and
    // moves to the end.
    table.setObjectValue(u"Zeta"_s, 0, 1);
    // Without this check the test would also pass if none of the edits had reached the list.
    ASSERT_NE(array, strings({u"Alpha"_s, u"Beta"_s, u"Gamma"_s}));
    EXPECT_EQ(table.cancel(), 0);
    EXPECT_EQ(&array, callers);
    EXPECT_EQ(array, strings({u"Alpha"_s, u"Beta"_s, u"Gamma"_s}));
    // The array holds three entries again, so zero rows can only mean that the table is no longer
    // bound to it.
    EXPECT_EQ(table.numberOfRows(), 0) << "the table let go of the list";
}

TEST_F(ListTableTest, deletingSelectsTheRowThatTakesTheFirstDeletedPlace)
{
    struct Case {
        QList<qsizetype> deleted;
        QStringList left;
        QList<qsizetype> selected;
        qsizetype scrolled;
    };
    // In these cases the selected row is the smaller of the first deleted index and the last
    // remaining index, and the scroll target is the row above it, but not below 0. Deleting {3, 4}
    // of five leaves rows 0 to 2, so row 2 is selected and row 1 is scrolled to.
    const Case cases[] = {
        {{3, 4}, {u"A"_s, u"B"_s, u"C"_s}, {2}, 1}, // the last two of five: the new last row
        {{1, 3}, {u"A"_s, u"C"_s, u"E"_s}, {1}, 0},
        {{0}, {u"B"_s, u"C"_s, u"D"_s, u"E"_s}, {0}, 0},
        {{0, 1, 2, 3, 4}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        bindStrings({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s});
        // All cases share one fixture, so the count has to start again for each.
        changes = 0;
        table.selectionDidChange(c.deleted);
        // Takes away any request still pending, so that the one read after the deletion can only
        // come from the deletion.
        table.takeScrollRequest();
        table.deleteSelectedEntriesFromTable();
        EXPECT_EQ(array, strings(c.left));
        // Qt compares empty lists of numbers with a null memcmp, which the sanitizers refuse.
        if (c.selected.isEmpty())
            EXPECT_TRUE(table.state().selectedRows.isEmpty());
        else
            EXPECT_EQ(table.state().selectedRows, c.selected);
        EXPECT_EQ(table.state().deleteButton.enabled, !c.selected.isEmpty());
        // With no rows left there is nothing to scroll to, so the 0 in the last case is not
        // checked.
        if (!c.left.isEmpty()) {
            EXPECT_EQ(table.takeScrollRequest(), c.scrolled);
        }
        // Deleting several rows at once is reported as one change.
        EXPECT_EQ(changes, 1);
    }
}

TEST_F(ListTableTest, editingAnotherRowDropsBlankRowsButKeepsTheEditedEntry)
{
    bindStrings({u"Alpha"_s, u"Gamma"_s});
    table.addEntryToTable();
    table.addEntryToTable();
    ASSERT_EQ(array, strings({u"Alpha"_s, u"Gamma"_s, u""_s, u""_s}));
    // The last row is the one just added: the other blank row stays.
    table.setObjectValue(u"Omega"_s, 0, 3);
    EXPECT_EQ(array, strings({u"Alpha"_s, u"Gamma"_s, u""_s, u"Omega"_s}));
    // Row 1 is not the last row, so this edit drops the blank row 2, and "Gamma" becomes "Beta".
    table.setObjectValue(u"Beta"_s, 0, 1);
    EXPECT_EQ(array, strings({u"Alpha"_s, u"Beta"_s, u"Omega"_s}));
    // A blank row being edited (not the last) keeps its place until typed in.
    table.addEntryToTable();
    // Moves the new blank row to the front behind the table's back. This works because the table
    // reads the caller's list itself.
    array.move(3, 0);
    table.setObjectValue(u"Delta"_s, 0, 0);
    EXPECT_EQ(array, strings({u"Alpha"_s, u"Beta"_s, u"Delta"_s, u"Omega"_s}));
}

TEST_F(ListTableTest, noChangeColumnsIgnoreEdits)
{
    array = {pair(u"AMAZON"_s, u"Description"_s)};
    // Both columns carry the same identifier, so the identifier cannot tell which key a column
    // shows; the key list is passed separately.
    table.initWithArray(&array, {{listtable::noChange, u"Match"_s, {}}, {listtable::noChange, u"Type"_s, {}}},
                        {u"Name"_s, u"Note"_s}, delegate());
    EXPECT_FALSE(table.isEditable(0));
    // The edit is sent although the column is not editable: the setter has to ignore it too, and
    // not rely on the widget asking isEditable first.
    table.setObjectValue(u"EBAY"_s, 0, 0);
    table.setObjectValue(u"Category"_s, 1, 0);
    EXPECT_EQ(array, QVariantList{pair(u"AMAZON"_s, u"Description"_s)});
    EXPECT_EQ(changes, 0);
}

TEST_F(ListTableTest, theDelegateRefusesValuesAndMayAddEntriesItself)
{
    array = strings({u"Food"_s});
    ListTableDelegate d = delegate();
    // A returned text refuses the entry and becomes the error line; nullopt accepts it.
    d.addEntryError = [](const QVariant& entry) -> std::optional<QString> {
        if (entry.toString().startsWith(u'['))
            return u"no transfers"_s;
        return std::nullopt;
    };
    table.initWithArray(&array, {{u"Category"_s, u"Category"_s, {}}}, {}, d);
    addAndType(u"[Savings]"_s);
    EXPECT_EQ(table.state().errorMsgField, shownError(u"no transfers"_s));
    EXPECT_EQ(array, strings({u"Food"_s, u""_s}));
    // The next Add hides the line.
    table.addEntryToTable();
    EXPECT_FALSE(table.state().errorMsgField.visible);

    // An owner that adds entries itself also owns the blank rows: OK keeps them.
    int added = 0;
    ListTableDelegate owner = delegate();
    // Returning true tells the table that the entry has been added. It then adds no row of its own
    // and asks for no cell to be edited.
    owner.addEntry = [this, &added] {
        ++added;
        array.append(QString());
        return true;
    };
    array = strings({u"Food"_s});
    table.initWithArray(&array, {{u"Category"_s, u"Category"_s, {}}}, {}, owner);
    table.addEntryToTable();
    EXPECT_EQ(added, 1);
    EXPECT_FALSE(table.takeEditRequest());
    table.ok();
    EXPECT_EQ(array, strings({u"Food"_s, u""_s}));
}

TEST_F(ListTableTest, doubleClickOpensTheEntryOnlyForADelegateThatEditsEntries)
{
    bindStrings({u"Alpha"_s});
    EXPECT_FALSE(table.opensEntriesOnDoubleClick());
    qsizetype opened = -1;
    ListTableDelegate d = delegate();
    // Setting this callback is what turns double clicks on; the fixture's plain delegate leaves it
    // unset.
    d.editEntryAtIndex = [&opened](qsizetype row) { opened = row; };
    table.initWithArray(&array, {{u"Description"_s, u"Description"_s, {}}}, {}, d);
    EXPECT_TRUE(table.opensEntriesOnDoubleClick());
    table.doubleClicked(0);
    EXPECT_EQ(opened, 0);
}

TEST_F(ListTableTest, everyActionEndsTheCellBeingEditedFirst)
{
    bindStrings({u"Alpha"_s, u"Gamma"_s});
    // The widget stores what was typed into the open cell when asked to end its editing.
    std::optional<std::pair<qsizetype, QString>> open;
    table.endEditing = [this, &open] {
        if (open) {
            // The exchange empties `open` before the value is stored, so a further call of
            // endEditing, even one made during setObjectValue, stores nothing twice.
            const auto typed = *std::exchange(open, std::nullopt);
            table.setObjectValue(typed.second, 0, typed.first);
        }
    };
    table.addEntryToTable();
    open = {{2, u"Beta"_s}};
    // Editing has to end before OK drops blank rows. In the other order row 2 would still be
    // blank, would be removed, and "Beta" would be lost.
    EXPECT_EQ(table.ok(), 1);
    EXPECT_EQ(array, strings({u"Alpha"_s, u"Beta"_s, u"Gamma"_s}));
}
