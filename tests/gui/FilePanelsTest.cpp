#include "gui/app/QtFilePanels.h"

#include "core/prefs/ZuPrefs.h"
#include "support/TestEnvironment.h"

#include "GuiTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tallyfox;
using namespace Qt::StringLiterals;

using FilePanelsTest = test::IsolatedTest;

TEST_F(FilePanelsTest, theContinuationPanelExplainsItselfAndProposesItsName)
{
    QtFilePanels panels;
    SavePanelRequest request;
    request.directory = homePath();
    request.proposedName = u"june.qifk"_s;
    request.allowedExtensions = {u"qifk"_s};
    request.accessory = PanelAccessory::ContinuationView;
    QString explanation;
    QString proposed;
    test::whenShown(u"savePanel"_s, [&](QWidget* panel) {
        if (auto* label = panel->findChild<QLabel*>(u"continuationView"_s))
            explanation = label->text();
        if (auto* name = panel->findChild<QLineEdit*>(u"fileNameEdit"_s)) {
            proposed = name->text();
            // A name without the extension gets it.
            name->setText(u"later"_s);
        }
        static_cast<QDialog*>(panel)->accept();
    });
    const std::optional<QString> chosen = panels.saveFile(request);
    EXPECT_EQ(explanation, QtFilePanels::accessoryText(PanelAccessory::ContinuationView));
    EXPECT_EQ(proposed, u"june.qifk"_s);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, QDir(homePath()).filePath(u"later.qifk"_s));
}

TEST_F(FilePanelsTest, theAppendPanelOpensAnExistingFileWithItsPrompt)
{
    QFile existing(homeFile(u"last.csv"_s));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QtFilePanels panels;
    OpenPanelRequest request;
    request.prompt = u"Append To"_s;
    request.directory = homePath();
    request.allowedExtensions = {u"csv"_s};
    request.accessory = PanelAccessory::AppendView;
    bool explained = false;
    QString accept;
    test::whenShown(u"openPanel"_s, [&](QWidget* panel) {
        auto* dialog = qobject_cast<QFileDialog*>(panel);
        explained = panel->findChild<QLabel*>(u"appendView"_s) != nullptr;
        accept = dialog->labelText(QFileDialog::Accept);
        dialog->selectFile(homeFile(u"last.csv"_s));
        static_cast<QDialog*>(dialog)->accept();
    });
    const std::optional<QString> chosen = panels.openFile(request);
    EXPECT_TRUE(explained);
    EXPECT_EQ(accept, u"Append To"_s);
    EXPECT_EQ(chosen, homeFile(u"last.csv"_s));
}

TEST_F(FilePanelsTest, aCancelledPanelAnswersNothing)
{
    QtFilePanels panels;
    test::whenShown(u"openPanel"_s, [](QWidget* panel) { qobject_cast<QFileDialog*>(panel)->reject(); });
    EXPECT_EQ(panels.openFile({}), std::nullopt);
}
