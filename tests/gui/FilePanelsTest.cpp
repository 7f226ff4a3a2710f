/*
 * Drives the real open and save panels of QtFilePanels and checks what they show and what they
 * answer. Each test arms whenShown before it calls openFile or saveFile, because those calls
 * return only once the panel has closed; the callback runs from a timer while the panel waits,
 * reads or edits its widgets, then accepts or rejects it. What the callback saw goes into locals
 * captured by reference, which are checked after the call has returned. Paths lie in the test's
 * own home folder, so a panel can be given files that exist.
 */
#include "gui/app/QtFilePanels.h"

#include "core/prefs/ZuPrefs.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include "GuiTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeDatabase>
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
        // If the label or the name field is not found, the captured strings stay empty and the
        // comparisons after the call fail, so no null pointer is used here.
        if (auto* label = panel->findChild<QLabel*>(u"continuationView"_s))
            explanation = label->text();
        if (auto* name = panel->findChild<QLineEdit*>(u"fileNameEdit"_s)) {
            proposed = name->text();
            // A name without the extension gets it.
            name->setText(u"later"_s);
        }
        // QFileDialog makes accept() protected, while QDialog has it public and virtual; through
        // the base pointer the call still reaches the file dialog's own version.
        static_cast<QDialog*>(panel)->accept();
    });
    const std::optional<QString> chosen = panels.saveFile(request);
    EXPECT_EQ(explanation, QtFilePanels::accessoryText(PanelAccessory::ContinuationView));
    EXPECT_EQ(proposed, u"june.qifk"_s);
    ASSERT_TRUE(chosen.has_value());
    // The typed "later" comes back as "later.qifk", placed in the directory of the request.
    EXPECT_EQ(*chosen, QDir(homePath()).filePath(u"later.qifk"_s));
}

TEST_F(FilePanelsTest, theAppendPanelOpensAnExistingFileWithItsPrompt)
{
    // The file is created empty, since only its presence matters to the panel.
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
    // An empty optional compares unequal to a string, so a panel that answered nothing fails here
    // without being dereferenced.
    EXPECT_EQ(chosen, homeFile(u"last.csv"_s));
}

TEST_F(FilePanelsTest, aCancelledPanelAnswersNothing)
{
    QtFilePanels panels;
    test::whenShown(u"openPanel"_s, [](QWidget* panel) { qobject_cast<QFileDialog*>(panel)->reject(); });
    EXPECT_EQ(panels.openFile({}), std::nullopt);
}

// A file the request refuses (the input of the run) is named in the panel, which stays open: the
// panel never gets as far as offering to replace it.
TEST_F(FilePanelsTest, aRefusedFileIsNamedAndThePanelStaysBeforeAnyReplaceQuestion)
{
    const QString input = homeFile(u"june.qif"_s);
    QFile existing(input);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QtFilePanels panels;
    SavePanelRequest request;
    request.directory = homePath();
    request.allowedExtensions = {u"qif"_s};
    // An empty string means that the path is accepted; other text is the reason that the panel
    // shows.
    request.refusal = [input](const QString& path) {
        return path == input ? u"It is the file being converted"_s : QString();
    };
    QString refusal;
    bool stayed = false;
    test::whenShown(u"savePanel"_s, [&](QWidget* panel) {
        auto* dialog = qobject_cast<QFileDialog*>(panel);
        auto* name = panel->findChild<QLineEdit*>(u"fileNameEdit"_s);
        // This second watcher is armed inside the first, before the accept() below that brings up
        // the refusal box.
        test::whenShown(u"panelRefusal"_s, [&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            // The reason is given without a full stop, and the expected sentence ends with one, so
            // the panel adds it.
            refusal = message->text() + u' ' + message->informativeText();
            message->button(QMessageBox::Ok)->click();
        });
        name->setText(u"june"_s);
        static_cast<QDialog*>(dialog)->accept();
        // Read between the two accepts: the second one closes the panel, and the answer would then
        // be false.
        stayed = dialog->isVisible();
        dialog->selectFile(u"june-converted"_s);
        static_cast<QDialog*>(dialog)->accept();
    });
    const std::optional<QString> chosen = panels.saveFile(request);
    EXPECT_EQ(refusal, u"\u201cjune.qif\u201d cannot be used here. It is the file being converted."_s);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(chosen, homeFile(u"june-converted.qif"_s));
}

// The panels tell the kinds of the files they list from their names: no file is read to tell it
// (Qt's own provider reads a file's first bytes, which a file of the kernel's may never give), and
// files of the kernel's file systems are plain files.
TEST_F(FilePanelsTest, thePanelsTellFileKindsByNameAndReadNoFile)
{
    const QString unnamed = homeFile(u"statement"_s);
    QFile file(unnamed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content starts with the PDF signature but the name has no extension, so a provider that
    // looked inside the file would call it a PDF.
    file.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n");
    file.close();
    const NameOnlyIconProvider provider;
    const QString pdf = QMimeDatabase().mimeTypeForName(u"application/pdf"_s).comment();
    EXPECT_NE(provider.type(QFileInfo(unnamed)), pdf);
    // No june.pdf was created: the kind comes from the name alone.
    EXPECT_EQ(provider.type(QFileInfo(homeFile(u"june.pdf"_s))), pdf);
    // The check is skipped on systems without /proc.
    if (QFileInfo::exists(u"/proc/self/status"_s))
        EXPECT_EQ(provider.type(QFileInfo(u"/proc/self/status"_s)), u"File"_s);

    QtFilePanels panels;
    bool byName = false;
    test::whenShown(u"openPanel"_s, [&](QWidget* panel) {
        auto* dialog = qobject_cast<QFileDialog*>(panel);
        // Icon providers are not QObjects, so qobject_cast cannot be used here.
        byName = dynamic_cast<const NameOnlyIconProvider*>(dialog->iconProvider()) != nullptr;
        dialog->reject();
    });
    panels.openFile({});
    EXPECT_TRUE(byName);
}
