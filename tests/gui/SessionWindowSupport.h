/*
 * Gives window tests a real MainWindow joined to a Controller, with scripted questions and file
 * panels, and helpers that act on widgets found by object name. A test fills the store, drops a
 * file through synthetic drag events, clicks and types, then reads labels, fields or files back.
 * The fixture's objects refer to one another, so SetUp builds them in order of dependence and
 * TearDown takes them apart in reverse. The helpers need the window and so work only between the
 * two.
 */
#pragma once

#include "core/app/Controller.h"
#include "core/rules/AccountType.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/Options.h"
#include "gui/app/MainWindow.h"
#include "gui/informat/QtRenameFormatWindow.h"
#include "gui/widgets/ZuNSComboBoxPlus.h"
#include "support/SessionTestSupport.h"

#include "GuiTestHelpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include "support/ForwardingPrompts.h"

#include <QTest>
#include <QUrl>

#include <memory>

namespace tallyfox::test {

// The real main window over a session, in a temporary home with a category list and the QIF
// output format, on Friday 15 March 2024. Questions and file panels are scripted; the window is
// driven by its widgets' object names.
class SessionWindowTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The lists are stored before the controller and window are built, so they are in place
        // when those start.
        gPrefs->setObject(QVariantList{QStringLiteral("Food")}, listKey::categories);
        gPrefs->setObject(QVariantList{QStringLiteral("converted2.2")}, options::listKey);
        OutputFormats().awakeFromNib();
        asking = std::make_unique<ForwardingPrompts>(*user);
        controller = std::make_unique<Controller>(nullptr, *asking, *panels);
        window = std::make_unique<MainWindow>(*controller);
        // Controller and window need each other: the window takes the controller when it is built,
        // and the controller is given the window afterwards.
        controller->setWindow(window.get());
        renameFormatWindow = std::make_unique<QtRenameFormatWindow>(window.get());
        controller->formats().setRenameFormatWindow(renameFormatWindow.get());
        window->displayWithTitle(QStringLiteral("Tallyfox"));
        controller->applicationDidFinishLaunching();
        // Input should go to a window that is on screen. A fatal failure in SetUp makes gtest skip
        // the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The controller outlives the rename window here, so its pointer is cleared first. The
        // base class comes last, because the prompts and panels it supplies are used by the
        // objects above.
        controller->formats().setRenameFormatWindow(nullptr);
        renameFormatWindow.reset();
        window.reset();
        controller.reset();
        asking.reset();
        SessionTest::TearDown();
    }

    // ---- The store ----

    void setOptions(const QStringList& names)
    {
        // Replaces the whole list, so a second call drops the options of the first; the entry that
        // SetUp stored is put back each time.
        QVariantList list{QStringLiteral("converted2.2")};
        for (const QString& name : names)
            list.append(name);
        gPrefs->setObject(list, options::listKey);
    }
    // A format with two columns, Date and Amount, separated by tabs when comma is false.
    void addOutputFormat(const QString& name, bool comma)
    {
        OutputFormats().addFormat(
            {{outformat::name, name},
             {outformat::type, QStringLiteral("Bank")},
             {outformat::separator, comma ? outformat::comma : outformat::tab},
             {outformat::amount, outformat::oneAmount},
             {outformat::order, QVariantList{QStringLiteral("Date"), QStringLiteral("Amount")}},
             {outformat::present, QVariantList{true, true}}});
    }

    // ---- Input ----

    // Drops the file on the window, as the user does; answers whether the window took it.
    bool drop(const QString& path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // As in a real drag, the drop is sent only if the window accepted the enter event.
        // sendEvent delivers before it returns, so the data may live on the stack.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &dropped);
        return dropped.isAccepted();
    }
    bool dropFile(const QString& name, const QString& content) { return drop(writeFile(name, content)); }

    // ---- The window ----

    template <typename T> T* widget(const QString& name) const
    {
        auto* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    bool isShown(const QString& name) const
    {
        // Asks whether the widget would show if the window did, so the answer does not depend on
        // the window itself being visible.
        const QWidget* found = widget<QWidget>(name);
        return found && found->isVisibleTo(window.get());
    }
    QString labelText(const QString& name) const { return widget<QLabel>(name)->text(); }
    QAction* action(const QString& name) const { return widget<QAction>(name); }
    bool processEnabled() const
    {
        return widget<QPushButton>(QStringLiteral("processTheTransactionsButton"))->isEnabled();
    }
    void click(const QString& name)
    {
        auto* button = widget<QAbstractButton>(name);
        // Aims near the left edge, where check boxes and radio buttons have their indicator; the
        // centre of a wide one may not react.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    // Types into a field at its end, key by key.
    void type(const QString& name, const QString& text)
    {
        // For a combo box the keys go to its line edit, which exists only if the combo box is
        // editable.
        QWidget* field = widget<QWidget>(name);
        if (auto* combo = qobject_cast<QComboBox*>(field))
            field = combo->lineEdit();
        field->setFocus();
        // Moves to the end without selecting, so the text is added to what the field holds.
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->end(false);
        QTest::keyClicks(field, text);
    }
    void clear(const QString& name)
    {
        QWidget* field = widget<QWidget>(name);
        if (auto* combo = qobject_cast<QComboBox*>(field))
            field = combo->lineEdit();
        auto* edit = qobject_cast<QLineEdit*>(field);
        edit->setFocus();
        edit->selectAll();
        // Deletes by key, as a user would, because QLineEdit emits textEdited for typed changes
        // but not for setText().
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    QString fieldText(const QString& name) const
    {
        QWidget* field = widget<QWidget>(name);
        if (auto* combo = qobject_cast<QComboBox*>(field))
            return combo->lineEdit()->text();
        return qobject_cast<QLineEdit*>(field)->text();
    }

    // What the session asks: the script, unless a test points it at real windows for a while.
    std::unique_ptr<ForwardingPrompts> asking;
    // Each member is declared after those it refers to, so destruction in reverse order would suit
    // them too.
    std::unique_ptr<Controller> controller;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QtRenameFormatWindow> renameFormatWindow;
};

} // namespace tallyfox::test
