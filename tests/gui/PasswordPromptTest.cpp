/*
 * Drives the password prompt with simulated key presses and mouse clicks, and checks both what it
 * shows and what it answers. One prompt object is asked four times in a row. A handler is
 * registered before a question, acts on the window once it is up, and its input decides the value
 * that askPassword returns. look() copies the window's state out, so that it can be compared after
 * the question has been answered.
 */
#include "gui/app/QtPasswordPrompt.h"

#include "GuiTestHelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// What the password window showed when it came up.
struct Shown {
    QString message;
    QString informativeText;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QString fieldText;
    bool fieldHasFocus = false;
    bool sensitive = false;
};

// A widget that is not found leaves its members at their defaults, so the comparisons in the test
// report it instead of this helper dereferencing null.
Shown look(QWidget* window)
{
    Shown shown;
    if (auto* label = window->findChild<QLabel*>(u"passwordMessage"_s))
        shown.message = label->text();
    if (auto* label = window->findChild<QLabel*>(u"passwordInformativeText"_s))
        shown.informativeText = label->text();
    if (auto* field = window->findChild<QLineEdit*>(u"password"_s)) {
        shown.echo = field->echoMode();
        shown.fieldText = field->text();
        shown.fieldHasFocus = window->focusWidget() == field; // typing goes there
        shown.sensitive = field->inputMethodHints().testFlag(Qt::ImhSensitiveData);
    }
    return shown;
}

} // namespace

TEST(PasswordPromptTest, theFieldHidesWhatIsTypedAndTheAnswerIsWhatWasTypedOnlyWhenGiven)
{
    QtPasswordPrompt prompt;

    // Typed and confirmed with Return: the typed text, never shown as typed.
    Shown first;
    test::whenShown(u"passwordPrompt"_s, [&](QWidget* window) {
        first = look(window);
        QTest::keyClicks(window->findChild<QLineEdit*>(u"password"_s), u"s3cret pass"_s);
        QTest::keyClick(window->findChild<QLineEdit*>(u"password"_s), Qt::Key_Return);
    });
    EXPECT_EQ(prompt.askPassword(u"march.pdf is protected by a password."_s, u"Enter it.\rOnce."_s),
              std::optional<QString>(u"s3cret pass"_s));
    EXPECT_EQ(first.message, u"march.pdf is protected by a password."_s);
    // The carriage return passed in has to come out as a line feed in the label.
    EXPECT_EQ(first.informativeText, u"Enter it.\nOnce."_s);
    EXPECT_EQ(first.echo, QLineEdit::Password);
    EXPECT_TRUE(first.sensitive);
    EXPECT_TRUE(first.fieldHasFocus);

    // Asked again, the field is empty; Escape and Cancel give no password, whatever was typed.
    Shown second;
    test::whenShown(u"passwordPrompt"_s, [&](QWidget* window) {
        second = look(window);
        QTest::keyClicks(window->findChild<QLineEdit*>(u"password"_s), u"half"_s);
        QTest::keyClick(window, Qt::Key_Escape);
    });
    EXPECT_EQ(prompt.askPassword(u"m"_s, u"i"_s), std::nullopt);
    // A null QString compares equal to an empty one, so this holds for either.
    EXPECT_EQ(second.fieldText, QString());

    test::whenShown(u"passwordPrompt"_s, [&](QWidget* window) {
        QTest::keyClicks(window->findChild<QLineEdit*>(u"password"_s), u"other"_s);
        QTest::mouseClick(window->findChild<QPushButton*>(u"passwordCancel"_s), Qt::LeftButton);
    });
    EXPECT_EQ(prompt.askPassword(u"m"_s, u"i"_s), std::nullopt);

    // OK with an empty field is an empty password, which the reader tries as one.
    test::whenShown(u"passwordPrompt"_s, [&](QWidget* window) {
        QTest::mouseClick(window->findChild<QPushButton*>(u"passwordOK"_s), Qt::LeftButton);
    });
    // An optional that holds an empty string differs from nullopt, which keeps OK apart from
    // Cancel here.
    EXPECT_EQ(prompt.askPassword(u"m"_s, u"i"_s), std::optional<QString>(QString()));
}
