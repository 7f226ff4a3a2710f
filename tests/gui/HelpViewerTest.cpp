// Help from the application's windows, shown by the real help viewer.

#include "SessionWindowSupport.h"

#include "gui/app/HelpBridge.h"
#include "gui/bank/ConfirmationWindow.h"
#include "gui/bank/NewInstructionWindow.h"
#include "gui/prefs/PreferencesWindow.h"
#include "gui/widgets/HelpButton.h"
#include "help/ViewerTestSupport.h"
#include "pagelamp/HelpBook.h"

#include <QToolButton>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Joins two fixtures: one supplies the session window, the other the surroundings in which the
// help viewer runs.
class HelpViewerTest : public test::SessionWindowTest, protected test::ViewerEnvironment {
protected:
    void SetUp() override
    {
        test::SessionWindowTest::SetUp();
        startViewerEnvironment();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp, so the viewer's surroundings end while the
        // session window's fixture is still in place.
        endViewerEnvironment();
        test::SessionWindowTest::TearDown();
    }
};

QStringList helpAnchorsIn(const QWidget* window)
{
    QStringList anchors;
    for (const QToolButton* button : window->findChildren<QToolButton*>()) {
        const QVariant anchor = button->property(helpAnchorProperty);
        // A tool button without the property gives an invalid QVariant; that is how buttons that
        // are not for help are left out.
        if (anchor.isValid())
            anchors.append(anchor.toString());
    }
    return anchors;
}

} // namespace

TEST_F(HelpViewerTest, theInputsHelpButtonAfterAnOFXIntakeShowsTheQFXPlace)
{
    ASSERT_TRUE(dropFile(u"stmt.ofx"_s, u"OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n<BANKMSGSRSV1>\n</OFX>\n"_s));
    click(u"helpButtonInput"_s);
    const qint64 viewer = viewerShowing(u"main-window.html"_s, u"QFX"_s);
    ASSERT_NE(viewer, 0);

    // The menu's help moves the same viewer to the book's first page; quitting closes it.
    action(u"helpMenuItem"_s)->trigger();
    // The same number as before shows that the page changed in the running viewer and that no
    // second one was started.
    EXPECT_EQ(viewerShowing(u"index.html"_s), viewer);
    closeHelp();
    // The viewer does not have to be gone as soon as closeHelp returns, so the test waits for it.
    EXPECT_TRUE(test::waitUntil([&] { return !isRunning(viewer); }));
}

TEST_F(HelpViewerTest, aDialoguesHelpButtonMovesTheSameViewerToItsPage)
{
    action(u"helpMenuItem"_s)->trigger();
    const qint64 viewer = viewerShowing(u"index.html"_s);
    ASSERT_NE(viewer, 0);
    // The window is built directly and never shown; its help button takes the click all the same.
    PreferencesWindow preferences(window->preferences());
    auto* button = preferences.findChild<QToolButton*>(u"preferencesHelpButton"_s);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(viewerShowing(u"preferences.html"_s, u"Preferences"_s), viewer);
}

TEST_F(HelpViewerTest, everyHelpButtonsPlaceIsInTheBook)
{
    QStringList anchors = helpAnchorsIn(window.get());
    anchors += helpAnchorsIn(window->confirmationWindow());
    anchors += helpAnchorsIn(window->newInstructionWindow());
    PreferencesWindow preferences(window->preferences());
    anchors += helpAnchorsIn(&preferences);
    // The input's button opens the place of the input's kind.
    ASSERT_TRUE(anchors.removeAll(u"controlHelpAnchor"_s) == 1);
    // One entry is removed above and three are added, so the list ends two longer than what the
    // windows gave.
    anchors += {u"QIF"_s, u"QFX"_s, u"Text"_s};
    // Guards against an empty search, with which the loop below would pass without checking
    // anything: at least nine anchors must have come from the windows.
    EXPECT_GE(anchors.size(), 11);

    const pagelamp::HelpBook book(bookFolder());
    for (const QString& anchor : std::as_const(anchors))
        EXPECT_FALSE(book.pageWithAnchor(anchor).isEmpty()) << anchor.toStdString() << " is not in the book";
}
