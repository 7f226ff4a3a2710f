/*
 * Keeps the learned input formats as one list in the preferences and carries single formats to and
 * from files. The list is read through list() and written whole through store(), with no copy held
 * between calls, so an index is good only until the list next changes. New and imported records
 * enter through addFormat, which chooses between the OFX slot, replacing and inserting; the
 * editor's list goes past it and is stored as given. The combo box methods work on the names in
 * that same list.
 */
#include "core/informat/Formats.h"

#include "core/base/Folders.h"
#include "core/base/MessageText.h"
#include "core/informat/RenameFormatDialog.h"
#include "core/prefs/KeyedArchive.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/StoredList.h"

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// A record that is no map, or has no name, gives an empty string rather than being skipped, so
// names() keeps one entry per record and its positions match those of list().
QString nameOf(const QVariant& record)
{
    return record.toMap().value(informat::name).toString();
}

} // namespace

plist::Limits lxef::limits()
{
    plist::Limits limits;
    limits.maxBytes = 8 * 1024 * 1024;
    limits.maxDepth = 16;
    limits.maxObjects = 1024 * 1024;
    return limits;
}

QVariantList Formats::list() const
{
    return storedlist::read(formatstore::formats);
}

void Formats::store(const QVariantList& list)
{
    storedlist::write(formatstore::formats, list);
}

QStringList Formats::names() const
{
    QStringList names;
    for (const QVariant& record : list())
        names.append(nameOf(record));
    return names;
}

// Walks from the front and ignores case, so "visa card" finds "Visa Card".
// indexOfItemWithStringValue compares exactly, so the two can answer differently for the same
// text.
std::optional<InputFormatRecord> Formats::formatForName(const QString& name) const
{
    for (const QVariant& record : list()) {
        if (QString::compare(nameOf(record), name, Qt::CaseInsensitive) == 0)
            return record.toMap();
    }
    return std::nullopt;
}

std::optional<InputFormatRecord> Formats::formatAtIndex(qsizetype index) const
{
    const QVariantList formats = list();
    if (index < 0 || index >= formats.size())
        return std::nullopt;
    return formats.at(index).toMap();
}

qsizetype Formats::numberOfFormats() const
{
    return list().size();
}

void Formats::deleteFormatAtIndex(qsizetype index)
{
    QVariantList formats = list();
    if (index < 0 || index >= formats.size())
        return;
    formats.removeAt(index);
    store(formats);
}

qsizetype Formats::addFormat(const InputFormatRecord& record)
{
    if (!gPrefs)
        return 0;
    // The mere presence of the key decides, whatever its value. This path does not go through
    // store(), so it asks for the save itself, and it leaves before the mappings are filled in.
    if (record.contains(informat::ofx)) {
        gPrefs->setObject(record, formatstore::ofxFormat);
        gPrefs->synchronize();
        return 0;
    }

    InputFormatRecord completed = record;
    for (const QString& key : {informat::typeMappings, informat::securityMappings}) {
        const QVariant storeWide = gPrefs->objectForKey(key);
        // A format's own entry wins, even an empty one; the store-wide value only fills a missing
        // key.
        if (!completed.contains(key) && storeWide.isValid())
            completed.insert(key, storeWide);
    }

    QVariantList formats = list();
    const QString name = completed.value(informat::name).toString();
    // The format of the same name is replaced wherever it stands: the editor stores its list as
    // the user left it, renamed entries included, so the list need not be in order, and a walk
    // that stopped at the first later name would then add a second format of that name.
    for (qsizetype i = 0; i < formats.size(); ++i) {
        if (QString::compare(nameOf(formats.at(i)), name, Qt::CaseInsensitive) == 0) {
            formats[i] = completed;
            store(formats);
            // The replaced format keeps its place, even where its name no longer sorts there.
            return i;
        }
    }
    // Starts as the end of the list, for a name that sorts after all others. With "Alpha" and
    // "Delta" stored, "beta" stops the walk at "Delta" and goes in at 1.
    qsizetype position = formats.size();
    for (qsizetype i = 0; i < formats.size(); ++i) {
        if (QString::compare(nameOf(formats.at(i)), name, Qt::CaseInsensitive) > 0) {
            position = i;
            break;
        }
    }
    formats.insert(position, completed);
    store(formats);
    return position;
}

std::optional<InputFormatRecord> Formats::ofxFormat() const
{
    if (!gPrefs)
        return std::nullopt;
    const QVariant value = gPrefs->objectForKey(formatstore::ofxFormat);
    // A key that was never stored gives an invalid value, which fails this test as a value of
    // another type does.
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

QVariantList Formats::getExtractFormatsArray() const
{
    return list();
}

void Formats::setExtractFormatsArray(const QVariantList& array)
{
    store(array);
}

QStringList Formats::menuNeedsUpdate() const
{
    return names();
}

bool Formats::exportFormat(const QString& title, Ports& ports)
{
    SavePanelRequest request;
    if (gPrefs)
        request.directory = panelFolder(gPrefs->objectForKey(settings::lastRootDirectory).toString(), true);
    request.proposedName = title + u'.' + lxef::extension;
    request.allowedExtensions = {lxef::extension};
    // The user is asked before the record is looked up, so a title that matches no format still
    // shows the panel but writes nothing. The alert comes only after a successful write.
    const std::optional<QString> path = ports.filePanels.saveFile(request);
    if (!path)
        return false;
    const std::optional<InputFormatRecord> record = formatForName(title);
    if (!record || !KeyedArchive::writeFile(*path, *record))
        return false;
    ports.prompts.alert(lxef::exportedTitle, withArguments(lxef::exportedText, {title, *path}));
    return true;
}

void Formats::import(Ports& ports)
{
    // Either callback may be unset. The enabling call comes after importFile has returned, so the
    // menus also stay disabled while the rename window and the alerts are up.
    if (m_disableMenuItems)
        m_disableMenuItems();
    OpenPanelRequest request;
    if (gPrefs)
        request.directory = panelFolder(gPrefs->objectForKey(settings::lastRootDirectory).toString(), false);
    request.allowedExtensions = {lxef::extension};
    if (const std::optional<QString> path = ports.filePanels.openFile(request))
        importFile(*path, ports.prompts);
    if (m_enableMenuItems)
        m_enableMenuItems();
}

bool Formats::importFile(const QString& path, Prompts& prompts)
{
    const std::optional<QVariant> root =
        KeyedArchive::readFile(path, KeyedArchive::Form::ArchiveOnly, lxef::limits());
    // An archive that reads well but whose root is not a map is refused like an unreadable file,
    // before the rename window is shown.
    if (!root || root->typeId() != QMetaType::QVariantMap) {
        prompts.alert(lxef::unreadableTitle, withArguments(lxef::unreadableText, {path}));
        return false;
    }
    InputFormatRecord record = root->toMap();

    // The dialog gets a test for names already stored, which ignores case just as addFormat does
    // when it looks for a format to replace. The test captures this object, so it must not outlive
    // the call.
    RenameFormatDialog dialog(record.value(informat::name).toString(),
                              [this](const QString& name) { return formatForName(name).has_value(); });
    if (m_renameFormatWindow)
        m_renameFormatWindow->runModal(dialog);
    const std::optional<QString> name = dialog.acceptedName();
    if (!name)
        return false;

    // The confirmed name must be in the record before addFormat runs, because addFormat finds the
    // format to replace, or the place to insert, by the name inside the record.
    record.insert(informat::name, *name);
    addFormat(record);
    prompts.alert(lxef::importedTitle, withArguments(lxef::importedText, {*name, path}));
    return true;
}

void Formats::setControllerMenus(std::function<void()> disableMenuItems,
                                 std::function<void()> enableMenuItems)
{
    m_disableMenuItems = std::move(disableMenuItems);
    m_enableMenuItems = std::move(enableMenuItems);
}

QString Formats::objectValueForItemAtIndex(qsizetype index) const
{
    const QVariantList formats = list();
    if (index < 0 || index >= formats.size())
        return QString();
    return nameOf(formats.at(index));
}

qsizetype Formats::indexOfItemWithStringValue(const QString& value) const
{
    const QVariantList formats = list();
    for (qsizetype i = 0; i < formats.size(); ++i) {
        if (nameOf(formats.at(i)) == value)
            return i;
    }
    return NotFound;
}

std::optional<QString> Formats::completedString(const QString& typed) const
{
    // The names are read once, so the index found belongs to the same list the answer is taken
    // from.
    const QStringList stored = names();
    const std::optional<qsizetype> found = shortestCompletion(
        stored.size(), [&stored](qsizetype i) { return stored.at(i); }, typed);
    if (!found)
        return std::nullopt;
    return stored.at(*found);
}

bool Formats::getObjectValue(QVariant* objectValue, const QString& forString) const
{
    if (objectValue)
        *objectValue = forString;
    return true;
}

PartialStringCheck Formats::isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                                 const QString& original, TextRange originalSelection)
{
    QVariantList entries;
    for (const QString& name : names())
        entries.append(name);
    // The filter keeps state from one keystroke to the next, which is why this method is not
    // const; the names are handed over afresh each time.
    return m_filter.isPartialStringValid(entries, proposed, proposedSelection, original, originalSelection);
}

void storeEveryInputFormatAgain()
{
    Formats formats;
    // The count can be taken once: each record's name is already in the list, so addFormat
    // replaces and never lengthens it, and an OFX record leaves the list alone.
    const qsizetype count = formats.numberOfFormats();
    for (qsizetype i = 0; i < count; ++i) {
        if (const std::optional<InputFormatRecord> record = formats.formatAtIndex(i))
            formats.addFormat(*record);
    }
}

} // namespace tallyfox
