// Every window state the user meets, laid out: no widget is cut short of the size it needs, lies
// outside its parent or over a sibling. Run at the default scale, with a larger default font here,
// and at twice the scale by the suite's second run of these tests (QT_SCALE_FACTOR=2).
#include "InvestmentWindowSupport.h"

#include "core/informat/Formats.h"
#include "core/informat/InputFormatEditor.h"
#include "core/invest/Securities.h"
#include "core/invest/SecuritiesEditor.h"
#include "core/prefs/KeyedArchive.h"
#include "gui/app/CancelConfirmSheet.h"
#include "gui/bank/NewInstructionWindow.h"
#include "gui/informat/InputFormatEditorWindows.h"
#include "gui/invest/SecuritiesWindow.h"
#include "gui/widgets/ZuCellTableViewArray.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QHeaderView>
#include <QLayout>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTabBar>
#include <QTableWidget>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Goes through nested layouts depth first, because a widget placed by an inner layout is still a
// child of the widget that owns the outermost one. An item that holds a widget has no layout of
// its own to give, so the search does not enter that widget's own layout.
bool inLayout(const QLayout* layout, const QWidget* widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget)
            return true;
        if (const QLayout* inner = item->layout(); inner && inLayout(inner, widget))
            return true;
    }
    return false;
}

// The widgets the layout of `parent` places, shown.
QList<QWidget*> laidOut(const QWidget* parent)
{
    QList<QWidget*> found;
    const QLayout* layout = parent->layout();
    // A widget that places its children without a layout gives an empty list, and geometryFaults
    // then goes no deeper there.
    if (!layout)
        return found;
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // A dialog can be a child object too, but its geometry is in screen coordinates, so
        // windows are left out. Hidden children keep an old geometry that would report false
        // overlaps.
        if (widget && !widget->isWindow() && !widget->isHidden() && inLayout(layout, widget))
            found.append(widget);
    }
    return found;
}

// Falls back from the object name to the visible text and then to the class name, so that a fault
// can be traced to a widget nobody named. A label's text is cut to 30 characters to keep the
// message short.
QString nameOf(const QWidget* widget)
{
    QString name = widget->objectName();
    if (name.isEmpty()) {
        if (auto* label = qobject_cast<const QLabel*>(widget))
            name = u"label \""_s + label->text().left(30) + u'"';
        else if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            name = u"button \""_s + button->text() + u'"';
        else
            name = QString::fromLatin1(widget->metaObject()->className());
    }
    return name;
}

// What is wrong with the layout of `window` and everything in it; empty when nothing is.
QStringList geometryFaults(QWidget* window)
{
    QStringList faults;
    // A layout applies its changes on a later event. Activating it here makes the geometry read
    // below current.
    if (QLayout* layout = window->layout())
        layout->activate();
    const QSize least = window->minimumSizeHint();
    if (window->width() < least.width() || window->height() < least.height())
        faults.append(u"%1 is %2x%3, smaller than its content's %4x%5"_s.arg(nameOf(window))
                          .arg(window->width())
                          .arg(window->height())
                          .arg(least.width())
                          .arg(least.height()));

    // A queue of widgets still to look into, starting with the window. A child is measured while
    // its parent is handled and looked into later, so a scroll area, combo box or tab bar has its
    // own size checked even though its inside is passed over.
    QList<QWidget*> parents{window};
    while (!parents.isEmpty()) {
        QWidget* parent = parents.takeFirst();
        // A scroll area's and a combo box's inner parts are theirs to place.
        if (qobject_cast<QAbstractScrollArea*>(parent) || qobject_cast<QComboBox*>(parent) ||
            qobject_cast<QTabBar*>(parent))
            continue;
        const QList<QWidget*> children = laidOut(parent);
        for (QWidget* child : children) {
            parents.append(child);
            const QRect box = child->geometry();
            const QSize needed = child->minimumSizeHint();
            // A text that wraps needs the height of its lines at its width; a part with a layout
            // its layout's least height at its width.
            int neededHeight = needed.height();
            // A stack's least height is that of the page it shows, which is checked itself.
            if (child->hasHeightForWidth() && !qobject_cast<QStackedWidget*>(child))
                neededHeight = std::max(
                    neededHeight, child->layout() ? child->layout()->totalMinimumHeightForWidth(box.width())
                                                  : child->heightForWidth(box.width()));
            // An Ignored policy tells the layout to disregard the size hint, so a smaller size is
            // intended there. With other policies a child 80 wide that needs 95 is reported.
            if (child->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored &&
                box.width() < needed.width())
                faults.append(
                    u"%1 is %2 wide, needs %3"_s.arg(nameOf(child)).arg(box.width()).arg(needed.width()));
            if (child->sizePolicy().verticalPolicy() != QSizePolicy::Ignored && box.height() < neededHeight)
                faults.append(
                    u"%1 is %2 high, needs %3"_s.arg(nameOf(child)).arg(box.height()).arg(neededHeight));
            // A child's geometry and the parent's rect() share the parent's coordinates, with the
            // origin at its top left corner. In a parent 200 wide, a child at x 150 that is 60
            // wide would end at 210 and is reported.
            if (!parent->rect().contains(box))
                faults.append(u"%1 lies outside %2"_s.arg(nameOf(child), nameOf(parent)));
            for (QWidget* other : children) {
                // Comparing the pointers lets each pair through once, so an overlap is not
                // reported a second time with the names swapped. Neighbours that only touch do not
                // intersect: a box at x 0 that is 100 wide covers 0 to 99, and the next may start
                // at 100.
                if (other != child && child < other && box.intersects(other->geometry()))
                    faults.append(u"%1 overlaps %2"_s.arg(nameOf(child), nameOf(other)));
            }
        }
    }
    return faults;
}

} // namespace

class WindowLayoutTest : public test::SessionWindowTest {
protected:
    // The main window as the user sees it after each step: laid out, with nothing cut or covered.
    void expectLaidOut(QWidget* shown, const char* state)
    {
        // Resizes and layout requests may still be waiting in the event queue from the last step.
        // Without this the check could measure the state before it.
        QCoreApplication::processEvents();
        const QStringList faults = geometryFaults(shown);
        EXPECT_TRUE(faults.isEmpty()) << state << ": " << faults.join(u"; "_s).toStdString();
    }
    // Walks one window through its states in a fixed order, and later steps rest on earlier ones:
    // the recent files appear only because a QIF file was opened before. Each input is cancelled
    // before the next is dropped.
    void expectEveryStateLaidOut()
    {
        expectLaidOut(window.get(), "welcome");
        EXPECT_TRUE(isShown(u"welcomeOpenButton"_s));

        ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
        expectLaidOut(window.get(), "QIF");
        // Kept for the comparison near the end, after the other kinds of input have been shown.
        const int qifHeight = window->height();
        click(u"dateRangeCell"_s);
        clear(u"dateToString"_s);
        // The transactions in this file run from 3/1/2024 to 3/4/2024, so an end date of 1/4/2020
        // lies before all of them and brings up the warning.
        type(u"dateToString"_s, u"1/4/2020"_s);
        // The Return key commits the date as a user would, and the warning is expected only after
        // that.
        QTest::keyClick(widget<QLineEdit>(u"dateToString"_s), Qt::Key_Return);
        ASSERT_TRUE(isShown(u"invalidRangeWarning"_s));
        expectLaidOut(window.get(), "QIF with an invalid range");
        click(u"cancelButton"_s);
        expectLaidOut(window.get(), "welcome with a recent file");
        EXPECT_TRUE(isShown(u"recentFiles"_s));

        ASSERT_TRUE(dropFile(u"stmt.qfx"_s,
                             u"OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n<CREDITCARDMSGSRSV1><ACCTID>4111"
                             "</ACCTID>\n</OFX>\n"_s));
        expectLaidOut(window.get(), "OFX");
        click(u"cancelButton"_s);

        // The text is dropped while no input format has been set up for it here, which leads to
        // the state that asks for a format's name.
        ASSERT_TRUE(dropFile(u"export.csv"_s, u"Posted,Payee,Amount\n3/1/2024,Coffee,-4.50\n"_s));
        expectLaidOut(window.get(), "text without an input format");
        type(u"inputFormatText"_s, u"My Bank"_s);
        expectLaidOut(window.get(), "text with a new format's name");
        click(u"cancelButton"_s);

        // The contents of a continuation file with one transaction left to handle, at index 0, and
        // none appended yet. The numbers are wrapped in qint64 to fix the type the variant holds.
        const QVariantMap data = {
            {u"qif"_s, QVariantList{QVariantMap{{u"date"_s, u"3/1/2024"_s}, {u"amount"_s, u"-4.50"_s}}}},
            {u"fileAsString"_s, u"!Type:Bank\n"_s},
            {u"currentTransactionIndex"_s, qint64(0)},
            {u"numberOfTransactionsAppended"_s, qint64(0)},
            {u"outputFormatText"_s, u"QIF"_s},
            {u"sameDateSwitch"_s, false},
            {u"sameNumberSwitch"_s, true},
            {u"outputDateString"_s, u"3/31/2024"_s},
            {u"outputNumberString"_s, u"1001"_s},
            {u"account"_s, u"Checking"_s},
        };
        const QString continuation = homeFile(u"june.qifk"_s);
        // The archive has to be on disk before the drop, since only its path is handed over.
        ASSERT_TRUE(KeyedArchive::writeFile(continuation, data));
        ASSERT_TRUE(drop(continuation));
        expectLaidOut(window.get(), "continuation");
        click(u"cancelButton"_s);

        // The window keeps its height from one input to the next: the table takes what is left.
        const int before = window->height();
        // The window may have grown for a taller state since the first QIF file, but it must not
        // have shrunk below that height.
        EXPECT_GE(before, qifHeight);
        ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
        EXPECT_EQ(window->height(), before);
        click(u"cancelButton"_s);

        // The sheet is a window of its own, which laidOut leaves out of the main window's check,
        // so it is passed in as the root of a separate one.
        CancelConfirmSheet sheet(window.get());
        sheet.show();
        expectLaidOut(&sheet, "cancel sheet");
        sheet.hide();
    }
};

TEST_F(WindowLayoutTest, everyStateOfTheMainWindowFitsItsContent)
{
    expectEveryStateLaidOut();
}

TEST_F(WindowLayoutTest, everyStateFitsItsContentWithALargerFont)
{
    const QFont normal = QApplication::font();
    QFont larger = normal;
    // Half as large again: a default of 10 points becomes 15.
    larger.setPointSizeF(normal.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    // The window is made anew with the font, as at a start with it.
    controller->setWindow(nullptr);
    // The controller and the formats are told to forget both windows before these are destroyed,
    // so neither is left with a pointer to a deleted window.
    controller->formats().setRenameFormatWindow(nullptr);
    renameFormatWindow.reset();
    window.reset();
    window = std::make_unique<MainWindow>(*controller);
    controller->setWindow(window.get());
    window->displayWithTitle(u"Tallyfox"_s);
    // Sizes are settled only once the window is really on the screen, so the walk through the
    // states waits for that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    expectEveryStateLaidOut();
    // The font belongs to the whole application and would carry over into later tests. A fatal
    // failure inside the helper returns from the helper alone, so this line is still reached then.
    QApplication::setFont(normal);
}

TEST_F(WindowLayoutTest, theInputsTransactionsAreShownInTheTable)
{
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    auto* table = widget<QTableWidget>(u"transactionsTable"_s);
    // This has to stop the test when it fails, because item() gives null for a row that is not
    // there and the lines below dereference it.
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), u"3/1/2024"_s);
    EXPECT_EQ(table->item(0, 1)->text(), u"COFFEE SHOP"_s);
    EXPECT_EQ(table->item(1, 2)->text(), u"1500.00"_s);
    // The table only shows the input, so no click or key may start editing a cell.
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(labelText(u"transactionsSummary"_s), u"2 transactions from 3/1/2024 to 3/4/2024"_s);
    // The table's rows are visible, not squeezed out.
    EXPECT_GE(table->viewport()->height(), table->rowHeight(0) * 2);
}

// The securities editor and the input format editor's windows: the list, a mapping window and
// each tab of the format window, with and without the line that says what is wrong.
TEST_F(WindowLayoutTest, theSecuritiesAndInputFormatEditorsFitTheirContent)
{
    // One security is enough to give the list a row and to make the duplicate name below possible.
    Securities().setList(
        {QVariantMap{{security::name, u"Vanguard Institutional Index"_s}, {security::symbol, u"VIIIX"_s}}});
    SecuritiesEditor securities;
    securities.beginEditing();
    {
        SecuritiesWindow shown(securities, window.get());
        shown.table()->initWithArray(securities.list(), SecuritiesEditor::columns(),
                                     SecuritiesEditor::keys());
        shown.show();
        expectLaidOut(&shown, "securities");
        shown.table()->table().addEntryToTable();
        // The new entry gets the name that the first security already has. The duplicate is what
        // is refused and what brings up the line saying so.
        shown.table()->table().setObjectValue(u"Vanguard Institutional Index"_s, 0, 1);
        shown.table()->reloadData();
        expectLaidOut(&shown, "securities with a refused name");
        // Editing is given up while the window still exists, which leaves no half-entered row
        // behind when the block ends.
        shown.table()->cancel();
    }
    // Comes after the block, so the window that works on this editor is already gone.
    securities.endEditing(0);

    // The format carries one type mapping, so that the mapping window opened further down has a
    // row to lay out.
    Formats().addFormat(
        {{informat::name, u"Broker"_s},
         {informat::formatType, formattype::investment},
         {informat::match, u"Trade Date,Action"_s},
         {informat::fields, fieldkind::csv},
         {informat::typeMappings,
          QVariantList{QVariantMap{{u"formatType"_s, u"Bought"_s}, {u"quickenType"_s, qint64(64 + 1)}}}}});
    EditFormats formats(controller->formats());
    formats.beginEditing();
    {
        InputFormatListWindow list(formats, window.get());
        list.show();
        expectLaidOut(&list, "input formats");
        // A row is selected first because the mappings asked for below are those of a chosen
        // format.
        list.table()->table().selectRow(0);
        list.table()->reloadData();
        expectLaidOut(&list, "input formats with one selected");

        const std::optional<FormatMappingWindow> types = formats.deleteTypes();
        // Checked before the value is used: without a mapping window to describe, the lines below
        // would dereference an empty optional.
        ASSERT_TRUE(types);
        FormatMappingsWindow mappings(true, types->title, &list);
        mappings.table()->initWithArray(formats.mappings(), types->columns, types->keys, types->delegate);
        mappings.show();
        expectLaidOut(&mappings, "type mappings");
        mappings.hide();
        // The mappings are closed before the format itself is opened in its editor, so the two
        // edits do not run at the same time.
        formats.endMappings(0);

        InputFormatEditor editor;
        editor.open(*formats.recordAt(0), {});
        InputFormatWindow format(editor, &list);
        format.show();
        auto* tabs = format.findChild<QTabWidget*>(u"formatTabs"_s);
        ASSERT_NE(tabs, nullptr);
        // A tab widget shows one page at a time, so each page is brought to the front before it is
        // measured. The label made by qPrintable lives until the call ends, which is as long as
        // expectLaidOut needs it.
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            expectLaidOut(&format, qPrintable(u"format window, "_s + tabs->tabText(tab)));
        }
        auto* name = format.findChild<QLineEdit*>(informat::name);
        ASSERT_NE(name, nullptr);
        // The name is emptied with the keyboard, because setText would not send the signal that
        // tells of an edit by the user.
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Delete);
        expectLaidOut(&format, "format window with an error");
        format.hide();
        list.table()->cancel();
    }
    formats.endEditing(0);
}

// Takes a file of transactions through the window one after another, steering each into views not
// yet seen. The order of the presses matters, as every answer decides which view or transaction
// comes next.
TEST_F(WindowLayoutTest, everyStateOfTheInvestmentWindowFitsItsContent)
{
    test::prepareInvestmentStore();
    test::storeHealthEquityFormat();
    setOptions({options::quicken2003, options::textConfirmAllTransactions});
    // The answer is laid ready before the file is processed, so that a request for a place to save
    // finds one.
    panels->answerSave(homeFile(u"out.qif"_s));
    InvestmentWindow* invest = window->investmentWindow();
    const auto in = [invest](const QString& name) { return invest->findChild<QWidget*>(name); };
    const auto press = [&in](const QString& name) {
        QTest::mouseClick(qobject_cast<QPushButton*>(in(name)), Qt::LeftButton);
    };
    // Names the page now in front. Buttons such as investOKButton serve several views, so the test
    // checks the view before it presses on. Otherwise a wrong turn would show up only some steps
    // later.
    const auto view = [&in] {
        return qobject_cast<QStackedWidget*>(in(u"investViews"_s))->currentWidget()->objectName();
    };
    // Works on the edit sheet, which must already be open. Events are processed after the click so
    // that the sheet's closing is done before the next view is read.
    const auto clearInSheet = [invest](const QStringList& names) {
        for (const QString& name : names)
            invest->editSheet()->findChild<QLineEdit*>(name)->clear();
        QTest::mouseClick(invest->editSheet()->findChild<QPushButton*>(u"editOKButton"_s), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    ASSERT_TRUE(drop(test::corpusPath(u"invest/bcimport-investment-transactions.csv"_s)));
    click(u"processTheTransactionsButton"_s);

    ASSERT_EQ(view(), u"typeView"_s);
    expectLaidOut(invest, "type");
    qobject_cast<QCheckBox*>(in(u"assumeSecuritySwitch"_s))->click();
    expectLaidOut(invest, "type with an assumed security");
    // The second click puts the switch back, so the steps that follow run without an assumed
    // security and the security view still comes up.
    qobject_cast<QCheckBox*>(in(u"assumeSecuritySwitch"_s))->click();
    press(u"investAlwaysSkipButton"_s);
    ASSERT_EQ(view(), u"alwaysSkipView"_s);
    expectLaidOut(invest, "always skip");
    // Declining keeps the transaction in play, and its type can be chosen next.
    press(u"dontAlwaysSkipButton"_s);
    qobject_cast<QComboBox*>(in(u"typeMenu"_s))->setCurrentIndex(test::buyPosition);
    press(u"investOKButton"_s);
    ASSERT_EQ(view(), u"securityView"_s);
    expectLaidOut(invest, "security");
    press(u"useSecurityNameShownAboveButton"_s);
    press(u"investOKButton"_s);
    ASSERT_EQ(view(), u"investmentView"_s);
    expectLaidOut(invest, "investment confirmation");
    press(u"editInputButton"_s);
    // The sheet is made on request, so its presence is checked before it is measured and its
    // button is looked up.
    ASSERT_NE(invest->editSheet(), nullptr);
    expectLaidOut(invest->editSheet(), "edit-input sheet");
    // Cancelling leaves the purchase as it was, ready to be confirmed below.
    QTest::mouseClick(invest->editSheet()->findChild<QPushButton*>(u"editCancelButton"_s), Qt::LeftButton);
    QCoreApplication::processEvents();
    press(u"investOKButton"_s);

    // The sale as a cash deposit that no instruction covers: the new-instruction window, and
    // once that is cancelled the banking view.
    ASSERT_EQ(view(), u"typeView"_s);
    qobject_cast<QComboBox*>(in(u"typeMenu"_s))->setCurrentIndex(test::depositPosition);
    press(u"useTypeButton"_s);
    ASSERT_TRUE(window->newInstructionWindow()->isVisible());
    expectLaidOut(window->newInstructionWindow(), "new instruction for a cash transaction");
    QTest::mouseClick(
        window->newInstructionWindow()->findChild<QPushButton*>(u"newInstructionCancelButton"_s),
        Qt::LeftButton);
    ASSERT_EQ(view(), u"bankingView"_s);
    expectLaidOut(invest, "banking confirmation");
    // Confirming moves on to a transaction that goes straight to the investment view, without the
    // type or security being asked for.
    press(u"investOKButton"_s);

    ASSERT_EQ(view(), u"investmentView"_s);
    press(u"editInputButton"_s);
    // Only the amount and the price are emptied and the shares stay, which leads to the view for a
    // missing field. Further down the shares are emptied as well, and that leads to the view for a
    // transaction that cannot be defined.
    clearInSheet({u"editAmount"_s, u"editPrice"_s});
    ASSERT_EQ(view(), u"missingFieldView"_s);
    expectLaidOut(invest, "missing field");
    press(u"investSkipButton"_s);

    ASSERT_EQ(view(), u"typeView"_s);
    press(u"editInputButton"_s);
    clearInSheet({u"editAmount"_s, u"editShares"_s, u"editPrice"_s});
    ASSERT_EQ(view(), u"cannotDefineView"_s);
    expectLaidOut(invest, "cannot define");
    // Skipping what remains ends the input, so the window has nothing more to show and closes.
    press(u"investSkipRemainingButton"_s);
    EXPECT_FALSE(invest->isVisible());
}
