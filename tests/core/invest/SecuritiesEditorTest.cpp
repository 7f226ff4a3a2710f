// The securities editor as its window drives it: the list kept sorted and unique as it is typed,
// symbols kept, OK storing once and Cancel nothing, and a renamed security carried into the
// input formats' mappings so that the next run writes the new name.
#include "core/invest/SecuritiesEditor.h"

#include "core/informat/Formats.h"
#include "core/invest/InvestmentQIF.h"
#include "core/invest/Securities.h"
#include "core/prefs/ZuPrefs.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Writes the symbol entry even when it is empty, so that the result compares equal to a stored
// security without a symbol.
QVariantMap securityEntry(const QString& name, const QString& symbol = QString())
{
    return {{security::name, name}, {security::symbol, symbol}};
}

// Names Vanguard 500 in two places, once as the target of a security mapping and once as the
// assumed security of a type mapping. A rename has to reach both, while the Apple mapping shows
// that other names are left alone.
InputFormatRecord brokerFormat()
{
    return {{informat::name, u"Broker"_s},
            {informat::formatType, formattype::investment},
            {informat::securityMappings,
             QVariantList{QVariantMap{{securitymapping::formatName, u"VANGUARD 500 INDEX ADM"_s},
                                      {securitymapping::quickenName, u"Vanguard 500"_s}},
                          QVariantMap{{securitymapping::formatName, u"APPLE INC"_s},
                                      {securitymapping::quickenName, u"Apple"_s}}}},
            {informat::typeMappings,
             QVariantList{QVariantMap{{typemapping::formatType, u"Dividend"_s},
                                      {typemapping::quickenType, qint64(2)},
                                      {typemapping::assumedSecurity, u"Vanguard 500"_s}}}}};
}

} // namespace

class SecuritiesEditorTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
    }

    // Starts a session in the order the window needs: the menu hooks are set before beginEditing
    // calls them, and the table takes its list from the editor once editing has begun.
    void open()
    {
        editor.disableMenuItems = [this] { menus = false; };
        editor.enableMenuItems = [this] { menus = true; };
        editor.beginEditing();
        EXPECT_FALSE(menus);
        table.initWithArray(editor.list(), SecuritiesEditor::columns(), SecuritiesEditor::keys());
    }
    // Ends the session through the table: what ok() or cancel() returns goes to endEditing. The
    // menus must come back either way.
    void close(bool ok)
    {
        editor.endEditing(ok ? table.ok() : table.cancel());
        EXPECT_TRUE(menus);
    }
    // Adds a row as a person would: the table makes a blank row and asks for a cell to be edited,
    // and the name goes into that cell. The request gives the row, because the place of the new
    // entry is the table's choice.
    void addAndType(const QString& name)
    {
        table.addEntryToTable();
        const std::optional<ListTableCell> cell = table.takeEditRequest();
        ASSERT_TRUE(cell);
        table.setObjectValue(name, cell->column, cell->row);
    }
    // Looks the name up afresh on each call. Row numbers must not be kept across an edit, since a
    // new or changed name can move the rows. Gives -1 for a name that is not there.
    qsizetype rowOf(const QString& name) const
    {
        for (qsizetype row = 0; row < table.numberOfRows(); ++row) {
            if (table.objectValue(row, 0).toString() == name)
                return row;
        }
        return -1;
    }
    static QByteArray storeFile() { return test::readFile(gPrefs->prefsPath()); }

    SecuritiesEditor editor;
    ListTable table;
    bool menus = true;
};

TEST_F(SecuritiesEditorTest, securitiesAreAddedRenamedAndDeletedInTheirSortedPlace)
{
    Securities().setList(
        {securityEntry(u"alpha"_s, u"ALP"_s), securityEntry(u"Gamma"_s), securityEntry(u"Omega"_s, u"OMG"_s)});
    open();
    addAndType(u"Beta"_s);
    EXPECT_EQ(rowOf(u"Beta"_s), 1) << "between alpha and Gamma, letter case aside";
    // Column 0 holds the name and column 1 the symbol.
    table.setObjectValue(u"BTA"_s, 1, rowOf(u"Beta"_s));
    // The name is already taken, so the table refuses it and reports the error. The row that was
    // added for it stays blank and is dropped at OK.
    addAndType(u"alpha"_s);
    EXPECT_EQ(table.state().errorMsgField.text, listtable::entryExists);
    // Gamma stood before Omega. As Zeta it comes after alpha, Beta and Omega in rows 0 to 2, and
    // so lands in row 3.
    table.setObjectValue(u"Zeta"_s, 0, rowOf(u"Gamma"_s));
    EXPECT_EQ(rowOf(u"Zeta"_s), 3) << "a renamed security moves to its place";
    table.selectionDidChange({rowOf(u"Omega"_s)});
    table.deleteSelectedEntriesFromTable();
    close(true);

    // The preferences are opened anew, so that the list compared below comes from what OK stored
    // and not from values still held in memory.
    freshPrefs();
    EXPECT_EQ(Securities().list(), (QVariantList{securityEntry(u"alpha"_s, u"ALP"_s),
                                                 securityEntry(u"Beta"_s, u"BTA"_s), securityEntry(u"Zeta"_s)}))
        << "the blank row is dropped, no working entry is stored";
    EXPECT_EQ(Securities().quickenSecurityForSymbol(u"BTA"_s), u"Beta"_s);
}

TEST_F(SecuritiesEditorTest, cancelLeavesTheStoreFileAsItWas)
{
    Securities().setList({securityEntry(u"Apple"_s, u"AAPL"_s)});
    Formats().addFormat(brokerFormat());
    // Taken after both the list and the format have been stored, so that any difference at the end
    // comes from the editing session.
    const QByteArray before = storeFile();
    // Without this check two empty results, from a file that could not be read, would also compare
    // equal.
    ASSERT_FALSE(before.isEmpty());
    open();
    addAndType(u"Microsoft"_s);
    // Together with the added security this leaves two kinds of change pending when Cancel is
    // chosen.
    table.setObjectValue(u"Apple Inc"_s, 0, rowOf(u"Apple"_s));
    close(false);
    EXPECT_EQ(storeFile(), before);
}

TEST_F(SecuritiesEditorTest, aRenamedSecurityIsRenamedInTheMappingsThatNameIt)
{
    Securities().setList({securityEntry(u"Apple"_s, u"AAPL"_s), securityEntry(u"Vanguard 500"_s)});
    Formats formats;
    formats.addFormat(brokerFormat());
    // A second format with a mapping of its own, keyed by a security number instead of a name. It
    // shows that the rename goes through all formats that use the name, not just the broker's.
    InputFormatRecord ofx = builtInOFXFormat();
    ofx.insert(informat::securityMappings,
               QVariantList{QVariantMap{{securitymapping::formatName, u"922908710"_s},
                                        {securitymapping::quickenName, u"Vanguard 500"_s}}});
    formats.addFormat(ofx);

    open();
    table.setObjectValue(u"Vanguard 500 Index"_s, 0, rowOf(u"Vanguard 500"_s));
    close(true);

    freshPrefs();
    Securities securities;
    const InputFormatRecord broker = *Formats().formatForName(u"Broker"_s);
    EXPECT_EQ(securities.quickenSecurityFromMappingFor(u"VANGUARD 500 INDEX ADM"_s, broker),
              u"Vanguard 500 Index"_s);
    EXPECT_EQ(securities.quickenSecurityFromMappingFor(u"APPLE INC"_s, broker), u"Apple"_s);
    // The type mapping keeps its security under another key than the security mappings do, so it
    // needs its own check.
    EXPECT_EQ(
        broker.value(informat::typeMappings).toList().first().toMap().value(typemapping::assumedSecurity),
        u"Vanguard 500 Index"_s);
    EXPECT_EQ(securities.quickenSecurityFromMappingFor(u"922908710"_s, *Formats().ofxFormat()),
              u"Vanguard 500 Index"_s);
}

TEST_F(SecuritiesEditorTest, namesThatChangedHandsAreNotCarriedIntoTheMappings)
{
    // Apple becomes Vanguard 500 and Vanguard 500 becomes Apple: which one a mapping meant is
    // no longer certain, and the mappings stay as they were.
    Securities().setList({securityEntry(u"Apple"_s, u"AAPL"_s), securityEntry(u"Vanguard 500"_s)});
    Formats().addFormat(brokerFormat());
    open();
    // The list refuses a name that is already taken, so two names can change places only by way of
    // a third: Apple becomes Swap, Vanguard 500 becomes Apple, then Swap becomes Vanguard 500.
    // Each row is looked up under the name it has at that moment.
    table.setObjectValue(u"Swap"_s, 0, rowOf(u"Apple"_s));
    table.setObjectValue(u"Apple"_s, 0, rowOf(u"Vanguard 500"_s));
    table.setObjectValue(u"Vanguard 500"_s, 0, rowOf(u"Swap"_s));
    close(true);
    // Compared with a fresh copy of the format, so that a partly changed mapping would show as
    // well.
    EXPECT_EQ(Formats().formatForName(u"Broker"_s)->value(informat::securityMappings),
              brokerFormat().value(informat::securityMappings));
}
