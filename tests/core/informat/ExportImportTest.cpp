#include "core/informat/Formats.h"

#include "ScriptedRenameFormatWindow.h"
#include "core/prefs/KeyedArchive.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/app/StatusAlert.h"
#include "core/ports/Ports.h"
#include "support/ScriptedFilePanels.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "Printers.h"

#include <QDir>
#include <QFile>

using namespace tallyfox;
using namespace Qt::StringLiterals;
using Button = test::ScriptedRenameFormatWindow::Button;

class ExportImportTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
        // The panels are expected to open in this directory: the export and import tests compare
        // the requested directory with homePath().
        gPrefs->setObject(homePath(), settings::lastRootDirectory);
        formats.setRenameFormatWindow(&renameWindow);
        checking = {{informat::name, u"Checking"_s},
                    {informat::formatType, formattype::bank},
                    {informat::match, u"\"Date\",\"Status\""_s},
                    {informat::fields, fieldkind::csv},
                    {informat::dateDelimiter, u"/"_s},
                    {informat::dateStart, u"\""_s},
                    {informat::dateEnd, u"\""_s},
                    {informat::description, qint64(4)},
                    {informat::debit, qint64(5)},
                    {informat::credit, qint64(6)},
                    {informat::dayBeforeMonth, false},
                    {informat::typeMappings, QVariantList{QVariantMap{{u"quickenType"_s, qint64(67)}}}}};
        formats.addFormat(checking);
    }

    // Queues the answer for the save panel before the export asks for it. A test that calls this
    // starts with one save request and one alert already recorded, which is why later alert counts
    // include the export's own.
    QString exportChecking()
    {
        const QString path = homeFile(u"Checking.lxef"_s);
        panels.answerSave(path);
        EXPECT_TRUE(formats.exportFormat(u"Checking"_s, ports));
        return path;
    }

    // Members are initialised in the order they are declared: status is built from user, and ports
    // from user, panels and status, so those three have to stay above ports.
    test::ScriptedPrompts user;
    test::ScriptedFilePanels panels;
    SessionStatusAlert status{user};
    Ports ports{user, panels, status};
    test::ScriptedRenameFormatWindow renameWindow;
    Formats formats;
    InputFormatRecord checking;
};

TEST_F(ExportImportTest, exportWritesTheRecordAsAKeyedArchiveAndSaysWhere)
{
    const QString path = exportChecking();

    ASSERT_EQ(panels.saveRequests.size(), 1);
    EXPECT_EQ(panels.saveRequests[0].directory, homePath());
    EXPECT_EQ(panels.saveRequests[0].proposedName, u"Checking.lxef"_s);
    EXPECT_EQ(panels.saveRequests[0].allowedExtensions, QStringList{u"lxef"_s});

    // Reads the archive directly instead of through importFile, so the written record is checked
    // without relying on the import.
    const std::optional<QVariant> root = KeyedArchive::readFile(path);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->toMap(), checking);
    ASSERT_EQ(user.alerts.size(), 1);
    EXPECT_EQ(user.alerts[0].message, u"Input Format Exported"_s);
    EXPECT_EQ(user.alerts[0].informativeText,
              u"Input format \"Checking\" saved in file \""_s + path + u"\"."_s);
}

TEST_F(ExportImportTest, aCancelledOrFailedExportShowsNothing)
{
    EXPECT_FALSE(formats.exportFormat(u"Checking"_s, ports)); // the panel answers nothing
    // The panel answers this time, but the folder does not exist, so the file cannot be written;
    // that failure raises no alert either.
    panels.answerSave(homeFile(u"no such folder/Checking.lxef"_s));
    EXPECT_FALSE(formats.exportFormat(u"Checking"_s, ports));
    panels.answerSave(homeFile(u"Gone.lxef"_s));
    EXPECT_FALSE(formats.exportFormat(u"Gone"_s, ports)); // deleted since the menu was built
    EXPECT_FALSE(QFile::exists(homeFile(u"Gone.lxef"_s)));
    EXPECT_TRUE(user.alerts.isEmpty());
}

TEST_F(ExportImportTest, importingAnExportUnderANewNameGivesTwoFormatsAlikeButForTheName)
{
    const QString path = exportChecking();
    renameWindow.type(u"Checking 2"_s);
    renameWindow.press(Button::Ok);

    EXPECT_TRUE(formats.importFile(path, user));

    ASSERT_EQ(formats.numberOfFormats(), 2);
    InputFormatRecord copy = *formats.formatForName(u"Checking 2"_s);
    EXPECT_EQ(copy.value(informat::name).toString(), u"Checking 2"_s);
    // With the old name put back, one comparison covers all the other entries, the nested type
    // mappings included.
    copy.insert(informat::name, u"Checking"_s);
    EXPECT_EQ(copy, checking);
    EXPECT_EQ(*formats.formatForName(u"Checking"_s), checking);

    // The window's state is recorded once when it opens with the name from the file and once after
    // the typing. The last value is true where the name belongs to a stored format: Checking does,
    // Checking 2 does not.
    ASSERT_EQ(renameWindow.shown.size(), 2);
    EXPECT_EQ(renameWindow.shown[0], (RenameFormatState{u"Checking"_s, true, true}));
    EXPECT_EQ(renameWindow.shown[1], (RenameFormatState{u"Checking 2"_s, true, false}));
    ASSERT_EQ(user.alerts.size(), 2);
    EXPECT_EQ(user.alerts[1].message, u"Input Format Imported"_s);
    EXPECT_EQ(user.alerts[1].informativeText,
              u"Input format \"Checking 2\" imported from file \""_s + path + u"\"."_s);
}

TEST_F(ExportImportTest, importingUnderAStoredNameReplacesThatFormatAfterTheNotice)
{
    const QString path = exportChecking();
    formats.addFormat({{informat::name, u"Visa"_s}, {informat::fields, fieldkind::tabsOnly}});
    renameWindow.type(u"VISA"_s);
    renameWindow.press(Button::Ok);

    EXPECT_TRUE(formats.importFile(path, user));

    EXPECT_EQ(renameWindow.shown.last(), (RenameFormatState{u"VISA"_s, true, true}));
    // VISA and Visa count as one name, so the total stays at 2. The stored fields change from
    // tabsOnly to the file's csv, and the name takes the spelling that was typed.
    EXPECT_EQ(formats.numberOfFormats(), 2);
    EXPECT_EQ(formats.formatForName(u"visa"_s)->value(informat::fields).toString(), fieldkind::csv);
    EXPECT_EQ(formats.formatAtIndex(1)->value(informat::name).toString(), u"VISA"_s);
}

TEST_F(ExportImportTest, theRenameWindowRefusesAnEmptyNameAndCancelChangesNothing)
{
    const QString path = exportChecking();
    renameWindow.type(u""_s);
    renameWindow.press(Button::Ok);
    renameWindow.type(u"checking"_s);
    renameWindow.press(Button::Cancel);

    EXPECT_FALSE(formats.importFile(path, user));

    EXPECT_TRUE(renameWindow.okRefused);
    // Three states: the name from the file, the empty name that Ok refuses, and "checking", which
    // matches the stored Checking despite its case. The refused Ok leaves the window open for the
    // rest of the script.
    ASSERT_EQ(renameWindow.shown.size(), 3);
    EXPECT_EQ(renameWindow.shown[1], (RenameFormatState{u""_s, false, false}));
    EXPECT_EQ(renameWindow.shown[2], (RenameFormatState{u"checking"_s, true, true}));
    EXPECT_EQ(formats.numberOfFormats(), 1);
    EXPECT_EQ(user.alerts.size(), 1); // only the export's
}

TEST_F(ExportImportTest, aStoredFileImportsWithEveryEntry)
{
    // Ok without any typing accepts the name that the file holds.
    renameWindow.press(Button::Ok);
    const QString path = test::dataPath(u"informat/schwab-checking.lxef"_s);
    EXPECT_TRUE(formats.importFile(path, user));
    const InputFormatRecord imported = *formats.formatForName(u"Schwab Checking"_s);
    EXPECT_EQ(imported.value(informat::description).toLongLong(), 4);
    EXPECT_EQ(imported.value(informat::dateStart).toString(), u"\""_s);
    EXPECT_EQ(imported.value(informat::typeMappings).toList().size(), 1);
    EXPECT_EQ(formats.menuNeedsUpdate(), (QStringList{u"Checking"_s, u"Schwab Checking"_s}));
}

TEST_F(ExportImportTest, aFileThatHoldsNoFormatIsRefusedWithAnAlert)
{
    // A file over the size any format needs.
    const QString oversize = homeFile(u"oversize.lxef"_s);
    {
        // The inner block destroys the QFile at its end, which closes it, so the buffered bytes
        // are written before importFile opens the path.
        QFile file(oversize);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray archive = test::readFile(test::dataPath(u"informat/schwab-checking.lxef"_s));
        file.write(archive);
        // Pads the archive with blanks to exactly one byte over the limit.
        file.write(QByteArray(lxef::limits().maxBytes + 1 - archive.size(), ' '));
    }
    const QString files[] = {
        test::dataPath(u"informat/list-root.lxef"_s),
        test::dataPath(u"informat/text-root.lxef"_s),
        test::dataPath(u"informat/plain-dictionary.lxef"_s),
        test::dataPath(u"informat/not-an-archive.lxef"_s),
        test::dataPath(u"informat/truncated.lxef"_s),
        test::dataPath(u"informat/cycle.lxef"_s),
        homeFile(u"missing.lxef"_s),
        homePath(),
        oversize,
    };
    for (const QString& path : files) {
        // Emptied for each path, so that the size of 1 below means one alert for this file alone.
        user.alerts.clear();
        EXPECT_FALSE(formats.importFile(path, user)) << path.toStdString();
        ASSERT_EQ(user.alerts.size(), 1) << path.toStdString();
        EXPECT_EQ(user.alerts[0].message, u"Input Format Not Imported"_s);
        EXPECT_EQ(user.alerts[0].informativeText,
                  u"The file \""_s + path +
                      u"\" does not hold an input format that can be read, so nothing was imported."_s);
    }
    // The refusal comes before a name is asked for: the rename window did not run for any of the
    // paths.
    EXPECT_EQ(renameWindow.runs, 0);
    EXPECT_EQ(formats.numberOfFormats(), 1);
}

TEST_F(ExportImportTest, importAsksForAnLxefFileWithTheMenusDisabled)
{
    QStringList menuEvents;
    // Both lambdas hold menuEvents by reference, and it is gone before the fixture's formats is,
    // so they may be called only while this test body runs.
    formats.setControllerMenus([&] { menuEvents.append(u"disable"_s); },
                               [&] { menuEvents.append(u"enable"_s); });

    formats.import(ports); // cancelled
    // A cancelled panel still enables the menus again. The completed import below adds a second
    // pair, which makes four events.
    EXPECT_EQ(menuEvents, (QStringList{u"disable"_s, u"enable"_s}));
    ASSERT_EQ(panels.openRequests.size(), 1);
    EXPECT_EQ(panels.openRequests[0].directory, homePath());
    EXPECT_EQ(panels.openRequests[0].allowedExtensions, QStringList{u"lxef"_s});
    EXPECT_EQ(renameWindow.runs, 0);

    panels.answerOpen(test::dataPath(u"informat/schwab-checking.lxef"_s));
    renameWindow.press(Button::Ok);
    formats.import(ports);
    EXPECT_TRUE(formats.formatForName(u"Schwab Checking"_s));
    EXPECT_EQ(menuEvents.size(), 4);
}

TEST_F(ExportImportTest, withoutARenameWindowAnImportIsCancelled)
{
    Formats bare;
    EXPECT_FALSE(bare.importFile(test::dataPath(u"informat/schwab-checking.lxef"_s), user));
    // The one format is Checking, stored by SetUp through another Formats object; the cancelled
    // import added nothing.
    EXPECT_EQ(bare.numberOfFormats(), 1);
}
