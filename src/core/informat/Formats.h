#pragma once

#include "core/base/PropertyList.h"
#include "core/ports/Ports.h"
#include "core/scan/FormatKeys.h"
#include "core/rules/CompletionFilter.h"
#include "core/rules/TypedTextFilter.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

namespace tallyfox {

class RenameFormatWindow;

// The store keys of the input formats.
namespace formatstore {
// The learned input formats, sorted by name without regard to case.
inline const QString formats = QStringLiteral("Formats");
// The one OFX input format; never part of "Formats".
inline const QString ofxFormat = QStringLiteral("OFXFormat");
// Older stores kept the investment type and security mappings store-wide under the same keys
// that each format now holds them under (informat::typeMappings, informat::securityMappings).
} // namespace formatstore

// Exported input format files.
namespace lxef {
inline const QString extension = QStringLiteral("lxef");

inline const QString exportedTitle = QStringLiteral("Input Format Exported");
inline const QString exportedText = QStringLiteral("Input format \"%@\" saved in file \"%@\".");
inline const QString importedTitle = QStringLiteral("Input Format Imported");
inline const QString importedText = QStringLiteral("Input format \"%@\" imported from file \"%@\".");
// A file that holds no input format.
inline const QString unreadableTitle = QStringLiteral("Input Format Not Imported");
inline const QString unreadableText = QStringLiteral(
    "The file \"%@\" does not hold an input format that can be read, so nothing was imported.");

// What an exported input format file may hold: far more than any format needs (a format with
// thousands of type and security mappings stays under a megabyte), far less than the store.
plist::Limits limits();
} // namespace lxef

// The input format store: the learned formats under "Formats" and the OFX format under
// "OFXFormat" in `gPrefs`, read afresh at every call and written back and saved at every change.
// It also serves the main window's input format field (data source and completing formatter),
// the export menu, and the export and import of ".lxef" files. The session controller owns the
// instance that serves the field and the menus; any other caller may use a fresh one to store a
// format. Main thread only.
class Formats {
public:
    static constexpr qsizetype NotFound = -1;

    // ---- The store ----

    // The first stored format whose "Name" equals `name` without regard to case.
    std::optional<InputFormatRecord> formatForName(const QString& name) const;
    // The format at `index`; nothing outside the list.
    std::optional<InputFormatRecord> formatAtIndex(qsizetype index) const;
    qsizetype numberOfFormats() const;
    // Removes the format at `index` and saves; outside the list nothing happens.
    void deleteFormatAtIndex(qsizetype index);

    // Stores `record` and answers its position. A record with an "OFX" entry becomes the OFX
    // format (answer 0). Any other record first receives the store-wide "TypeMappings" and
    // "SecurityMappings" of older stores when it has none of its own, then replaces the stored
    // format of the same name (without regard to case) or is inserted where its name sorts.
    qsizetype addFormat(const InputFormatRecord& record);

    // The OFX input format; nothing while none is stored.
    std::optional<InputFormatRecord> ofxFormat() const;

    // A copy of the stored list, for the format editor; and its replacement, stored as given.
    QVariantList getExtractFormatsArray() const;
    void setExtractFormatsArray(const QVariantList& array);

    // ---- Export menu, export and import ----

    // The export menu's items as it opens: one per stored format, in store order, titled with
    // its name; each item's action is exportFormat with its title.
    QStringList menuNeedsUpdate() const;

    // Exports the format named `title` (the menu item's title): a save panel in the folder of
    // "LastRootDirectory" proposing "<name>.lxef"; when the user confirms, the record is written
    // as a keyed archive and an alert says where. Answers whether a file was written. (The menu
    // action's own name, `export`, is a word of the language.)
    bool exportFormat(const QString& title, Ports& ports);

    // Lets the user choose an ".lxef" file (menus disabled meanwhile) and imports it.
    void import(Ports& ports);
    // Imports the format in the file at `path`: the rename window proposes the format's name;
    // on OK the format is stored under the name confirmed (replacing a stored format of that
    // name) and an alert says so. A file that holds no format is refused with an alert. Answers
    // whether a format was stored.
    bool importFile(const QString& path, Prompts& prompts);

    // The rename window the imports ask; until one is set every import is cancelled there.
    void setRenameFormatWindow(RenameFormatWindow* window) { m_renameFormatWindow = window; }
    // How the session controller's menus are disabled and enabled again around the open panel.
    void setControllerMenus(std::function<void()> disableMenuItems, std::function<void()> enableMenuItems);

    // ---- The input format field ----

    // Data source over all stored formats, in store order.
    qsizetype numberOfItemsInComboBox() const { return numberOfFormats(); }
    QString objectValueForItemAtIndex(qsizetype index) const;         // "" outside the list
    qsizetype indexOfItemWithStringValue(const QString& value) const; // exact; NotFound otherwise
    // The shortest stored name at least as long as `typed` that begins with it without regard to
    // case; the first in store order among equally short ones.
    std::optional<QString> completedString(const QString& typed) const;

    // The field's completing formatter: values are plain text; typing completes to a stored name
    // with the completed tail selected, and a name that completes to nothing stands as typed
    // (a new format to learn).
    QString stringForObjectValue(const QVariant& objectValue) const { return objectValue.toString(); }
    bool getObjectValue(QVariant* objectValue, const QString& forString) const;
    PartialStringCheck isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                            const QString& original, TextRange originalSelection);
    // A new typing sequence starts in the field: nothing has been typed yet.
    void comboBoxEntered() { m_filter.comboBoxEntered(); }

private:
    QVariantList list() const;
    void store(const QVariantList& list);
    QStringList names() const;

    RenameFormatWindow* m_renameFormatWindow = nullptr;
    std::function<void()> m_disableMenuItems;
    std::function<void()> m_enableMenuItems;
    TypedTextFilter m_filter;
};

// Start-up and session wiring.

// Every stored input format stored again through Formats::addFormat, in store order, so that
// each carries the entries that addFormat completes (start-up, after the defaults are written).
void storeEveryInputFormatAgain();

} // namespace tallyfox
