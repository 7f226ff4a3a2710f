// The input format editor as its windows drive it: the list window over the list table (names,
// match texts, the warning check box, duplicates, the two mapping windows, the buttons), Cancel
// leaving the store file as it was, and the format window's checks of every entry.
#include "core/informat/InputFormatEditor.h"

#include "core/informat/Formats.h"
#include "core/prefs/ZuPrefs.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Columns 0, 1 and 2 are taken by date, description and credit, so a test that needs a free column
// starts at 3. An empty match leaves the key out of the record instead of storing an empty text,
// which matters where whole records are compared.
InputFormatRecord named(const QString& name, const QString& match = QString())
{
    InputFormatRecord record{{informat::name, name},
                             {informat::formatType, formattype::bank},
                             {informat::fields, fieldkind::csv},
                             {informat::dateDelimiter, datedelimiter::slash},
                             {informat::date, qint64(0)},
                             {informat::description, qint64(1)},
                             {informat::credit, qint64(2)}};
    if (!match.isEmpty())
        record.insert(informat::match, match);
    return record;
}

// The assumedSecurity key is present only when a security is given. The stored mappings are
// compared as whole maps, so an extra key with an empty value would make them differ.
QVariantMap typeMapping(const QString& text, qint64 type, const QString& security = QString())
{
    QVariantMap mapping{{u"formatType"_s, text}, {u"quickenType"_s, type}};
    if (!security.isEmpty())
        mapping.insert(u"assumedSecurity"_s, security);
    return mapping;
}

QVariantMap securityMapping(const QString& input, const QString& security)
{
    return {{u"formatName"_s, input}, {u"quickenName"_s, security}};
}

// Reads through a new Formats object, not the fixture's, to see what has reached the store and not
// the editor's working list. The names come in the order the store gives them, which the
// expectations rely on.
QStringList storedNames()
{
    QStringList names;
    for (const QVariant& record : Formats().getExtractFormatsArray())
        names.append(record.toMap().value(informat::name).toString());
    return names;
}

} // namespace

// A test adds its formats, calls open(), edits through the table or the editor, calls close() and
// then looks at the store. Formats are added before open() because the table is filled there,
// once, from the editor's list.
class InputFormatEditorTest : public test::IsolatedTest {
protected:
    // googletest constructs the fixture, and with it formats and editor, before SetUp() runs. Both
    // objects therefore exist before the isolated environment and the preferences are prepared,
    // and the first format is added only afterwards.
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
    }

    void open()
    {
        // The callbacks have to be in place before beginEditing(), which is expected to switch the
        // menus off at once; the check of menus below depends on it.
        editor.disableMenuItems = [this] { menus = false; };
        editor.enableMenuItems = [this] { menus = true; };
        // A made-up display name that shows the number the editor asks for, so that a test can
        // tell which type was looked up without knowing the real names.
        editor.displayNameOfType = [](int type) { return u"Type %1"_s.arg(type); };
        editor.beginEditing();
        EXPECT_FALSE(menus);
        // The list is handed over only after beginEditing(). The table reports edits to the editor
        // through the delegate, and the editor reaches the selection and rows through its table
        // pointer, so both links are needed.
        table.initWithArray(editor.list(), EditFormats::columns(), EditFormats::keys(), editor.delegate());
        editor.table = &table;
    }
    // The table is closed first and its result passed on to the editor, for OK and Cancel alike.
    // The menus must come back on either way.
    void close(bool ok)
    {
        editor.endEditing(ok ? table.ok() : table.cancel());
        EXPECT_TRUE(menus);
    }
    // Compares the exact letter case and returns -1 when no row has the name. Tests look the row
    // up again for each edit, since a row number may not hold after a rename, a copy or a
    // deletion.
    qsizetype rowOf(const QString& name) const
    {
        for (qsizetype row = 0; row < table.numberOfRows(); ++row) {
            if (table.objectValue(row, 0).toString() == name)
                return row;
        }
        return -1;
    }
    // The raw bytes of the preferences file, so that a comparison also notices a rewrite that
    // leaves the records equal in meaning.
    static QByteArray storeFile() { return test::readFile(gPrefs->prefsPath()); }

    // Declared before editor, which is initialised with it; members are constructed in the order
    // of declaration.
    Formats formats;
    EditFormats editor{formats};
    ListTable table;
    bool menus = true;
};

TEST_F(InputFormatEditorTest, duplicatesTakeTheFirstNameNoFormatHasInAnyLetterCase)
{
    formats.addFormat(named(u"Checking"_s, u"Posted,Payee"_s));
    formats.addFormat(named(u"checking copy 2"_s, u"other"_s));
    open();
    table.selectRow(rowOf(u"Checking"_s));
    const std::optional<qsizetype> first = editor.duplicateSelectedTableEntry();
    ASSERT_TRUE(first);
    EXPECT_EQ(table.objectValue(*first, 0).toString(), u"Checking copy"_s);
    EXPECT_EQ(table.state().selectedRows, QList<qsizetype>{*first}) << "the copy is selected";
    // The first duplication left the copy selected. Without selecting the original again, the
    // second one would start from "Checking copy".
    table.selectRow(rowOf(u"Checking"_s));
    const std::optional<qsizetype> second = editor.duplicateSelectedTableEntry();
    ASSERT_TRUE(second);
    // "checking copy 2" is taken in other letters: the copy must not replace it.
    EXPECT_EQ(table.objectValue(*second, 0).toString(), u"Checking copy 3"_s);
    EXPECT_EQ(storedNames(), (QStringList{u"Checking"_s, u"checking copy 2"_s})) << "nothing stored yet";
    close(true);
    // Sorted without regard to letter case: "checking copy 2" stands between "Checking copy" and
    // "Checking copy 3", where a plain comparison of characters would put it last.
    EXPECT_EQ(storedNames(),
              (QStringList{u"Checking"_s, u"Checking copy"_s, u"checking copy 2"_s, u"Checking copy 3"_s}));
    const InputFormatRecord copy = *Formats().formatForName(u"Checking copy 3"_s);
    EXPECT_EQ(copy.value(informat::match), u"Posted,Payee"_s);
    EXPECT_FALSE(copy.contains(u"editorIdentity"_s)) << "no working entry but Warn is stored";
    EXPECT_EQ(copy.value(informat::warn), true);
}

// The box shows the opposite of the stored dontWarn entry. Amex has no such entry and appears
// checked; Visa has it set to true and appears unchecked. Both are then flipped.
TEST_F(InputFormatEditorTest, theWarnCheckBoxIsStoredAsDontWarn)
{
    formats.addFormat(named(u"Amex"_s));
    InputFormatRecord quiet = named(u"Visa"_s);
    quiet.insert(informat::dontWarn, true);
    formats.addFormat(quiet);
    open();
    EXPECT_TRUE(table.isCheckBox(2));
    EXPECT_EQ(table.objectValue(rowOf(u"Amex"_s), 2), true);
    EXPECT_FALSE(table.objectValue(rowOf(u"Visa"_s), 2).toBool());
    table.setObjectValue(false, 2, rowOf(u"Amex"_s));
    table.setObjectValue(true, 2, rowOf(u"Visa"_s));
    EXPECT_EQ(rowOf(u"Amex"_s), 0) << "a check box does not move its row";
    close(true);
    // Both formats are still found after this call, so the values checked below come from the
    // stored preferences and not from state left in memory by the editor.
    freshPrefs();
    const InputFormatRecord amex = *Formats().formatForName(u"Amex"_s);
    const InputFormatRecord visa = *Formats().formatForName(u"Visa"_s);
    EXPECT_EQ(amex.value(informat::dontWarn), true);
    EXPECT_EQ(amex.value(informat::warn), false);
    // Switching the warning on removes dontWarn instead of storing it as false.
    EXPECT_FALSE(visa.contains(informat::dontWarn));
    EXPECT_EQ(visa.value(informat::warn), true);
}

TEST_F(InputFormatEditorTest, renamingRefusesAnEmptyNameAndAnotherFormatsName)
{
    formats.addFormat(named(u"Amex"_s, u"AMEX"_s));
    formats.addFormat(named(u"Visa"_s, u"VISA"_s));
    open();
    struct Case {
        QString typed;
        QString error; // empty: stored
    };
    // The cases run in sequence on one format, so each starts from the name the previous one left.
    // "visa" is refused although the other format is written "Visa", while "AMEX" is accepted,
    // because a format does not clash with its own name in other letters.
    for (const Case& c :
         {Case{QString(), informateditortext::nameEmpty}, Case{u"  "_s, informateditortext::nameEmpty},
          Case{u"visa"_s, informateditortext::nameTaken}, Case{u"AMEX"_s, QString()},
          Case{u"Card"_s, QString()}}) {
        // After the fourth case the row is called "AMEX", so the fifth finds it only by the second
        // lookup. A refused name must leave the old one in the table, or neither lookup would
        // succeed and the assertion below would stop the test.
        const qsizetype row = rowOf(u"Amex"_s) >= 0 ? rowOf(u"Amex"_s) : rowOf(u"AMEX"_s);
        ASSERT_GE(row, 0);
        table.setObjectValue(c.typed, 0, row);
        // Checked after accepted names too: the message left by "visa" has to disappear once
        // "AMEX" is taken.
        EXPECT_EQ(table.state().errorMsgField.visible, !c.error.isEmpty()) << c.typed.toStdString();
        if (!c.error.isEmpty())
            EXPECT_EQ(table.state().errorMsgField.text, c.error);
    }
    table.setObjectValue(u"Visa card"_s, 1, rowOf(u"Visa"_s));
    close(true);
    EXPECT_EQ(storedNames(), (QStringList{u"Card"_s, u"Visa"_s}));
    EXPECT_EQ(Formats().formatForName(u"Visa"_s)->value(informat::match), u"Visa card"_s);
}

TEST_F(InputFormatEditorTest, theTypeWindowNamesTheTypesAndItsDeletionsWaitForTheEditorsOK)
{
    InputFormatRecord broker = named(u"Broker"_s);
    broker.insert(informat::formatType, formattype::investment);
    // The first mapping's 100 is also greater than 64, yet it is shown as "Always Skip" with an
    // empty last column. It therefore must not be split as 64 + 36, in the way that 64 + 3 is
    // split into "Type 3" and "YES".
    broker.insert(informat::typeMappings,
                  QVariantList{typeMapping(u"Fee"_s, 100), typeMapping(u"Bought"_s, 64 + 3, u"Cash Fund"_s),
                               typeMapping(u"Sold"_s, 1), typeMapping(QString(), 2)});
    broker.insert(informat::securityMappings, QVariantList{securityMapping(u"VFIAX"_s, u"Vanguard 500"_s),
                                                           securityMapping(u"AAPL"_s, u"Apple"_s)});
    formats.addFormat(broker);
    formats.addFormat(named(u"Checking"_s));
    open();

    struct Buttons {
        QList<qsizetype> rows;
        bool duplicate, types, securities, gear;
    };
    const qsizetype brokerRow = rowOf(u"Broker"_s);
    const qsizetype checkingRow = rowOf(u"Checking"_s);
    // Broker has mappings of both kinds and Checking has none, so Checking alone enables only
    // duplication. With no row or two rows selected everything is disabled, even though Broker is
    // one of the two.
    for (const Buttons& b :
         {Buttons{{}, false, false, false, false}, Buttons{{brokerRow}, true, true, true, true},
          Buttons{{checkingRow}, true, false, false, false},
          Buttons{{brokerRow, checkingRow}, false, false, false, false}}) {
        table.selectionDidChange(b.rows);
        const EditFormatsButtons shown = editor.buttons();
        EXPECT_EQ(shown.duplicateButton.enabled, b.duplicate) << b.rows.size();
        EXPECT_EQ(shown.deleteTypeMenuItem.enabled, b.types) << b.rows.size();
        EXPECT_EQ(shown.deleteSecurityMenuItem.enabled, b.securities) << b.rows.size();
        EXPECT_EQ(shown.gearPopupButton.enabled, b.gear) << b.rows.size();
    }

    // The loop ended with two rows selected, for which the mapping commands are disabled.
    table.selectRow(brokerRow);
    const std::optional<FormatMappingWindow> types = editor.deleteTypes();
    ASSERT_TRUE(types);
    EXPECT_EQ(types->title, u"Delete Types For Input Format: Broker"_s);
    // One table serves both mapping windows in turn; initWithArray() gives it the new rows,
    // columns and delegate each time.
    ListTable mappings;
    mappings.initWithArray(editor.mappings(), types->columns, types->keys, types->delegate);
    ASSERT_EQ(mappings.numberOfRows(), 4);
    EXPECT_EQ(mappings.objectValue(0, 1), u"Always Skip"_s);
    EXPECT_EQ(mappings.objectValue(0, 3), QString());
    EXPECT_EQ(mappings.objectValue(1, 1), u"Type 3"_s);
    EXPECT_EQ(mappings.objectValue(1, 2), u"Cash Fund"_s);
    EXPECT_EQ(mappings.objectValue(1, 3), u"YES"_s);
    EXPECT_EQ(mappings.objectValue(2, 1), u"Type 1"_s);
    mappings.setObjectValue(u"Changed"_s, 0, 0);
    EXPECT_EQ(mappings.objectValue(0, 0), u"Fee"_s) << "mappings are deleted, not edited";
    mappings.selectionDidChange({0});
    mappings.deleteSelectedEntriesFromTable();
    // Accepting the mapping window passes the shortened list back to the editor. It becomes part
    // of the stored format only when the editor itself is closed with OK.
    editor.endMappings(mappings.ok());

    const std::optional<FormatMappingWindow> securities = editor.deleteSecurities();
    ASSERT_TRUE(securities);
    EXPECT_EQ(securities->title, u"Delete Securities For Input Format: Broker"_s);
    mappings.initWithArray(editor.mappings(), securities->columns, securities->keys, securities->delegate);
    mappings.selectionDidChange({0, 1});
    mappings.deleteSelectedEntriesFromTable();
    editor.endMappings(mappings.cancel());

    // Taken after both mapping windows have ended, so the difference found at the end of the test
    // must come from closing the editor.
    const QByteArray before = storeFile();
    ASSERT_FALSE(before.isEmpty());
    close(true);
    const InputFormatRecord stored = *Formats().formatForName(u"Broker"_s);
    EXPECT_EQ(stored.value(informat::typeMappings).toList(),
              (QVariantList{typeMapping(u"Bought"_s, 64 + 3, u"Cash Fund"_s), typeMapping(u"Sold"_s, 1),
                            typeMapping(QString(), 2)}))
        << "the display entries are not stored, the mapping of the empty type text is kept";
    EXPECT_EQ(stored.value(informat::securityMappings).toList().size(), 2) << "that window was cancelled";
    EXPECT_NE(storeFile(), before);
}

// Makes one change of each kind before cancelling: a confirmed mapping deletion, a duplicate, a
// warning switched off, a rename and a deleted format. A kind of edit that wrote to the store
// early would show up in the byte comparison.
TEST_F(InputFormatEditorTest, cancelLeavesTheStoreFileAsItWasMappingDeletionsAndAll)
{
    InputFormatRecord broker = named(u"Broker"_s);
    broker.insert(informat::typeMappings, QVariantList{typeMapping(u"Div"_s, 2)});
    formats.addFormat(broker);
    formats.addFormat(named(u"Checking"_s));
    const QByteArray before = storeFile();
    ASSERT_FALSE(before.isEmpty());

    open();
    table.selectRow(rowOf(u"Broker"_s));
    const std::optional<FormatMappingWindow> types = editor.deleteTypes();
    ASSERT_TRUE(types);
    ListTable mappings;
    mappings.initWithArray(editor.mappings(), types->columns, types->keys, types->delegate);
    mappings.selectionDidChange({0});
    mappings.deleteSelectedEntriesFromTable();
    editor.endMappings(mappings.ok());
    table.selectRow(rowOf(u"Checking"_s));
    editor.duplicateSelectedTableEntry();
    // Comes before the rename, after which rowOf() would no longer find "Checking". The copy made
    // above does not interfere, as its name is "Checking copy".
    table.setObjectValue(false, 2, rowOf(u"Checking"_s));
    table.setObjectValue(u"Savings"_s, 0, rowOf(u"Checking"_s));
    table.selectRow(rowOf(u"Broker"_s));
    table.deleteSelectedEntriesFromTable();
    close(false);

    EXPECT_EQ(storeFile(), before);
    freshPrefs();
    EXPECT_EQ(storedNames(), (QStringList{u"Broker"_s, u"Checking"_s}));
    EXPECT_EQ(Formats().formatForName(u"Broker"_s)->value(informat::typeMappings).toList().size(), 1);
}

// ---- The format window ----

namespace {

// An edit of the format window: a text typed into an entry, or (for "Fields") a choice.
struct Edit {
    QString key;
    QString typed;
};

// Translates a stored kind into its position among the choices of the "Fields" entry, which is
// what chosen() takes. The result is -1 if there is no such entry or if the kind is not among its
// values.
int fieldsChoice(const QString& kind)
{
    for (const FormatFieldEntry& fieldEntry : formatFieldEntries()) {
        if (fieldEntry.key == informat::fields)
            return int(fieldEntry.values.indexOf(kind));
    }
    return -1;
}

// The edits are applied in the order given, and that order can matter: a case may set the kind of
// fields to columns, type a distance and then change the kind back.
void apply(InputFormatEditor& window, const QList<Edit>& edits)
{
    for (const Edit& edit : edits) {
        if (edit.key == informat::fields)
            window.chosen(edit.key, fieldsChoice(edit.typed));
        else
            window.textChanged(edit.key, edit.typed);
    }
}

} // namespace

TEST_F(InputFormatEditorTest, theFormatWindowRefusesWhatTheReadersCouldNotUse)
{
    namespace text = informateditortext;
    struct Case {
        const char* what;
        QList<Edit> edits;
        QString error; // empty: OK stores
    };
    // Each case starts from date 0, description 1 and credit 2. Memo "1" therefore collides with
    // the description, and clearing the date while setting memo to "0" collides as well, because a
    // missing date column counts as 0. Cases that move the amount clear credit first. In the last
    // case the bad distance "x" stops mattering once the fields are no longer columns.
    const QList<Case> cases = {
        {"as stored", {}, {}},
        {"no name", {{informat::name, {}}}, text::nameEmpty},
        {"another format's name", {{informat::name, u"visa"_s}}, text::nameTaken},
        {"a blank before the date", {{informat::dateStart, u" "_s}}, {}},
        {"a tab after the date", {{informat::dateEnd, u"tab"_s}}, {}},
        {"two characters",
         {{informat::dateStart, u"ab"_s}},
         text::oneCharacter.arg(u"Character before each date"_s)},
        {"a word for a column", {{informat::memo, u"x"_s}}, text::notAColumn.arg(u"Memo"_s)},
        {"a negative column", {{informat::memo, u"-1"_s}}, text::notAColumn.arg(u"Memo"_s)},
        {"a column taken",
         {{informat::memo, u"1"_s}},
         text::sameColumn.arg(u"Description"_s, u"Memo"_s).arg(1)},
        {"the first column, the date's when none is named",
         {{informat::date, {}}, {informat::memo, u"0"_s}},
         text::sameColumn.arg(u"Date"_s, u"Memo"_s).arg(0)},
        {"no amount column", {{informat::credit, {}}}, text::noAmount},
        {"debit and credit", {{informat::credit, {}}, {informat::debit, u"3"_s}}, {}},
        {"a marked amount without its mark",
         {{informat::credit, {}}, {informat::debitCredit, u"2"_s}, {informat::indicator, u"3"_s}},
         text::noIndicator},
        {"a marked amount",
         {{informat::credit, {}},
          {informat::debitCredit, u"2"_s},
          {informat::indicator, u"3"_s},
          {informat::debitIndicator, u"DR"_s}},
         {}},
        {"a distance in columns",
         {{informat::fields, fieldkind::columns}, {informat::distanceFromNewline, u"x"_s}},
         text::notACount.arg(u"Date starts this many characters into its line"_s)},
        {"a distance, then no columns",
         {{informat::fields, fieldkind::columns},
          {informat::distanceFromNewline, u"x"_s},
          {informat::fields, fieldkind::csv}},
         {}},
    };
    for (const Case& c : cases) {
        // A new window for each case, so that no edit or message carries over into the next.
        InputFormatEditor window;
        // The function tells the window which names other formats hold. It ignores letter case, so
        // "visa" is refused, and it does not claim "Amex", the format's own name.
        window.open(named(u"Amex"_s),
                    [](const QString& name) { return name.compare(u"Visa"_s, Qt::CaseInsensitive) == 0; });
        EXPECT_EQ(window.state().windowTitle, u"Edit Input Format: Amex"_s);
        apply(window, c.edits);
        // The message, its text, the OK button and the result of ok() have to agree. ok() itself
        // must return nothing for a bad entry and not depend on the button being disabled.
        EXPECT_EQ(window.state().errorMsg.visible, !c.error.isEmpty()) << c.what;
        EXPECT_EQ(window.state().errorMsg.text, c.error) << c.what;
        EXPECT_EQ(window.state().okButton.enabled, c.error.isEmpty()) << c.what;
        EXPECT_EQ(window.ok().has_value(), c.error.isEmpty()) << c.what;
    }
}

TEST_F(InputFormatEditorTest, theFormatWindowWritesOnlyWhatWasChanged)
{
    InputFormatRecord stored = named(u"Broker"_s);
    stored.insert(informat::formatType, formattype::investment);
    stored.insert(informat::fields, u"SEMICOLON_SV"_s); // read as a quoted kind
    stored.insert(informat::memo, qint64(4));
    stored.insert(informat::oneTransactionPerLine, true);
    stored.insert(informat::distanceFromNewline, qint64(2));
    stored.insert(u"MemoAfter"_s, u"Note:"_s);
    stored.insert(informat::typeMappings, QVariantList{typeMapping(u"Div"_s, 2)});

    InputFormatEditor window;
    window.open(stored, {});
    // The unusual spelling selects the same choice as fieldkind::ssv, but the record expected from
    // ok() still holds "SEMICOLON_SV", since the choice was not touched.
    EXPECT_EQ(window.state().field(informat::fields)->choice, fieldsChoice(fieldkind::ssv));
    EXPECT_FALSE(window.state().field(informat::distanceFromNewline)->enabled);
    EXPECT_EQ(window.state().field(informat::memo)->text, u"4"_s);
    EXPECT_TRUE(window.state().field(informat::oneTransactionPerLine)->on);
    EXPECT_FALSE(window.state().errorMsg.visible) << "an investment format needs no amount column";

    // Opening the same window again replaces what it showed before. These two entries are added
    // only now, so the checks above ran without them.
    stored.insert(informat::dateStart, u"\n"_s);
    stored.insert(informat::dateEnd, u"\t"_s);
    window.open(stored, {});
    // Characters one cannot see or type in a field are shown as words.
    EXPECT_EQ(window.state().field(informat::dateStart)->text, u"Line end"_s);
    EXPECT_EQ(window.state().field(informat::dateEnd)->text, u"Tab"_s);

    InputFormatRecord expected = stored;
    // A distance from the line's start means nothing without columns: it goes.
    expected.remove(informat::distanceFromNewline);
    // ok() is called repeatedly on one window here. It returns a record without ending the edit,
    // so the changes further down continue from the same state.
    ASSERT_TRUE(window.ok());
    EXPECT_EQ(*window.ok(), expected) << "untouched entries keep their stored form";

    // Clearing a column and switching an option off both remove the key; neither stores an empty
    // or false value. " 5 " is trimmed and becomes the number 5, whereas "Qty " keeps its trailing
    // blank, which belongs to the text.
    window.textChanged(informat::memo, QString());
    window.textChanged(informat::shares, u" 5 "_s);
    window.textChanged(informat::sharesAfter, u"Qty "_s);
    window.switched(informat::oneTransactionPerLine, false);
    window.switched(informat::dayBeforeMonth, true);
    window.textChanged(informat::match, u"Trade Date;Action"_s);
    // The words shown for invisible characters are also accepted as input. "blank" becomes a
    // single space, and "Line end" turns back into the newline already stored, so the expected
    // record changes only for dateEnd.
    window.textChanged(informat::dateEnd, u"blank"_s);
    window.textChanged(informat::dateStart, u"Line end"_s);
    expected.insert(informat::dateEnd, u" "_s);
    expected.remove(informat::memo);
    expected.insert(informat::shares, qint64(5));
    expected.insert(informat::sharesAfter, u"Qty "_s);
    expected.remove(informat::oneTransactionPerLine);
    expected.insert(informat::dayBeforeMonth, true);
    expected.insert(informat::match, u"Trade Date;Action"_s);
    ASSERT_TRUE(window.ok());
    const InputFormatRecord edited = *window.ok();
    EXPECT_EQ(edited, expected);
    // Checked separately because QVariant numbers of different types can compare equal, so the
    // comparison of the whole record would not notice an int in place of a qint64.
    EXPECT_EQ(edited.value(informat::shares).typeId(), QMetaType::LongLong) << "a column is a number";
}
