/*
 * Exercises the main window on its own, with no statement loaded: its menus, its about box and the
 * way displayWithTitle shows and titles it. The last two tests form a pair: one calls
 * displayWithTitle while another window is active, the other while the window itself is active.
 * Both wait for activation before looking at position or visibility, because the window system
 * activates windows asynchronously.
 */
#include "gui/app/ZuNSWindow.h"

#include "core/base/AppIdentity.h"

#include "GuiTestHelpers.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

TEST(MainWindowTest, theMenusHoldOnlyCommandsThatWork)
{
    ZuNSWindow window;
    auto* file = window.findChild<QMenu*>(u"fileMenu"_s);
    auto* help = window.findChild<QMenu*>(u"helpMenu"_s);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(help, nullptr);
    auto* quit = window.findChild<QAction*>(u"quitMenuItem"_s);
    auto* about = window.findChild<QAction*>(u"aboutMenuItem"_s);
    ASSERT_NE(quit, nullptr);
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(file->actions().contains(quit));
    EXPECT_TRUE(help->actions().contains(about));
    EXPECT_EQ(quit->shortcut(), QKeySequence(QKeySequence::Quit));
    EXPECT_EQ(about->text().remove(u'&'), u"About Tallyfox"_s);
    // Walks whatever the menu bar holds, so a menu added later is covered too. Each entry must
    // carry a submenu, since menu() is null for a plain action.
    for (QAction* menu : window.menuBar()->actions()) {
        for (QAction* item : menu->menu()->actions())
            EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    }
}

TEST(MainWindowTest, aboutNamesTheProgramAndItsVersion)
{
    ZuNSWindow window;
    window.show();
    QString shown;
    // The handler has to be in place before trigger(), because the box is answered while trigger()
    // runs and the text is read right after it returns.
    test::whenShown(u"aboutBox"_s, [&shown](QWidget* box) {
        shown = qobject_cast<QMessageBox*>(box)->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    window.findChild<QAction*>(u"aboutMenuItem"_s)->trigger();
    EXPECT_TRUE(shown.contains(applicationName()));
    EXPECT_TRUE(shown.contains(applicationVersion()));
}

TEST(MainWindowTest, displayWithTitleBringsTheWindowToTheCentreAndHidesTheWindowBefore)
{
    QWidget before;
    before.show();
    before.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&before));

    ZuNSWindow window;
    window.displayWithTitle(u"Tallyfox"_s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.windowTitle(), u"Tallyfox"_s);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(before.isVisible());
    const QPoint centre = window.screen()->availableGeometry().center();
    // Halving odd and even sizes can shift a centre by one pixel each way, so 1 + 1 = 2 is still
    // centred.
    EXPECT_LE((window.frameGeometry().center() - centre).manhattanLength(), 2);
}

TEST(MainWindowTest, displayWithTitleOnTheActiveWindowChangesOnlyItsTitle)
{
    ZuNSWindow window;
    window.displayWithTitle();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.windowTitle(), applicationName());
    // Moved off the centre first, so that a second centring would show as a changed position.
    window.move(window.pos() + QPoint(-40, -30));
    const QPoint moved = window.pos();

    window.displayWithTitle(u"june.qif"_s);
    EXPECT_EQ(window.windowTitle(), u"june.qif"_s);
    EXPECT_EQ(window.pos(), moved);
    EXPECT_TRUE(window.isActiveWindow());
}
