// The securities editor and the input format editor opened from the Edit menu and driven as a
// user drives them, offscreen: a corpus format edited in the format window and in the list, then
// used by the batch converter; a security renamed, then written by the converter's next run.
#include "core/informat/Formats.h"
#include "core/informat/InputFormatEditor.h"
#include "core/invest/InvestmentQIF.h"
#include "core/invest/Securities.h"
#include "core/prefs/KeyedArchive.h"
#include "gui/widgets/ZuCellEditing.h"
#include "gui/widgets/ZuCellTableViewArray.h"
#include "support/QtPrinters.h"

#include "SessionWindowSupport.h"

#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// Charles Schwab checking (corpus), as the learning dialogue stores it: quoted CSV, the date
// inside its quotes, a check number column and separate withdrawal and deposit columns.
InputFormatRecord schwabChecking()
{
    // Columns 3 to 6 are taken and no memo column is set. The window test relies on both: typing
    // column 4 for the memo clashes with the description, column 2 is free, and the first
    // conversion has no memo from the type column.
    return {{informat::name, u"Schwab Checking"_s}, {informat::formatType, formattype::bank},
            {informat::match, u"RunningBalance"_s}, {informat::dateStart, u"\""_s},
            {informat::dateEnd, u"\""_s},           {informat::dateDelimiter, u"/"_s},
            {informat::fields, fieldkind::csv},     {informat::check, qint64(3)},
            {informat::description, qint64(4)},     {informat::debit, qint64(5)},
            {informat::credit, qint64(6)}};
}

// HealthEquity (corpus) with its types taught: the fund's symbol, the category as type.
InputFormatRecord healthEquity()
{
    // Pairs a type text of the statement with the number of the type it stands for, the shape each
    // entry of the type mappings has.
    const auto type = [](const QString& text, qint64 number) {
        return QVariantMap{{typemapping::formatType, text}, {typemapping::quickenType, number}};
    };
    // The three mappings are the rows the type deletion window lists. Security mappings are left
    // out, so a test that wants one inserts it itself.
    return {{informat::name, u"HealthEquity"_s},
            {informat::formatType, formattype::investment},
            {informat::match, u"\"Date\",\"Fund\",\"Category\""_s},
            {informat::dateStart, u"\""_s},
            {informat::dateEnd, u"\""_s},
            {informat::dateDelimiter, u"-"_s},
            {informat::fields, fieldkind::csv},
            {informat::symbol, qint64(1)},
            {informat::type, qint64(2)},
            {informat::price, qint64(4)},
            {informat::amount, qint64(5)},
            {informat::shares, qint64(6)},
            {informat::typeMappings,
             QVariantList{type(u"Buy"_s, 1), type(u"Sell"_s, 0), type(u"Dividend"_s, 6)}}};
}

// Finds a child by its object name and its class together, so a widget of another class under that
// name counts as not found. The check is EXPECT because a fatal gtest assertion cannot be used in
// a function that returns a value; the failure names the widget and null is returned.
template <typename T> T* part(QWidget* window, const QString& name)
{
    auto* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// Sends a mouse click instead of calling a slot, so a disabled button does not react, as for a
// user. Looking up QAbstractButton lets any kind of button be pressed.
void press(QWidget* window, const QString& name)
{
    QTest::mouseClick(part<QAbstractButton>(window, name), Qt::LeftButton);
}

ZuCellTableViewArray* tableIn(QWidget* window, const QString& name)
{
    return part<ZuCellTableViewArray>(window, name);
}

// Compares the text shown in column 0 and answers the first match, or -1 when there is none. The
// row holds only for the table as it is now, so callers ask again after a rename or a duplication.
int rowOf(ZuCellTableViewArray* table, const QString& name)
{
    const QAbstractItemModel* model = table->view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name)
            return row;
    }
    return -1;
}

// The point is in the viewport's coordinates, as visualRect gives them, so mouse events that use
// it must be sent to the viewport and not to the view.
QPoint cellCentre(ZuCellTableViewArray* table, int row, int column)
{
    return table->view()->visualRect(table->view()->model()->index(row, column)).center();
}

void clickRow(ZuCellTableViewArray* table, int row)
{
    QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, cellCentre(table, row, 0));
}

// Double-clicks the cell and types `text` over what it holds.
void typeIntoCell(ZuCellTableViewArray* table, int row, int column, const QString& text)
{
    QWidget* viewport = table->view()->viewport();
    // The press and release must come first: Qt's item view treats a double click on a cell that
    // was not the last one pressed as a plain press, and no editor would open.
    QTest::mousePress(viewport, Qt::LeftButton, {}, cellCentre(table, row, column));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, cellCentre(table, row, column));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, cellCentre(table, row, column));
    auto* editor = qobject_cast<QLineEdit*>(table->view()->cellEditor());
    // Fails when no editor opened or when it is not a line edit. A fatal assertion leaves only
    // this helper, so the calling test goes on.
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegates commit the editor on Return through a queued call, so the events are run
    // here before the caller reads the model or presses a button.
    QApplication::processEvents();
}

// The format window names its fields by the format's keys, so a key such as informat::memo finds
// its line edit. The old text is cleared and the new one typed as key events, which lets the
// window check the input as it does for a user.
void retype(QWidget* window, const QString& key, const QString& text)
{
    auto* field = part<QLineEdit>(window, key);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

} // namespace

class InvestedEditorsTest : public SessionWindowTest {
protected:
    // Opens the editor from its menu item and acts on its window while it runs.
    void edit(const QString& menuItem, const QString& windowName, std::function<void(QWidget*)> act)
    {
        // Set by the callback through a reference and read after the trigger returns, so a window
        // that never appeared fails the test instead of skipping its checks silently.
        bool shown = false;
        // Registered before the menu item is triggered, because the editor is opened and closed
        // again within that trigger.
        whenShown(windowName, [&shown, act = std::move(act)](QWidget* editor) {
            shown = true;
            act(editor);
            // An action that left the editor open gets it cancelled here, so the trigger can
            // return; one that pressed OK or Cancel itself is left alone.
            if (editor->isVisible())
                press(editor, u"cancelButton"_s);
        });
        QAction* item = action(menuItem);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_TRUE(shown) << windowName.toStdString();
        EXPECT_TRUE(item->isEnabled()) << "the menus are enabled again";
    }

    // Runs the batch converter on `input` with the store as it now is; answers the output.
    QByteArray convert(const QString& input, QTemporaryDir& work)
    {
        const QString store = work.filePath(u"editors.prefs"_s);
        // The converter is a separate process and cannot see this one's preferences, so they are
        // written to a file of their own, which each call overwrites. The fixture's own store file
        // is not touched by this.
        EXPECT_TRUE(KeyedArchive::writeFile(store, QVariant(gPrefs->prefs())));
        const QString output = work.filePath(u"out.qif"_s);
        // Both runs of a test share the work directory. Without the removal, a second run that
        // wrote nothing would be judged by the first run's output.
        QFile::remove(output);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child process gets the test's home directory in place of the one of whoever runs the
        // tests.
        environment.insert(u"HOME"_s, homePath());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TALLYFOX_CONVERT), {u"--prefs"_s, store, u"--output"_s, output, input});
        // False after a minute without an end, and also when the program could not be started.
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return readFile(output);
    }

    // The bytes of the fixture's own preferences file, compared before and after an editor is
    // cancelled to show that nothing was stored.
    static QByteArray storeFile() { return readFile(gPrefs->prefsPath()); }
};

// Converts the same statement before and after the edit, so the difference in the output comes
// from the format alone: the memo column set in the format window, inside the list's own run, and
// the rename made in the list.
TEST_F(InvestedEditorsTest, aCorpusFormatEditedInItsWindowReadsTheStatementInTheBatchConverter)
{
    Formats().addFormat(schwabChecking());
    const QString statement = QStringLiteral(TALLYFOX_CORPUS "/csv/csv2ofx-schwab-checking.csv");
    QTemporaryDir work;
    const QByteArray before = convert(statement, work);
    // The starting point: the description comes from column 4 and no memo reads CHECK, so the memo
    // found after the edit must come from the edit.
    ASSERT_TRUE(before.contains("PCheck Paid #558\n")) << before.toStdString();
    ASSERT_FALSE(before.contains("MCHECK\n"));

    edit(u"editFormatsMenuItem"_s, u"editExtractFormatsWindow"_s, [](QWidget* list) {
        EXPECT_FALSE(part<QPushButton>(list, u"duplicateButton"_s)->isEnabled()) << "nothing selected";
        ZuCellTableViewArray* table = tableIn(list, u"extractFormatsTable"_s);
        EXPECT_FALSE(table->addButton()->isVisible()) << "formats are learned, not typed in";
        clickRow(table, rowOf(table, u"Schwab Checking"_s));
        EXPECT_TRUE(part<QPushButton>(list, u"editFormatButton"_s)->isEnabled());
        EXPECT_FALSE(part<QPushButton>(list, u"gearPopupButton"_s)->isEnabled())
            << "a bank format has no mappings";

        bool formatShown = false;
        // Registered before the edit button is pressed, since the format window opens over the
        // list and is finished within that press.
        whenShown(u"editInputFormatWindow"_s, [&formatShown](QWidget* format) {
            formatShown = true;
            EXPECT_EQ(format->windowTitle(), u"Edit Input Format: Schwab Checking"_s);
            EXPECT_EQ(part<QLineEdit>(format, informat::debit)->text(), u"5"_s);
            // The transaction type becomes the memo; a column taken is refused first.
            retype(format, informat::memo, u"4"_s);
            // Column 4 already holds the description, so the entry is refused and OK stays off
            // until a free column, 2, is typed.
            EXPECT_TRUE(part<QLabel>(format, u"errorMsg"_s)->isVisible());
            EXPECT_FALSE(part<QPushButton>(format, u"okButton"_s)->isEnabled());
            retype(format, informat::memo, u"2"_s);
            EXPECT_FALSE(part<QLabel>(format, u"errorMsg"_s)->isVisible());
            press(format, u"okButton"_s);
        });
        press(list, u"editFormatButton"_s);
        EXPECT_TRUE(formatShown);
        // Renamed in the list, its warning switched off.
        typeIntoCell(table, rowOf(table, u"Schwab Checking"_s), 0, u"Schwab"_s);
        // The row is looked up under the new name, as the old one is no longer in the table.
        // Column 2 is the warning's check box, checked here because the format has no dontWarn
        // entry.
        const QModelIndex warn = table->view()->model()->index(rowOf(table, u"Schwab"_s), 2);
        EXPECT_EQ(warn.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        ASSERT_TRUE(table->view()->model()->setData(warn, int(Qt::Unchecked), Qt::CheckStateRole));
        press(list, u"okButton"_s);
    });

    const InputFormatRecord stored = *Formats().formatForName(u"Schwab"_s);
    EXPECT_EQ(stored.value(informat::memo), qint64(2));
    // The stored flag is the reverse of the check box: unchecked in the list becomes dontWarn
    // true.
    EXPECT_EQ(stored.value(informat::dontWarn), true);
    // The rename replaced the old name and did not leave a second format behind.
    EXPECT_FALSE(Formats().formatForName(u"Schwab Checking"_s));
    const QByteArray after = convert(statement, work);
    EXPECT_TRUE(after.contains("D8/9/2022\nPCheck Paid #558\nMCHECK\nT-75.00\n")) << after.toStdString();
    EXPECT_TRUE(after.contains("MDEPOSIT\n"));
}

// Makes changes at two levels, duplicates in the list and a deletion confirmed with OK in the
// mapping window, then cancels the list and compares the store file byte for byte.
TEST_F(InvestedEditorsTest, duplicatesAndMappingDeletionsAreGoneAfterCancel)
{
    InputFormatRecord broker = healthEquity();
    broker.insert(
        informat::securityMappings,
        QVariantList{QVariantMap{{securitymapping::formatName, u"VIIIX"_s},
                                 {securitymapping::quickenName, u"Vanguard Institutional Index"_s}}});
    Formats().addFormat(broker);
    // Read after the format was added, so that only what the editor does can make a difference.
    const QByteArray before = storeFile();
    edit(u"editFormatsMenuItem"_s, u"editExtractFormatsWindow"_s, [](QWidget* list) {
        ZuCellTableViewArray* table = tableIn(list, u"extractFormatsTable"_s);
        clickRow(table, 0);
        press(list, u"duplicateButton"_s);
        EXPECT_EQ(rowOf(table, u"HealthEquity copy"_s), 1) << "the copy is selected";
        // The original is selected again first, because after duplicating the selection is on the
        // copy.
        clickRow(table, rowOf(table, u"HealthEquity"_s));
        press(list, u"duplicateButton"_s);
        QStringList names;
        for (int row = 0; row < table->view()->model()->rowCount(); ++row)
            names.append(table->view()->model()->index(row, 0).data().toString());
        // The second copy gets a number since the plain copy name is taken, and it stands after
        // the first.
        EXPECT_EQ(names, (QStringList{u"HealthEquity"_s, u"HealthEquity copy"_s, u"HealthEquity copy 2"_s}));

        clickRow(table, rowOf(table, u"HealthEquity"_s));
        EXPECT_TRUE(part<QPushButton>(list, u"gearPopupButton"_s)->isEnabled());
        bool typesShown = false;
        whenShown(u"extractFormatDeleteTypeWindow"_s, [&typesShown](QWidget* types) {
            typesShown = true;
            EXPECT_EQ(types->windowTitle(), u"Delete Types For Input Format: HealthEquity"_s);
            ZuCellTableViewArray* mappings = tableIn(types, u"typesTable"_s);
            EXPECT_EQ(mappings->view()->model()->rowCount(), 3);
            EXPECT_EQ(mappings->view()->model()->index(0, 1).data().toString(),
                      u"Buy shares (money goes out)"_s)
                << "the type table's name for type 1";
            clickRow(mappings, 0);
            QTest::mouseClick(mappings->deleteButton(), Qt::LeftButton);
            EXPECT_EQ(mappings->view()->model()->rowCount(), 2);
            // OK closes only the mapping window; the deletion is still subject to the list's
            // Cancel below.
            press(types, u"okButton"_s);
        });
        part<QAction>(list, u"deleteTypeMenuItem"_s)->trigger();
        EXPECT_TRUE(typesShown);
        press(list, u"cancelButton"_s);
    });
    EXPECT_EQ(storeFile(), before) << "Cancel stores nothing, the mapping window's deletion included";
}

// The statement names its fund by the symbol VIIIX and the securities list turns that into a name,
// so renaming the security changes the written Y lines while its symbol keeps matching.
TEST_F(InvestedEditorsTest, aSecurityRenamedInTheEditorIsWrittenByTheNextRun)
{
    Formats().addFormat(healthEquity());
    Securities().setList(
        {QVariantMap{{security::name, u"Vanguard Index"_s}, {security::symbol, u"VIIIX"_s}}});
    const QString statement = QStringLiteral(TALLYFOX_CORPUS "/invest/bcimport-investment-transactions.csv");
    QTemporaryDir work;
    const QByteArray before = convert(statement, work);
    ASSERT_TRUE(before.contains("YVanguard Index\n")) << before.toStdString();

    edit(u"editSecuritiesMenuItem"_s, u"editSecuritiesWindow"_s, [this](QWidget* editor) {
        EXPECT_FALSE(action(u"processFileMenuItem"_s)->isEnabled()) << "the menus are off while it runs";
        ZuCellTableViewArray* table = tableIn(editor, u"securitiesTable"_s);
        EXPECT_EQ(table->view()->model()->headerData(1, Qt::Horizontal).toString(), u"Symbol"_s);
        // Column 0 holds the name and column 1 the symbol, which is left as it is.
        typeIntoCell(table, rowOf(table, u"Vanguard Index"_s), 0, u"Vanguard Institutional Index"_s);
        press(editor, u"okButton"_s);
    });
    const QByteArray after = convert(statement, work);
    EXPECT_FALSE(after.contains("YVanguard Index\n"));
    // Equal counts show that every line with the old name now has the new one. The earlier
    // assertion makes the count at least one, so this cannot pass as zero against zero.
    EXPECT_EQ(after.count("YVanguard Institutional Index\n"), before.count("YVanguard Index\n"))
        << after.toStdString();

    // Cancel leaves the store file as it was.
    const QByteArray stored = storeFile();
    edit(u"editSecuritiesMenuItem"_s, u"editSecuritiesWindow"_s, [](QWidget* editor) {
        ZuCellTableViewArray* table = tableIn(editor, u"securitiesTable"_s);
        // The cell edit is finished with Return before Cancel is pressed, so a change the table
        // has already taken is what must be dropped.
        typeIntoCell(table, 0, 0, u"Something Else"_s);
        press(editor, u"cancelButton"_s);
    });
    EXPECT_EQ(storeFile(), stored);
}
