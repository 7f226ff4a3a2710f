// The list editors as their windows drive them: the account editor's type words, the category
// editor's refusal of transfers and the order it stores, and Cancel leaving the store file as
// it was, byte for byte.
#include "core/rules/ListEditor.h"

#include "core/prefs/ZuPrefs.h"
#include "core/rules/Accounts.h"
#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Holds exactly the two stored keys. Tests compare whole maps with it, so any additional key left
// behind by an editor makes them fail.
QVariantMap account(const QString& name, const QString& type)
{
    return {{acct::name, name}, {acct::type, type}};
}

// The list getters return QVariantList, so expected values need the same type to be compared.
QVariantList strings(const QStringList& list)
{
    QVariantList out;
    for (const QString& s : list)
        out.append(s);
    return out;
}

} // namespace

// Plays the part of the editor window: open(), some table edits, then close(). The table works on
// the editor's list, and whether anything reaches the store is decided at the end.
class ListEditorTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
    }

    // Opens the editor as its window does: menus off, the table bound to the working list.
    void open(ListEditor& editor)
    {
        // Both callbacks must be in place before beginEditing(), which is expected to switch the
        // menus off at once.
        editor.disableMenuItems = [this] { menus = false; };
        editor.enableMenuItems = [this] { menus = true; };
        editor.beginEditing();
        EXPECT_FALSE(menus);
        // Comes after beginEditing() because the table takes the working list that this call
        // prepares.
        table.initWithArray(editor.list(), editor.columns(), editor.keys(), editor.delegate());
    }
    void close(ListEditor& editor, bool ok)
    {
        // The table finishes first, and its answer to OK or Cancel tells the editor whether to
        // store.
        editor.endEditing(ok ? table.ok() : table.cancel());
        EXPECT_TRUE(menus);
    }
    // Adds a row and types into its first cell.
    void addAndType(const QString& value)
    {
        table.addEntryToTable();
        const std::optional<ListTableCell> cell = table.takeEditRequest();
        // Returns from this helper only; the calling test goes on after the recorded failure.
        ASSERT_TRUE(cell);
        table.setObjectValue(value, cell->column, cell->row);
    }
    // Compares the first column exactly, with case, and gives -1 if the name is absent. Tests ask
    // again before each edit and do not rely on a row staying where it was.
    qsizetype rowOf(const QString& name) const
    {
        for (qsizetype row = 0; row < table.numberOfRows(); ++row) {
            if (table.objectValue(row, 0).toString() == name)
                return row;
        }
        return -1;
    }
    static QByteArray storeFile() { return test::readFile(gPrefs->prefsPath()); }

    ListTable table;
    // open() expects false and close() expects true, so each open() has to be paired with a
    // close().
    bool menus = true;
};

TEST_F(ListEditorTest, accountsKeepTheirTypeWordUnlessTheTypeWasChanged)
{
    // "Mutual" and "Port" share the number 2 in the table, and "Oth L" and "Oth A" share 3. The
    // number alone cannot give back the stored word, which is why untouched rows must keep theirs.
    Accounts().setAccountsArray({account(u"Checking"_s, u"Bank"_s), account(u"Visa"_s, u"CCard"_s),
                                 account(u"Fund"_s, u"Mutual"_s), account(u"Loan"_s, u"Oth L"_s),
                                 account(u"House"_s, u"Oth L"_s), account(u"Broker"_s, u"Port"_s)});
    EditAccounts editor;
    open(editor);
    struct Opened {
        QString name;
        qint64 number;
    };
    for (const Opened& o : {Opened{u"Checking"_s, 0}, Opened{u"Visa"_s, 1}, Opened{u"Fund"_s, 2},
                            Opened{u"Loan"_s, 3}, Opened{u"Broker"_s, 2}})
        EXPECT_EQ(table.objectValue(rowOf(o.name), 1).toLongLong(), o.number) << o.name.toStdString();

    // A changed type gets the standard word of its new number: "House" becomes "Port" and
    // "Checking" becomes "Oth A", while the untouched "Loan" stays "Oth L".
    table.setObjectValue(qint64(2), 1, rowOf(u"House"_s));    // Other to Investment
    table.setObjectValue(qint64(3), 1, rowOf(u"Checking"_s)); // Bank to Other
    table.setObjectValue(qint64(1), 1, rowOf(u"Broker"_s));
    table.setObjectValue(qint64(2), 1, rowOf(u"Broker"_s)); // changed and changed back
    addAndType(u"Savings"_s);                               // a new row: Bank
    close(editor, true);

    const QVariantList stored = Accounts().getAccountsArray();
    QHash<QString, QVariantMap> byName;
    // Keyed by name so that the check does not depend on the stored order.
    for (const QVariant& entry : stored)
        byName.insert(entry.toMap().value(acct::name).toString(), entry.toMap());
    const QList<std::pair<QString, QString>> expected = {
        {u"Checking"_s, u"Oth A"_s}, {u"Visa"_s, u"CCard"_s}, {u"Fund"_s, u"Mutual"_s},
        {u"Loan"_s, u"Oth L"_s},     {u"House"_s, u"Port"_s}, {u"Broker"_s, u"Port"_s},
        {u"Savings"_s, u"Bank"_s}};
    // Checked first because the loop below visits only expected names and would not notice an
    // extra account.
    ASSERT_EQ(byName.size(), expected.size());
    for (const auto& [name, type] : expected) {
        EXPECT_EQ(byName.value(name), account(name, type)) << "no editor keys are stored";
    }
    // The transfer categories follow the accounts.
    const QVariantList categories = Categories().getCategoriesArray();
    EXPECT_TRUE(categories.contains(u"[Savings]"_s));
    // No categories were set beforehand, so the seven accounts must yield seven transfer
    // categories and nothing else.
    EXPECT_EQ(categories.size(), stored.size());
}

TEST_F(ListEditorTest, cancelInEveryEditorLeavesTheStoreFileAsItWas)
{
    Accounts().setAccountsArray({account(u"Checking"_s, u"Bank"_s), account(u"Fund"_s, u"Mutual"_s)});
    Categories().setCategoriesArray(strings({u"Food"_s, u"Rent"_s, u"[Checking]"_s}));
    Descriptions().setDescriptionsArray(strings({u"Coffee"_s, u"Groceries"_s}));
    // Taken after the three lists are set, so it is the state that every cancelled editor has to
    // leave behind.
    const QByteArray before = storeFile();
    const QFileInfo file(gPrefs->prefsPath());
    const QDateTime written = file.lastModified();
    ASSERT_FALSE(before.isEmpty());

    EditAccounts accounts;
    EditCategories categories;
    EditDescriptions descriptions;
    // The addresses have three different types, so the list must name the base pointer type
    // explicitly.
    for (ListEditor* editor : std::initializer_list<ListEditor*>{&accounts, &categories, &descriptions}) {
        open(*editor);
        // One session adds, deletes and changes a cell, so Cancel has several kinds of edit to
        // discard.
        addAndType(u"Zebra"_s);
        table.selectionDidChange({0});
        table.deleteSelectedEntriesFromTable();
        table.setObjectValue(qint64(1), 1, 0);
        close(*editor, false);
        EXPECT_EQ(storeFile(), before) << editor->title().toStdString();
        // The time catches a rewrite with identical bytes, which the comparison above would miss.
        // A new QFileInfo is built because an existing one may answer from its cache.
        EXPECT_EQ(QFileInfo(gPrefs->prefsPath()).lastModified(), written) << "nothing was written";
    }
    EXPECT_EQ(Accounts().getAccountsArray(),
              (QVariantList{account(u"Checking"_s, u"Bank"_s), account(u"Fund"_s, u"Mutual"_s)}));
    // Nor does the store in memory keep the editors' numbers.
    freshPrefs();
    // Two entries are the name and type words; a number kept by the editor would be a third.
    EXPECT_EQ(Accounts().getAccountsArray().first().toMap().size(), 2);
}

TEST_F(ListEditorTest, theCategoryEditorRefusesTransfersAndKeepsTheAccountEntriesLast)
{
    Accounts().setAccountsArray({account(u"Checking"_s, u"Bank"_s)});
    Categories().setCategoriesArray(strings({u"Auto:Fuel"_s, u"Food"_s, u"[Checking]"_s}));
    EditCategories editor;
    open(editor);
    // Names in brackets stand for accounts, so typing one here is refused with a message and the
    // new row stays blank.
    addAndType(u"[Savings]"_s);
    EXPECT_EQ(table.state().errorMsgField.text, listeditortext::noTransferCategories);
    EXPECT_TRUE(table.state().errorMsgField.visible);
    // Three stored entries plus the blank row make 4.
    EXPECT_EQ(table.numberOfRows(), 4) << "the blank row stays, the list is unchanged";
    // Row 3 is the blank row left by the refusal, so this fills it.
    table.setObjectValue(u"Zoo"_s, 0, 3);
    table.setObjectValue(u"Bank Fees"_s, 0, rowOf(u"Food"_s));
    close(editor, true);
    // The renamed and the new entry are sorted in, and "[Checking]" still follows them all.
    EXPECT_EQ(Categories().getCategoriesArray(),
              strings({u"Auto:Fuel"_s, u"Bank Fees"_s, u"Zoo"_s, u"[Checking]"_s}));
}

TEST_F(ListEditorTest, theDescriptionEditorStoresWhatTheTableHolds)
{
    Descriptions().setDescriptionsArray(strings({u"Coffee"_s, u"Groceries"_s}));
    EditDescriptions editor;
    open(editor);
    addAndType(u"Bakery"_s);
    addAndType(u"Coffee"_s); // a duplicate: refused, and its blank row dropped by OK
    close(editor, true);
    // "Bakery" was typed in last but is stored first, so OK also puts the list in order, and
    // "Coffee" appears once.
    EXPECT_EQ(Descriptions().getDescriptionsArray(), strings({u"Bakery"_s, u"Coffee"_s, u"Groceries"_s}));
}
