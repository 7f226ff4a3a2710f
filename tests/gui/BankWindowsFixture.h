#pragma once
// The fixture of the tests of the bank converter's dialogue windows: a store, a converter with a
// fixed session and its windows installed, a QIF file read into it, the prompts scripted, and
// helpers that drive the windows as a user does (click, type, choose).
#include "core/bank/BankingCreditCardQIF.h"
#include "core/ports/WalkHost.h"
#include "core/bank/WalkTestSupport.h"
#include "core/base/MacRoman.h"
#include "core/prefs/Options.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Instructions.h"
#include "core/scan/find.h"
#include "gui/bank/BankDialogueWindows.h"
#include "gui/widgets/ZuNSComboBoxPlus.h"
#include "support/QtPrinters.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include "GuiTestHelpers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>

namespace tallyfox::test {

class BankWindowsTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
        setOptions({});
        gPrefs->setObject(settings::defaultDescriptionOutput, settings::descriptionOutput);
        gPrefs->setObject(settings::defaultMemoOutput, settings::memoOutput);
        converter.setFormatters();
        converter.setHost(&session);
        windows = std::make_unique<BankDialogueWindows>(converter);
    }

    void TearDown() override
    {
        windows.reset();
        IsolatedTest::TearDown();
    }

    static void setOptions(const QStringList& names) { gPrefs->setObject(QVariant(names), options::listKey); }
    static void addInstruction(const InstructionRecord& record) { Instructions().setInstruction(record); }

    // Reads a QIF file of tests/data/bank (its type line dropped, as the intake drops it) and
    // starts the walk over it.
    void walk(const QString& file)
    {
        QStringList lines;
        findLines(fromMacRoman(readFile(dataPath(QStringLiteral("bank/") + file))), &lines);
        ASSERT_FALSE(lines.isEmpty());
        ASSERT_EQ(lines.first(), QStringLiteral("!Type:Bank"));
        lines.removeFirst();
        ASSERT_EQ(converter.fromQIFLines(lines, QDate(1900, 1, 1), QDate(2099, 12, 31)), 0);
        output = header;
        converter.processInstructionsAndAppendToString(
            &output, [this](qint64 count, const std::optional<QVariantMap>& data) {
                ++ends;
                written = count;
                continuation = data;
            });
    }

    // The dialogue window the walk shows now; fails when another one (or none) is shown.
    QWidget* shown(const QString& windowName)
    {
        QWidget* window = visibleWindow(windowName);
        EXPECT_NE(window, nullptr) << windowName.toStdString() << " is not shown";
        // The keyboard reaches the window once it is the active one.
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        return window;
    }
    QWidget* confirmation() { return shown(QStringLiteral("confirmInstructionWindow")); }
    QWidget* newInstruction() { return shown(QStringLiteral("newInstructionWindow")); }

    template <typename T> static T* find(QWidget* window, const QString& name)
    {
        T* found = window ? window->findChild<T*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    static QString textOf(QWidget* window, const QString& name)
    {
        if (auto* label = window->findChild<QLabel*>(name))
            return label->text();
        if (auto* box = window->findChild<ZuNSComboBoxPlus*>(name))
            return box->text();
        if (auto* field = window->findChild<QLineEdit*>(name))
            return field->text();
        ADD_FAILURE() << "no text control " << name.toStdString();
        return {};
    }
    static bool isShown(QWidget* window, const QString& name)
    {
        return find<QWidget>(window, name)->isVisible();
    }

    // A control that is to be shown with a text.
    struct Shown {
        const char* outlet;
        QString text;
    };
    // Each of the controls is shown with its text.
    static void expectShown(QWidget* window, std::initializer_list<Shown> controls)
    {
        for (const Shown& s : controls) {
            EXPECT_TRUE(isShown(window, QString::fromLatin1(s.outlet))) << s.outlet;
            EXPECT_EQ(textOf(window, QString::fromLatin1(s.outlet)), s.text) << s.outlet;
        }
    }
    // None of the controls is shown.
    static void expectHidden(QWidget* window, std::initializer_list<const char*> outlets)
    {
        for (const char* hidden : outlets)
            EXPECT_FALSE(isShown(window, QString::fromLatin1(hidden))) << hidden;
    }

    // A click on a button, or near the left edge of a check box, where its box is.
    static void click(QWidget* window, const QString& name)
    {
        auto* button = find<QAbstractButton>(window, name);
        ASSERT_TRUE(button->isVisible()) << name.toStdString();
        const QPoint at =
            qobject_cast<QCheckBox*>(button) ? QPoint(6, button->height() / 2) : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
    }

    // The line edit of a text field or list field.
    static QLineEdit* lineEdit(QWidget* window, const QString& name)
    {
        if (auto* box = window->findChild<ZuNSComboBoxPlus*>(name))
            return box->field();
        return find<QLineEdit>(window, name);
    }

    // Types into a field as the keyboard does, after putting the cursor at the end of its text
    // (or, with `replace`, selecting its text so that the typing replaces it).
    static void type(QWidget* window, const QString& name, const QString& text, bool replace = true)
    {
        QLineEdit* field = lineEdit(window, name);
        ASSERT_TRUE(field->isVisible()) << name.toStdString();
        field->setFocus(Qt::MouseFocusReason);
        if (replace)
            field->selectAll();
        else
            field->end(false);
        for (const QChar ch : text) {
            if (ch.unicode() < 0x80)
                QTest::keyClicks(field, QString(ch));
            else
                QTest::sendKeyEvent(QTest::KeyAction::Click, field, Qt::Key_unknown, QString(ch), {});
        }
    }
    static void key(QWidget* window, const QString& name, Qt::Key k, int times = 1)
    {
        QLineEdit* field = lineEdit(window, name);
        for (int i = 0; i < times; ++i)
            QTest::keyClick(field, k);
    }

    // The titles and enabled states of a menu button's items.
    static QList<std::pair<QString, bool>> menuItems(QWidget* window, const QString& name)
    {
        QList<std::pair<QString, bool>> items;
        if (QMenu* menu = find<QPushButton>(window, name)->menu()) {
            for (const QAction* action : menu->actions())
                items.append({action->text(), action->isEnabled()});
        }
        return items;
    }

    // Opens a menu button's menu with a click and clicks the item with that title.
    static void chooseFromMenu(QWidget* window, const QString& name, const QString& title)
    {
        auto* button = find<QPushButton>(window, name);
        QMenu* menu = button->menu();
        ASSERT_TRUE(menu);
        bool clicked = false;
        // The menu runs while the button is pressed: the item is clicked from the event loop.
        auto* timer = new QTimer(button);
        const QDeadlineTimer deadline(5000);
        QObject::connect(timer, &QTimer::timeout, button, [=, &clicked] {
            if (!menu->isVisible() && !deadline.hasExpired())
                return;
            timer->stop();
            timer->deleteLater();
            if (!menu->isVisible())
                return;
            for (QAction* action : menu->actions()) {
                if (action->text() == title) {
                    // The open menu takes no release that comes as quickly as a double click's.
                    QTest::qWait(QApplication::doubleClickInterval() + 20);
                    const QPoint at = menu->actionGeometry(action).center();
                    QTest::mouseMove(menu, at);
                    QTest::mouseClick(menu, Qt::LeftButton, {}, at);
                    clicked = true;
                    return;
                }
            }
            menu->close();
        });
        timer->start(10);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(clicked) << "no item " << title.toStdString();
    }

    static QString qif(const QString& date, const QString& description, const QString& memo,
                       const QString& amount, const std::optional<QString>& category = std::nullopt)
    {
        QString t = u'D' + date + QStringLiteral("\nP") + description + QStringLiteral("\nM") + memo +
                    QStringLiteral("\nT") + amount + u'\n';
        if (category)
            t += u'L' + *category + u'\n';
        return t + QStringLiteral("^\n");
    }

    ScriptedPrompts user;
    BankingCreditCardQIF converter{user};
    FixedSession session;
    std::unique_ptr<BankDialogueWindows> windows;
    QString header = QStringLiteral("!Type:Bank\n");
    QString output;
    int ends = 0;
    qint64 written = -1;
    std::optional<QVariantMap> continuation;
};

} // namespace tallyfox::test
