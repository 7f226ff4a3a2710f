// The output format windows driven as a user drives them, offscreen: the list window from the
// Edit menu with the format window it opens, and the format window from the main window's output
// format field; a format defined in them then writes a corpus statement in the batch converter.
#include "core/outformat/OutputFormatEditor.h"
#include "core/prefs/KeyedArchive.h"
#include "gui/outformat/OutputFormatWindows.h"
#include "gui/widgets/ZuCellEditing.h"
#include "gui/widgets/ZuCellTableViewArray.h"

#include "SessionWindowSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QProcess>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// Looks the child up by object name and type at any depth. EXPECT only records the failure, so a
// wrong name is reported here before the caller uses the null pointer.
template <typename T> T* part(QWidget* window, const QString& name)
{
    auto* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// Goes through the button's mouse handling, so a disabled button ignores it as it would a user's
// click.
void press(QWidget* window, const QString& name)
{
    QTest::mouseClick(part<QAbstractButton>(window, name), Qt::LeftButton);
}

// Which table this finds depends on the chosen type and amount style: its object name is
// investmentAmountView or investmentView in turn. Fetch it again after pressing such a choice and
// do not keep the pointer.
QTableWidget* columnTable(QWidget* window)
{
    return window->findChild<QTableWidget*>();
}

// The column titles in the order shown, and the ticked ones.
QStringList shownColumns(QTableWidget* table)
{
    QStringList titles;
    // Dragging a header section changes only its visual position, while items and titles stay at
    // their logical index. Each position is therefore translated: after blank2 is dragged to the
    // front, position 0 gives the logical index blank2 had all along.
    for (int visual = 0; visual < table->columnCount(); ++visual)
        titles.append(table->horizontalHeaderItem(table->horizontalHeader()->logicalIndex(visual))->text());
    return titles;
}

QStringList tickedColumns(QTableWidget* table)
{
    QStringList titles;
    for (int visual = 0; visual < table->columnCount(); ++visual) {
        const int logical = table->horizontalHeader()->logicalIndex(visual);
        // The tick of a column is the check state of its item in row 0.
        if (table->item(0, logical)->checkState() == Qt::Checked)
            titles.append(table->horizontalHeaderItem(logical)->text());
    }
    return titles;
}

void tick(QTableWidget* table, const QString& title, bool on)
{
    // Goes by logical columns, so it finds a title wherever it was dragged. A title that is not
    // there changes nothing.
    for (int column = 0; column < table->columnCount(); ++column) {
        if (table->horizontalHeaderItem(column)->text() == title)
            table->item(0, column)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

// Drags the column titled `title` to the visual position `to`, as a drag of its header does.
void drag(QTableWidget* table, const QString& title, int to)
{
    // moveSection() takes visual positions for both ends, so the column's logical index is
    // translated first.
    QHeaderView* header = table->horizontalHeader();
    for (int column = 0; column < table->columnCount(); ++column) {
        if (table->horizontalHeaderItem(column)->text() == title)
            header->moveSection(header->visualIndex(column), to);
    }
    // Lets events posted by the move be handled before the caller reads the columns.
    QApplication::processEvents();
}

void typeName(QWidget* window, const QString& name)
{
    // The old name is selected so that the first key replaces it. Typing key by key makes the
    // window check the name after each letter, as it does for a user.
    auto* field = part<QLineEdit>(window, u"nameText"_s);
    field->selectAll();
    QTest::keyClicks(field, name);
}

} // namespace

// Drives windows that run until they are closed. A handler is registered with whenShown, then the
// window is opened; the handler acts on it from inside, and the opening call returns once it is
// closed. A format window opened from the list nests one such round in another. Tests compare what
// the list shows with what is stored.
class OutputFormatWindowsTest : public SessionWindowTest {
protected:
    // Opens the list window from its menu item and acts on it while it runs.
    void editList(std::function<void(QWidget*)> act)
    {
        // Set by the handler and checked after the trigger, so a window that never appears fails
        // the test instead of passing with its checks unrun.
        bool shown = false;
        whenShown(u"editOutputFormatsWindow"_s, [&shown, act = std::move(act)](QWidget* list) {
            shown = true;
            act(list);
            // Closes the list if the action left it open; otherwise the trigger below would not
            // return.
            if (list->isVisible())
                press(list, u"doneButton"_s);
        });
        QAction* item = action(u"editOutputFormatsMenuItem"_s);
        // On failure this leaves only the helper, and the caller goes on with its own checks.
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(item->isEnabled()) << "the menus are enabled again";
    }
    // Acts on the format window when the list window's `button` opens it.
    static void inFormatWindow(const std::function<void()>& open, std::function<void(QWidget*)> act)
    {
        bool shown = false;
        whenShown(u"defineOutputFormatWindow"_s, [&shown, act = std::move(act)](QWidget* format) {
            shown = true;
            act(format);
            // The fallback is Cancel, so a format is saved only when the action itself presses OK.
            if (format->isVisible())
                press(format, u"cancelButton"_s);
        });
        // The handler is already registered at this point, since the format window is shown and
        // dealt with inside this call.
        open();
        EXPECT_TRUE(shown);
    }
    static ZuCellTableViewArray* listTable(QWidget* list) { return list->findChild<ZuCellTableViewArray*>(); }
    static QStringList listed(QWidget* list)
    {
        QStringList names;
        // Reads the names from the view's model, which is what the user sees; storedNames() reads
        // the saved formats, so the two can be compared.
        const QAbstractItemModel* model = listTable(list)->view()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        return names;
    }
    static void selectRow(QWidget* list, int row)
    {
        ZuCellTableViewArray* table = listTable(list);
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the view.
        const QRect cell = table->view()->visualRect(table->view()->model()->index(row, 0));
        QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    static QStringList storedNames()
    {
        QStringList names;
        for (const QVariant& record : OutputFormats().getOutputFormatsArray())
            names.append(record.toMap().value(outformat::name).toString());
        return names;
    }
};

TEST_F(OutputFormatWindowsTest, addingTwiceGivesNewAndNew2AndDuplicateWantsOneRow)
{
    editList([](QWidget* list) {
        EXPECT_TRUE(listed(list).isEmpty());
        auto* duplicate = part<QPushButton>(list, u"duplicateButton"_s);
        // Duplicate needs a selected row, and the list is still empty.
        EXPECT_FALSE(duplicate->isEnabled());
        // Both rounds accept the proposed name untouched: the first gets "new", and the second
        // "new2", because "new" is taken by then.
        for (int i = 0; i < 2; ++i) {
            inFormatWindow([&] { QTest::mouseClick(listTable(list)->addButton(), Qt::LeftButton); },
                           [](QWidget* format) {
                               EXPECT_EQ(format->windowTitle(), u"Create Output Format"_s);
                               EXPECT_EQ(part<QPushButton>(format, u"okButton"_s)->text(),
                                         u"Define Format"_s);
                               press(format, u"okButton"_s);
                           });
        }
        EXPECT_EQ(listed(list), (QStringList{u"new"_s, u"new2"_s}));
        selectRow(list, 1);
        EXPECT_TRUE(duplicate->isEnabled());
        press(list, u"duplicateButton"_s);
        EXPECT_EQ(listed(list), (QStringList{u"new"_s, u"new2"_s, u"new2 copy"_s}));
        // The copy is selected in place of its original, so the user can go straight on with it.
        EXPECT_EQ(listTable(list)->table().state().selectedRows, (QList<qsizetype>{2}));
    });
    // Checked once the list window is closed, to show that the changes outlast it.
    EXPECT_EQ(storedNames(), (QStringList{u"new"_s, u"new2"_s, u"new2 copy"_s}));
}

TEST_F(OutputFormatWindowsTest, theFormatWindowsChoicesNameCheckAndColumnsAreStoredAsShown)
{
    addOutputFormat(u"Home"_s, true);
    addOutputFormat(u"Work"_s, false);
    editList([](QWidget* list) {
        inFormatWindow([&] { QTest::mouseClick(listTable(list)->addButton(), Qt::LeftButton); },
                       [](QWidget* format) {
                           auto* ok = part<QPushButton>(format, u"okButton"_s);
                           auto* notice = part<QLabel>(format, u"errorMsg"_s);
                           EXPECT_FALSE(notice->isVisible());
                           // Differs from the existing Work only in case, which already makes it a
                           // duplicate and blocks OK.
                           typeName(format, u"wORK"_s);
                           EXPECT_TRUE(notice->isVisible());
                           EXPECT_FALSE(ok->isEnabled());
                           typeName(format, u"Broker"_s);
                           EXPECT_FALSE(notice->isVisible());
                           EXPECT_TRUE(ok->isEnabled());

                           // Investment: no split choice, the investment columns, their defaults.
                           EXPECT_TRUE(part<QWidget>(format, u"splitsView"_s)->isVisible());
                           press(format, u"investmentButton"_s);
                           EXPECT_FALSE(part<QWidget>(format, u"splitsView"_s)->isVisible());
                           EXPECT_EQ(columnTable(format)->objectName(), u"investmentAmountView"_s);
                           EXPECT_TRUE(shownColumns(columnTable(format)).contains(u"Shares"_s));
                           // Memo is unticked only to show, after the next press, that the table
                           // for the other amount style does not take the change over.
                           tick(columnTable(format), u"Memo"_s, false);
                           press(format, u"debitCreditButton"_s);
                           EXPECT_EQ(columnTable(format)->objectName(), u"investmentView"_s);
                           EXPECT_TRUE(tickedColumns(columnTable(format)).contains(u"Memo"_s))
                               << "defaults again";
                           EXPECT_TRUE(tickedColumns(columnTable(format)).contains(u"Debit"_s));

                           // A blank column dragged to the front is written.
                           drag(columnTable(format), u"blank2"_s, 0);
                           EXPECT_EQ(shownColumns(columnTable(format)).first(), u"blank2"_s);
                           // The column was never ticked by hand; moving it to the front is enough
                           // to have it written.
                           EXPECT_EQ(tickedColumns(columnTable(format)).first(), u"blank2"_s);
                           press(format, u"tabButton"_s);
                           press(format, u"okButton"_s);
                       });
        // The new format takes its place by name, before Home and Work, and not at the end where
        // it was added.
        EXPECT_EQ(listed(list), (QStringList{u"Broker"_s, u"Home"_s, u"Work"_s}));
    });
    const OutputFormatRecord stored = *OutputFormats().formatForName(u"Broker"_s);
    EXPECT_EQ(stored.value(outformat::type), QVariant(u"Investment"_s));
    EXPECT_EQ(stored.value(outformat::amount), QVariant(u"Debit/Credit"_s));
    EXPECT_EQ(stored.value(outformat::separator), QVariant(u"Tab"_s));
    // The order and present lists run in parallel: entry 0 is blank2 in the one and true in the
    // other. The order is the one seen after the drag.
    EXPECT_EQ(stored.value(outformat::order).toList().first(), QVariant(u"blank2"_s));
    EXPECT_EQ(stored.value(outformat::present).toList().first(), QVariant(true));
}

TEST_F(OutputFormatWindowsTest, aDoubleClickedFormatIsEditedAndRenamedInItsSortedPlace)
{
    addOutputFormat(u"Alpha"_s, true);
    addOutputFormat(u"Beta"_s, true);
    editList([](QWidget* list) {
        ZuCellTableViewArray* table = listTable(list);
        // Worked out while the list is in front; it is the centre of row 0, which is Alpha.
        const QPoint first = table->view()->visualRect(table->view()->model()->index(0, 0)).center();
        inFormatWindow(
            [&] {
                QWidget* viewport = table->view()->viewport();
                // A user's double click begins with a plain click, so a press and release come
                // before the double-click event.
                QTest::mousePress(viewport, Qt::LeftButton, {}, first);
                QTest::mouseRelease(viewport, Qt::LeftButton, {}, first);
                QTest::mouseDClick(viewport, Qt::LeftButton, {}, first);
            },
            [](QWidget* format) {
                EXPECT_EQ(format->windowTitle(), u"Edit Output Format: Alpha"_s);
                EXPECT_EQ(part<QPushButton>(format, u"okButton"_s)->text(), u"Accept Changes"_s);
                // Its own name, in other letters, is not another format's.
                typeName(format, u"ALPHA"_s);
                // The format being edited is left out of the duplicate check. Without that,
                // changing only the case of its own name would be refused, as wORK is for a new
                // format when Work exists.
                EXPECT_FALSE(part<QLabel>(format, u"errorMsg"_s)->isVisible());
                EXPECT_EQ(shownColumns(columnTable(format)).mid(0, 2), (QStringList{u"Date"_s, u"Amount"_s}));
                typeName(format, u"Zulu"_s);
                press(format, u"okButton"_s);
            });
        // Zulu sorts after Beta, so the renamed format moves from row 0 to row 1.
        EXPECT_EQ(listed(list), (QStringList{u"Beta"_s, u"Zulu"_s}));
        // The selection follows the format to its new row and does not stay on row 0, where Beta
        // is now.
        EXPECT_EQ(table->table().state().selectedRows, (QList<qsizetype>{1}));
    });
    EXPECT_EQ(storedNames(), (QStringList{u"Beta"_s, u"Zulu"_s}));
}

// The main window's output format field: a new name opens the format window for the input's
// type; once saved, the field names the format and the run can start. The format then writes a
// corpus statement in the batch converter as the columns say.
TEST_F(OutputFormatWindowsTest, aFormatDefinedFromTheMainWindowWritesTheCorpusStatementAsCSV)
{
    installOutputFormatEditor(*controller, window.get());
    const QString statement = QStringLiteral(TALLYFOX_CORPUS "/csv/csv2ofx-stripe-default.csv.expected.qif");
    // The statement comes first, because its type fixes the type of the format: in the window
    // below Bank is chosen and Investment disabled.
    ASSERT_TRUE(drop(statement));
    clear(u"outputFormatText"_s);
    type(u"outputFormatText"_s, u"Sheet"_s);
    bool shown = false;
    whenShown(u"defineOutputFormatWindow"_s, [&shown](QWidget* format) {
        shown = true;
        EXPECT_EQ(part<QLineEdit>(format, u"nameText"_s)->text(), u"Sheet"_s);
        EXPECT_FALSE(part<QRadioButton>(format, u"investmentButton"_s)->isEnabled()) << "the input's type";
        EXPECT_TRUE(part<QRadioButton>(format, u"bankButton"_s)->isChecked());
        QTableWidget* columns = columnTable(format);
        // These steps make the layout checked at the end: Number and Category are left out,
        // Account is added, and Memo moves to position 1, right behind Date.
        tick(columns, u"Number"_s, false);
        tick(columns, u"Category"_s, false);
        tick(columns, u"Account"_s, true);
        drag(columns, u"Memo"_s, 1);
        part<QCheckBox>(format, u"reformatDateSwitch"_s)->click();
        auto* pattern = part<QLineEdit>(format, u"reformatDateFormat"_s);
        // The field already holds a pattern, so it is selected for the typed one to replace it.
        pattern->selectAll();
        QTest::keyClicks(pattern, u"%Y-%m-%d"_s);
        press(format, u"okButton"_s);
    });
    // Return commits the unknown name, which opens the format window; the handler above has dealt
    // with it by the time this returns.
    QTest::keyClick(widget<QComboBox>(u"outputFormatText"_s)->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(shown);
    EXPECT_EQ(fieldText(u"outputFormatText"_s), u"Sheet"_s);
    EXPECT_FALSE(isShown(u"outputFormatPrompt2"_s)) << "no longer a name without a format";

    QTemporaryDir work;
    const QString store = work.filePath(u"formats.prefs"_s);
    // The converter is a separate process and cannot see the preferences in memory, so they are
    // written to a file that it is given with --prefs.
    ASSERT_TRUE(KeyedArchive::writeFile(store, QVariant(gPrefs->prefs())));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The converter gets the test's home directory, so the settings of whoever runs the tests do
    // not affect its output.
    environment.insert(u"HOME"_s, homePath());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TALLYFOX_CONVERT), {u"--prefs"_s, store, u"--output-format"_s, u"Sheet"_s,
                                                     u"--output"_s, work.filePath(u"out.csv"_s), statement});
    // Also false when the program could not be started; the exit code below means something only
    // after a finished run.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Date (the pattern's %m and %d write no leading zero), Memo, Description, Amount, Account:
    // memos with a comma quoted, a missing payee written as the run writes it.
    EXPECT_EQ(readFile(work.filePath(u"out.csv"_s)).toStdString(),
              "2021-2-3,\"Entry ID: 316, Product: Big Event 2021\",NO DESCRIPTION,25.00,Stripe\n"
              "2021-2-3,\"Entry ID: 315, Product: Big Event 2021\",NO DESCRIPTION,27.50,Stripe\n"
              "2021-2-2,\"Entry ID: 314, Product: Big Event 2021\",NO DESCRIPTION,25.00,Stripe\n"
              "2021-2-2,\"Entry ID: 313, Product: Big Event 2021\",NO DESCRIPTION,25.00,Stripe\n"
              "2021-3-16,Invoice 396BEA86-0001,Big Customer,10.00,Stripe\n");
}
