// The list field: completion from the stores keystroke by keystroke, the list it drops down,
// choosing from it, and the match field's formatter.
#include "gui/widgets/ZuFilteredLineEdit.h"
#include "gui/widgets/ZuNSComboBoxPlus.h"

#include "core/prefs/ZuPrefs.h"
#include "core/rules/Accounts.h"
#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"
#include "core/rules/ZuDescriptionMatchFormatter.h"
#include "support/TestEnvironment.h"

#include "GuiTestHelpers.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// Types text as the keyboard sends it, non-ASCII characters included.
void typeKeys(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClicks(widget, QString(ch));
        else
            QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, QString(ch), {});
    }
}

QString selected(const ZuNSComboBoxPlus& box)
{
    return box.field()->selectedText();
}

} // namespace

class ComboBoxPlusTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
        window.setObjectName(u"comboWindow"_s);
        auto* layout = new QVBoxLayout(&window);
        box = new ZuNSComboBoxPlus(&window);
        box->setObjectName(u"categoryText"_s);
        other = new QPushButton(u"Other"_s, &window);
        layout->addWidget(box);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Starts typing afresh in the field: it takes the focus, its text is emptied.
    void enter(const QString& text = {})
    {
        other->setFocus();
        box->setText(text);
        box->field()->setFocus(Qt::TabFocusReason);
        box->field()->end(false);
    }

    QDialog window;
    ZuNSComboBoxPlus* box = nullptr;
    QPushButton* other = nullptr;
};

TEST_F(ComboBoxPlusTest, typingCompletesFromTheCategoryListAndFallsBackToWhatWasTyped)
{
    Categories categories;
    categories.setCategoriesArray({u"Auto"_s, u"Auto:Fuel"_s, u"Auto:Service"_s, u"Groceries"_s, u"Groom"_s});
    box->setStore(&categories);

    struct Case {
        const char* typed;
        QString shown;
        QString selection;
    };
    const Case cases[] = {
        {"Gro", u"Groom"_s, u"om"_s},               // the shortest completion wins
        {"Groc", u"Groceries"_s, u"eries"_s},       // typing on over the completed tail
        {"Gx", u"Gx"_s, u""_s},                     // nothing in the list: exactly what was typed
        {"Auto:", u"Auto:Fuel"_s, u"Fuel"_s},       // a colon asks for the first subcategory
        {"auto:s", u"Auto:Service"_s, u"ervice"_s}, // without regard to case
        {"Groceries x", u"Groceries x"_s, u""_s},   // past every entry
    };
    for (const Case& c : cases) {
        enter();
        typeKeys(box->field(), QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), c.shown) << c.typed;
        EXPECT_EQ(selected(*box), c.selection) << c.typed;
    }
}

TEST_F(ComboBoxPlusTest, deletingTheCompletedTailKeepsWhatWasTyped)
{
    Categories categories;
    categories.setCategoriesArray({u"Groceries"_s, u"Groom"_s});
    box->setStore(&categories);
    QSignalSpy edits(box, &ZuNSComboBoxPlus::textEditedByUser);
    enter();
    typeKeys(box->field(), u"Gro"_s);
    ASSERT_EQ(box->text(), u"Groom"_s);
    QTest::keyClick(box->field(), Qt::Key_Backspace);
    EXPECT_EQ(box->text(), u"Gro"_s);
    EXPECT_EQ(selected(*box), u""_s);
    // Every keystroke that changed the text was told, with the text that stands.
    ASSERT_FALSE(edits.isEmpty());
    EXPECT_EQ(edits.last().at(0).toString(), u"Gro"_s);
}

TEST_F(ComboBoxPlusTest, aNewTypingSequenceForgetsWhatWasTypedBefore)
{
    Descriptions descriptions;
    descriptions.setDescriptionsArray({u"Coffee House"_s, u"Corner Shop"_s});
    box->setStore(&descriptions);
    enter();
    typeKeys(box->field(), u"Cx"_s);
    EXPECT_EQ(box->text(), u"Cx"_s);
    // Back in the field later, with the cursor at the end of another text: typing goes on from
    // what the field shows, not from the text typed the last time.
    enter(u"Zz"_s);
    typeKeys(box->field(), u"q"_s);
    EXPECT_EQ(box->text(), u"Zzq"_s);
    enter(u"Co"_s);
    typeKeys(box->field(), u"r"_s);
    EXPECT_EQ(box->text(), u"Corner Shop"_s);
    EXPECT_EQ(selected(*box), u"ner Shop"_s);
}

TEST_F(ComboBoxPlusTest, nonAsciiTextIsTypedAndCompleted)
{
    Descriptions descriptions;
    descriptions.setDescriptionsArray({u"Café Crème"_s, u"Cafeteria"_s});
    box->setStore(&descriptions);
    enter();
    typeKeys(box->field(), u"Café"_s);
    EXPECT_EQ(box->text(), u"Café Crème"_s);
    EXPECT_EQ(selected(*box), u" Crème"_s);
    enter();
    typeKeys(box->field(), u"Zoë's"_s);
    EXPECT_EQ(box->text(), u"Zoë's"_s);
}

TEST_F(ComboBoxPlusTest, accountFieldsTakeOnlyListedNamesUnlessAnyNameIsAllowed)
{
    Accounts accounts;
    accounts.setAccountsArray({QVariantMap{{u"Name"_s, u"Checking"_s}, {u"Type"_s, u"Bank"_s}},
                               QVariantMap{{u"Name"_s, u"Visa"_s}, {u"Type"_s, u"CCard"_s}}});
    ASSERT_FALSE(accounts.comboBoxIncludeOnly(3, QString()));
    box->setStore(&accounts);
    enter();
    typeKeys(box->field(), u"v"_s);
    EXPECT_EQ(box->text(), u"Visa"_s);
    EXPECT_EQ(selected(*box), u"isa"_s);
    enter();
    typeKeys(box->field(), u"x"_s);
    EXPECT_EQ(box->text(), u""_s) << "a name no account begins with is refused";

    accounts.allowAnyName(true);
    enter();
    typeKeys(box->field(), u"x"_s);
    EXPECT_EQ(box->text(), u"x"_s);
}

TEST_F(ComboBoxPlusTest, theListShowsWhatTheStoreHoldsWhenItDropsDown)
{
    Categories categories;
    categories.setCategoriesArray({u"Food"_s});
    box->setStore(&categories);
    box->setText(u"Fo"_s);
    box->setNumberOfVisibleItems(10, false);
    EXPECT_EQ(box->maxVisibleItems(), 1);
    // A category added since the field was made is offered; the text stays as it was.
    categories.addCategory(u"Fuel"_s, nullptr);
    box->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box->view()->window()));
    EXPECT_EQ(box->view()->model()->rowCount(), 2);
    EXPECT_EQ(box->maxVisibleItems(), 2);
    EXPECT_EQ(box->text(), u"Fo"_s);
    // The item the text completes to is the current one.
    EXPECT_EQ(box->view()->currentIndex().row(), 0);
    box->hidePopup();
    EXPECT_EQ(box->text(), u"Fo"_s);
}

TEST_F(ComboBoxPlusTest, choosingAnItemPutsItInTheFieldSelected)
{
    Categories categories;
    categories.setCategoriesArray({u"Dining"_s, u"Food"_s, u"Shop"_s});
    box->setStore(&categories);
    QSignalSpy chosen(box, &ZuNSComboBoxPlus::itemChosen);
    enter(u"Fo"_s);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 8, box->height() / 2));
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QPoint shop = list->visualRect(list->model()->index(2, 0)).center();
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    QTest::mouseMove(list->viewport(), shop);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, shop);
    EXPECT_EQ(box->text(), u"Shop"_s);
    EXPECT_EQ(selected(*box), u"Shop"_s);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), u"Shop"_s);

    // The arrow keys go on through the list from the item the text names.
    box->field()->setFocus();
    QTest::keyClick(box->field(), Qt::Key_Up);
    EXPECT_EQ(box->text(), u"Food"_s);
    EXPECT_EQ(chosen.size(), 2);

    // Leaving the field with a listed text is no choice.
    other->setFocus();
    EXPECT_EQ(chosen.size(), 2);
    EXPECT_EQ(box->text(), u"Food"_s);
}

TEST_F(ComboBoxPlusTest, visibleItemsFollowTheListAndTheOnlyItemCanBeSelected)
{
    Categories categories;
    categories.setCategoriesArray({u"Rent"_s});
    box->setStore(&categories);
    box->setText(QString());
    box->setNumberOfVisibleItems(10, true);
    EXPECT_EQ(box->text(), u"Rent"_s);
    EXPECT_EQ(selected(*box), u"Rent"_s);
    EXPECT_EQ(box->maxVisibleItems(), 1);

    categories.setCategoriesArray(
        {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s, u"G"_s, u"H"_s, u"I"_s, u"J"_s, u"K"_s, u"L"_s});
    box->setText(u"typed"_s);
    box->setNumberOfVisibleItems(10, true);
    EXPECT_EQ(box->maxVisibleItems(), 10);
    EXPECT_EQ(box->text(), u"typed"_s);
}

TEST_F(ComboBoxPlusTest, theProgramsTextIsNotFilteredAndSendsNoEdit)
{
    Accounts accounts; // no accounts: typing is refused, setting is not
    box->setStore(&accounts);
    QSignalSpy edits(box, &ZuNSComboBoxPlus::textEditedByUser);
    box->setText(u"Savings"_s);
    EXPECT_EQ(box->text(), u"Savings"_s);
    box->reloadData();
    EXPECT_EQ(box->text(), u"Savings"_s);
    EXPECT_TRUE(edits.isEmpty());
}

TEST_F(ComboBoxPlusTest, returnAndEscapeInTheFieldAnswerTheWindowsButtons)
{
    Categories categories;
    box->setStore(&categories);
    auto* ok = new QPushButton(u"OK"_s, &window);
    window.layout()->addWidget(ok);
    ok->setDefault(true);
    ok->show();
    QSignalSpy clicked(ok, &QPushButton::clicked);
    enter();
    typeKeys(box->field(), u"New"_s);
    QTest::keyClick(box->field(), Qt::Key_Return);
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_EQ(box->text(), u"New"_s);

    QSignalSpy rejected(&window, &QDialog::rejected);
    QTest::keyClick(box->field(), Qt::Key_Escape);
    EXPECT_EQ(rejected.size(), 1);
}

// The match field in prefix mode: the description can be shortened from its end, not changed.
TEST_F(ComboBoxPlusTest, theMatchFieldCanOnlyBeShortenedInPrefixMode)
{
    ZuDescriptionMatchFormatter formatter;
    formatter.shortenOnly(u"ACME STORE 12"_s);
    auto* field = new ZuFilteredLineEdit(&window);
    window.layout()->addWidget(field);
    field->show();
    field->setPartialStringFilter([&formatter](const QString& proposed, TextRange proposedSelection,
                                               const QString& original, TextRange originalSelection) {
        return formatter.isPartialStringValid(proposed, proposedSelection, original, originalSelection);
    });
    field->setText(u"ACME STORE 12"_s);
    field->setFocus();
    field->end(false);
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), u"ACME"_s);
    typeKeys(field, u"X"_s);
    EXPECT_EQ(field->text(), u"ACME"_s) << "lengthening is refused";
    EXPECT_EQ(field->cursorPosition(), 4);
    field->setCursorPosition(2);
    typeKeys(field, u"Z"_s);
    EXPECT_EQ(field->text(), u"ACME"_s) << "changing the middle is refused";
    EXPECT_EQ(field->cursorPosition(), 2);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), u"ACME"_s) << "emptying is refused";
    // The same letters in another case stand (the match ignores case).
    field->selectAll();
    typeKeys(field, u"a"_s);
    EXPECT_EQ(field->text(), u"a"_s);
}
