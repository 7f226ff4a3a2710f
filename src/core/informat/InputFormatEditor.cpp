/*
 * Keeps the working list behind the window of input formats and the field states behind the window
 * that edits one of them. beginEditing() copies the stored formats into m_list, the other
 * EditFormats methods change that copy, and only endEditing(1) writes it back. Rows shift and
 * names change meanwhile, so each record carries a temporary identity by which it is found again.
 * recordAt() hands out a record in the form InputFormatEditor::open() takes, and what ok() returns
 * can go to replaceRecord(). In the editor each change of a field runs check(), which decides the
 * error text and whether OK is enabled.
 */
#include "core/informat/InputFormatEditor.h"

#include "core/base/Records.h"
#include "core/informat/Formats.h"
#include "core/prefs/ZuPrefs.h"

#include <QHash>
#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// Keys of the mapping entries a format carries under "TypeMappings" and "SecurityMappings"; the
// investment converter reads and writes them.
const QString formatTypeKey = u"formatType"_s;
const QString quickenTypeKey = u"quickenType"_s;
const QString assumedSecurityKey = u"assumedSecurity"_s;
const QString formatNameKey = u"formatName"_s;
const QString quickenNameKey = u"quickenName"_s;
// A type of 100 also has the bit of assumePriceOfOne set (100 = 64 + 32 + 4), so a type has to be
// compared with this value before that bit is tested or masked off.
constexpr qint64 alwaysSkipType = 100;
// A bit added to the type number: 67 is type 3 with the bit set, and 67 & ~64 gives back 3.
constexpr qint64 assumePriceOfOne = 64;

// Which record of the working list an entry is, while the window is open: names change.
const QString identityKey = u"editorIdentity"_s;

ListTableDelegate keepEveryRow()
{
    ListTableDelegate delegate;
    delegate.addEntry = [] { return true; };
    return delegate;
}

// Gives 0 for an entry that carries no identity; nameTakenByOther() and endMappings() use 0 for
// "no record".
qint64 identityOf(const QVariant& entry)
{
    return entry.toMap().value(identityKey).toLongLong();
}

QString nameOf(const QVariant& entry)
{
    return text(entry.toMap(), informat::name);
}

} // namespace

// ---- The list window ----

QList<ListTableColumn> EditFormats::columns()
{
    return {{informat::name, u"Name"_s, {}},
            {informat::match, u"Match"_s, {}},
            {listtable::checkBox, u"Warn"_s, {}}};
}

QStringList EditFormats::keys()
{
    // In the order of columns(): the checkbox column, third there, shows the value under warn.
    return {informat::name, informat::match, informat::warn};
}

// Turns the stored dontWarn, which says the opposite of the checkbox, into a warn entry the table
// can show, and numbers the records. endEditing() undoes both, so a key added here for the
// window's sake has to be taken out there.
void EditFormats::beginEditing()
{
    if (disableMenuItems)
        disableMenuItems();
    m_list = m_formats.getExtractFormatsArray();
    for (QVariant& entry : m_list) {
        InputFormatRecord record = entry.toMap();
        if (flag(record, informat::dontWarn))
            record.remove(informat::warn);
        else
            record.insert(informat::warn, true);
        // The counter is not set back here, so a later opening of the window goes on with new
        // numbers.
        record.insert(identityKey, m_nextIdentity++);
        entry = record;
    }
}

// Code 1 stores the working list as a whole; with any other code the changes are dropped. The
// lists are emptied and the menu items enabled on both ways out, as the counterpart of
// beginEditing().
void EditFormats::endEditing(int code)
{
    if (code == 1) {
        QVariantList stored;
        stored.reserve(m_list.size());
        for (const QVariant& entry : std::as_const(m_list)) {
            InputFormatRecord record = entry.toMap();
            // The identity has a meaning only while the window is open and must not get into the
            // stored formats.
            record.remove(identityKey);
            // A missing warn entry reads as false, so a format that came in with dontWarn and was
            // left alone gets dontWarn again.
            if (record.value(informat::warn).toBool())
                record.remove(informat::dontWarn);
            else
                record.insert(informat::dontWarn, true);
            stored.append(record);
        }
        m_formats.setExtractFormatsArray(stored);
    }
    m_list.clear();
    m_mappings.clear();
    if (enableMenuItems)
        enableMenuItems();
}

// Compares with the records other than the one at `row`, told apart by identity, so that a format
// does not clash with its own name. A row outside the list, such as -1, leaves no record out: the
// name must then be free in the whole list.
bool EditFormats::nameTakenByOther(const QString& name, qsizetype row) const
{
    const qint64 self = row >= 0 && row < m_list.size() ? identityOf(m_list.at(row)) : 0;
    return std::any_of(m_list.cbegin(), m_list.cend(), [&](const QVariant& entry) {
        return identityOf(entry) != self && nameOf(entry).compare(name, Qt::CaseInsensitive) == 0;
    });
}

ListTableDelegate EditFormats::delegate()
{
    ListTableDelegate delegate;
    // A name must stay one the store can find the format by: not empty (the table would drop
    // the row on OK, and the format with it) and no other format's in any letter case.
    delegate.addEntryError = [this](const QVariant& entry) -> std::optional<QString> {
        const QString name = nameOf(entry);
        if (name.trimmed().isEmpty())
            return informateditortext::nameEmpty;
        // The entry may already hold the newly typed name, so its row is looked up by identity. An
        // entry not in the list gives row -1 and is compared with every record.
        if (nameTakenByOther(name, rowOfIdentity(identityOf(entry))))
            return informateditortext::nameTaken;
        return std::nullopt;
    };
    return delegate;
}

qsizetype EditFormats::rowOfIdentity(qint64 identity) const
{
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        if (identityOf(m_list.at(i)) == identity)
            return i;
    }
    return -1;
}

// Gives a row only when exactly one is selected and it lies within m_list, so callers may index
// the list with it unchecked.
std::optional<qsizetype> EditFormats::selectedRow() const
{
    if (!table || table->state().selectedRows.size() != 1)
        return std::nullopt;
    const qsizetype row = table->state().selectedRows.first();
    if (row < 0 || row >= m_list.size())
        return std::nullopt;
    return row;
}

EditFormatsButtons EditFormats::buttons() const
{
    EditFormatsButtons buttons;
    const std::optional<qsizetype> row = selectedRow();
    buttons.duplicateButton.enabled = row.has_value();
    buttons.editButton.enabled = row.has_value();
    // Without a selection the record is empty; the tests of `row` below then keep both delete
    // items, and with them the gear button, disabled.
    const InputFormatRecord record = row ? m_list.at(*row).toMap() : InputFormatRecord();
    buttons.deleteTypeMenuItem.enabled = row && !array(record, informat::typeMappings).isEmpty();
    buttons.deleteSecurityMenuItem.enabled = row && !array(record, informat::securityMappings).isEmpty();
    buttons.gearPopupButton.enabled =
        buttons.deleteTypeMenuItem.enabled || buttons.deleteSecurityMenuItem.enabled;
    return buttons;
}

// Unlike nameTakenByOther(), this takes letter case into account: with "Visa" in the list, "VISA"
// does not exist here but is taken there.
bool EditFormats::extractFormatExistsWithName(const QString& name) const
{
    return std::any_of(m_list.cbegin(), m_list.cend(),
                       [&](const QVariant& entry) { return nameOf(entry) == name; });
}

// Puts the record at its place in alphabetical order, letter case disregarded, and returns its
// row. A record of the same name is replaced where it stands, identity included. With "Alpha" and
// "Gamma" in the list, "beta" passes the first, stops at the second and goes in at row 1. The
// search stops at the first greater name, so it relies on the list being in that order.
qsizetype EditFormats::addFormat(const InputFormatRecord& record)
{
    const QString name = text(record, informat::name);
    qsizetype at = 0;
    for (; at < m_list.size(); ++at) {
        const int order = nameOf(m_list.at(at)).compare(name, Qt::CaseInsensitive);
        if (order == 0) {
            m_list[at] = record;
            return at;
        }
        if (order > 0)
            break;
    }
    m_list.insert(at, record);
    return at;
}

std::optional<qsizetype> EditFormats::duplicateSelectedTableEntry()
{
    const std::optional<qsizetype> row = selectedRow();
    if (!row)
        return std::nullopt;
    InputFormatRecord copy = m_list.at(*row).toMap();
    const QString original = text(copy, informat::name);
    // A name free in every letter case: the copy must not take the place of another format.
    QString name = informateditortext::copyName.arg(original);
    // Row -1 compares with all records, the original too. The first candidate has no number; the
    // numbered ones begin at 2 and go up until one is free. As addFormat() compares names in the
    // same way, the copy is inserted and replaces nothing.
    for (qint64 n = 2; nameTakenByOther(name, -1); ++n)
        name = informateditortext::numberedCopyName.arg(original).arg(n);
    copy.insert(informat::name, name);
    // Without a number of its own the copy would share the original's, and rowOfIdentity() would
    // return whichever of the two stands first.
    copy.insert(identityKey, m_nextIdentity++);
    const qsizetype at = addFormat(copy);
    if (table) {
        table->selectRow(at);
        table->scrollRowToVisible(at);
    }
    return at;
}

// Fills m_mappings with a copy of the selected format's type mappings, plus two entries made only
// for display, and describes the window that shows them. The format itself stays as it is until
// endMappings(1). Gives none when no single format is selected or it has no type mappings.
std::optional<FormatMappingWindow> EditFormats::deleteTypes()
{
    const std::optional<qsizetype> row = selectedRow();
    if (!row || !buttons().deleteTypeMenuItem.enabled)
        return std::nullopt;
    const InputFormatRecord record = m_list.at(*row).toMap();
    m_mappings = array(record, informat::typeMappings);
    for (QVariant& entry : m_mappings) {
        QVariantMap mapping = entry.toMap();
        if (mapping.contains(quickenTypeKey)) {
            const qint64 type = mapping.value(quickenTypeKey).toLongLong();
            // Type 67 gives the name of type 3 and a yes under the price of 1. Type 100 would give
            // 36 here, which is why alwaysSkipType is tested first, both for the name and for the
            // yes.
            const int plain = int(type & ~assumePriceOfOne);
            QString shown;
            if (type == alwaysSkipType)
                shown = informateditortext::alwaysSkip;
            else if (displayNameOfType)
                shown = displayNameOfType(plain);
            else
                shown = QString::number(plain);
            mapping.insert(mappingdisplay::quickenTypeString, shown);
            mapping.insert(mappingdisplay::assumeDollar, type != alwaysSkipType && (type & assumePriceOfOne)
                                                             ? informateditortext::yes
                                                             : QString());
        }
        entry = mapping;
    }
    m_mappingsKey = informat::typeMappings;
    // Remembers the format by identity and not by row, so endMappings() finds it even if the list
    // has been reordered in between.
    m_mappingsOf = identityOf(record);
    return FormatMappingWindow{
        informateditortext::deleteTypesTitle + text(record, informat::name),
        {{listtable::noChange, u"Type Text"_s, {}},
         {listtable::noChange, u"Type"_s, {}},
         {listtable::noChange, u"Assumed Security"_s, {}},
         {listtable::noChange, u"Price of 1"_s, {}}},
        {formatTypeKey, mappingdisplay::quickenTypeString, assumedSecurityKey, mappingdisplay::assumeDollar},
        keepEveryRow()};
}

std::optional<FormatMappingWindow> EditFormats::deleteSecurities()
{
    const std::optional<qsizetype> row = selectedRow();
    if (!row || !buttons().deleteSecurityMenuItem.enabled)
        return std::nullopt;
    const InputFormatRecord record = m_list.at(*row).toMap();
    // These mappings are shown by their stored keys, so no display entries are added as in
    // deleteTypes().
    m_mappings = array(record, informat::securityMappings);
    m_mappingsKey = informat::securityMappings;
    m_mappingsOf = identityOf(record);
    return FormatMappingWindow{
        informateditortext::deleteSecuritiesTitle + text(record, informat::name),
        {{listtable::noChange, u"Name in the Input"_s, {}}, {listtable::noChange, u"Security"_s, {}}},
        {formatNameKey, quickenNameKey},
        keepEveryRow()};
}

// Ends the window of either deleteTypes() or deleteSecurities(). With code 1, what is left in
// m_mappings replaces the array under m_mappingsKey in the remembered format; if that format is no
// longer in the list, nothing is written. The change goes into m_list only, so the store sees it
// after endEditing(1).
void EditFormats::endMappings(int code)
{
    const qsizetype row = rowOfIdentity(m_mappingsOf);
    if (code == 1 && row >= 0 && !m_mappingsKey.isEmpty()) {
        for (QVariant& entry : m_mappings) {
            QVariantMap mapping = entry.toMap();
            // Takes out what deleteTypes() added for display, so that it is not stored with the
            // format. For security mappings there is nothing to remove.
            mapping.remove(mappingdisplay::quickenTypeString);
            mapping.remove(mappingdisplay::assumeDollar);
            entry = mapping;
        }
        InputFormatRecord record = m_list.at(row).toMap();
        record.insert(m_mappingsKey, m_mappings);
        m_list[row] = record;
    }
    m_mappings.clear();
    m_mappingsKey.clear();
    m_mappingsOf = 0;
}

// Hands out a copy without the identity, which replaceRecord() puts back from the row it replaces.
std::optional<InputFormatRecord> EditFormats::recordAt(qsizetype row) const
{
    if (row < 0 || row >= m_list.size())
        return std::nullopt;
    InputFormatRecord record = m_list.at(row).toMap();
    record.remove(identityKey);
    return record;
}

// Returns the row where the record ends up, which differs from `row` when a new name sorts
// elsewhere: in "Alpha", "Beta", "Gamma", renaming row 0 to "Zeta" returns 2. For a row outside
// the list it returns -1 and changes nothing.
qsizetype EditFormats::replaceRecord(qsizetype row, const InputFormatRecord& record)
{
    if (row < 0 || row >= m_list.size())
        return -1;
    InputFormatRecord kept = record;
    kept.insert(identityKey, identityOf(m_list.at(row)));
    // The old record has to go first: left in place, it would stay in the list beside a renamed
    // one. addFormat() replaces any other record of the same name, so the name should have been
    // checked before.
    m_list.removeAt(row);
    return addFormat(kept);
}

// ---- The format window ----

const QList<FormatFieldEntry>& formatFieldEntries()
{
    using K = FormatFieldKind;
    using G = FormatFieldGroup;
    // The order matters: open() builds the field states in it, and check() reports the first error
    // it meets in it. In a choice the values and their labels pair up by position, and a stored
    // value not in the list falls back to the first one. The separator kinds are the exception:
    // there open() falls back to the last, so initialBlanks has to stay at the end.
    static const QList<FormatFieldEntry> fieldEntries = {
        {informat::name, u"Name"_s, K::text, G::general, {}, {}},
        {informat::formatType,
         u"Account type"_s,
         K::choice,
         G::general,
         {formattype::bank, formattype::creditCard, formattype::investment},
         {u"Bank"_s, u"Credit Card"_s, u"Investment"_s}},
        {informat::match, u"Match text"_s, K::text, G::general, {}, {}},
        {informat::warn, u"Warn about transactions that cannot be read"_s, K::boolean, G::general, {}, {}},
        {informat::fields,
         u"Fields separated by"_s,
         K::choice,
         G::general,
         {fieldkind::csv, fieldkind::ssv, fieldkind::tabsOnly, fieldkind::multipleBlanks, fieldkind::columns,
          fieldkind::count, fieldkind::initialBlanks},
         {u"Commas (CSV)"_s, u"Semicolons"_s, u"Single tabs"_s, u"Two or more blanks"_s,
          u"Tabs and line ends, empty fields kept"_s, u"Tabs and line ends, empty fields passed over"_s,
          u"Line ends and a change of indent"_s}},
        {informat::oneTransactionPerLine, u"Each line is one transaction"_s, K::flag, G::general, {}, {}},
        {informat::firstLineStartsWithTransactionDate,
         u"The text begins with a transaction's date"_s,
         K::flag,
         G::general,
         {},
         {}},
        {informat::nonUScharacters, u"Accented letters count as text"_s, K::boolean, G::general, {}, {}},

        {informat::dateDelimiter,
         u"Date written with"_s,
         K::choice,
         G::dates,
         {datedelimiter::slash, datedelimiter::dash, datedelimiter::dot, datedelimiter::longDate},
         {u"Slashes (12/31/2024)"_s, u"Dashes (12-31-2024)"_s, u"Dots (31.12.2024)"_s,
          u"The month's name (Dec 31, 2024)"_s}},
        {informat::dayBeforeMonth, u"Day before month"_s, K::boolean, G::dates, {}, {}},
        {informat::dateStart, u"Character before each date"_s, K::character, G::dates, {}, {}},
        {informat::dateEnd, u"Character after each date"_s, K::character, G::dates, {}, {}},
        {informat::distanceFromNewline,
         u"Date starts this many characters into its line"_s,
         K::count,
         G::dates,
         {},
         {}},

        // The readers take the first field for the date when the format names none.
        {informat::date, u"Date"_s, K::column, G::columns, {}, {}, u"0"_s},
        {informat::description, u"Description"_s, K::column, G::columns, {}, {}},
        {informat::memo, u"Memo"_s, K::column, G::columns, {}, {}},
        {informat::category, u"Category"_s, K::column, G::columns, {}, {}},
        {informat::check, u"Check number"_s, K::column, G::columns, {}, {}},
        {informat::credit, u"Amount, or credit"_s, K::column, G::bankAmounts, {}, {}},
        {informat::debit, u"Debit"_s, K::column, G::bankAmounts, {}, {}},
        {informat::debitCredit, u"Amount with a mark"_s, K::column, G::bankAmounts, {}, {}},
        {informat::indicator, u"Debit/credit mark"_s, K::column, G::bankAmounts, {}, {}},
        {informat::debitIndicator, u"Mark of a debit"_s, K::text, G::bankAmounts, {}, {}},
        {informat::creditIndicator, u"Mark of a credit"_s, K::text, G::bankAmounts, {}, {}},
        {informat::invertAmount, u"Turn every amount's sign round"_s, K::flag, G::bankAmounts, {}, {}},

        {informat::type, u"Type"_s, K::column, G::investmentColumns, {}, {}},
        {informat::security, u"Security"_s, K::column, G::investmentColumns, {}, {}},
        {informat::symbol, u"Symbol"_s, K::column, G::investmentColumns, {}, {}},
        {informat::shares, u"Shares"_s, K::column, G::investmentColumns, {}, {}},
        {informat::price, u"Price"_s, K::column, G::investmentColumns, {}, {}},
        {informat::amount, u"Amount"_s, K::column, G::investmentColumns, {}, {}},
        {informat::assumedSecurity, u"Security when none is named"_s, K::text, G::investmentColumns, {}, {}},

        {informat::typeAfter, u"Label before the type"_s, K::text, G::labels, {}, {}},
        {informat::securityAfter, u"Label before the security"_s, K::text, G::labels, {}, {}},
        {informat::securityBefore, u"Label after the security"_s, K::text, G::labels, {}, {}},
        {informat::symbolAfter, u"Label before the symbol"_s, K::text, G::labels, {}, {}},
        {informat::symbolBefore, u"Label after the symbol"_s, K::text, G::labels, {}, {}},
        {informat::sharesAfter, u"Label before the shares"_s, K::text, G::labels, {}, {}},
        {informat::sharesBefore, u"Label after the shares"_s, K::text, G::labels, {}, {}},
        {informat::priceAfter, u"Label before the price"_s, K::text, G::labels, {}, {}},
        {informat::priceBefore, u"Label after the price"_s, K::text, G::labels, {}, {}},
    };
    return fieldEntries;
}

namespace {

// A one-character entry as its field shows it, and the character a typed text stands for.
const QList<std::pair<QString, QString>>& characterWords()
{
    static const QList<std::pair<QString, QString>> words = {{u" "_s, informateditortext::blankWord},
                                                             {u"\t"_s, informateditortext::tabWord},
                                                             {u"\n"_s, informateditortext::lineEndWord},
                                                             {u"\r"_s, informateditortext::returnWord}};
    return words;
}

QString shownCharacter(const QString& stored)
{
    for (const auto& [character, word] : characterWords()) {
        if (stored == character)
            return word;
    }
    return stored;
}

// The words are tried first, with blanks around them and letter case disregarded. Any other text
// is taken untrimmed, so a single typed blank stands for itself. An empty text is valid and means
// no character; a longer text gives none.
std::optional<QString> typedCharacter(const QString& typed)
{
    for (const auto& [character, word] : characterWords()) {
        if (typed.trimmed().compare(word, Qt::CaseInsensitive) == 0)
            return character;
    }
    if (typed.size() <= 1)
        return typed;
    return std::nullopt;
}

// Accepts whole numbers from 0 to 99999, blanks around them allowed; an empty text is not a count,
// so callers test for that first.
bool isCount(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 0 && value < 100000;
}

} // namespace

const FormatFieldState* InputFormatWindowState::field(const QString& key) const
{
    for (const FormatFieldState& shown : fields) {
        if (shown.key == key)
            return &shown;
    }
    return nullptr;
}

// Null for a key without an entry, which the three change methods pass over. check() and record()
// use the result untested: they need open() to have filled the fields first, and every key they
// name to stay in formatFieldEntries().
FormatFieldState* InputFormatEditor::field(const QString& key)
{
    for (FormatFieldState& shown : m_state.fields) {
        if (shown.key == key)
            return &shown;
    }
    return nullptr;
}

// Keeps the whole record as m_original, so that record() can carry over entries that have no field
// here and those the user leaves alone. Fields shown with a fallback count as untouched, since
// m_touched starts empty.
void InputFormatEditor::open(const InputFormatRecord& record, std::function<bool(const QString&)> nameTaken)
{
    m_original = record;
    m_touched.clear();
    m_nameTaken = std::move(nameTaken);
    m_state = {};
    m_state.windowTitle = informateditortext::editTitlePrefix + text(record, informat::name);
    for (const FormatFieldEntry& fieldEntry : formatFieldEntries()) {
        FormatFieldState shown;
        shown.key = fieldEntry.key;
        const QVariant value = record.value(fieldEntry.key);
        switch (fieldEntry.kind) {
        case FormatFieldKind::flag:
            // A flag is on when its key is present, whatever the value; a boolean goes by its
            // value. record() keeps to the same difference when it writes them.
            shown.on = record.contains(fieldEntry.key);
            break;
        case FormatFieldKind::boolean:
            shown.on = value.toBool();
            break;
        case FormatFieldKind::choice: {
            // Of a one-character entry only the first character counts. A separator kind the
            // scanners do not know is read as the last kind, "INITIAL_BLANKS".
            const QString stored =
                fieldEntry.key == informat::dateDelimiter ? value.toString().left(1) : value.toString();
            qsizetype at = fieldEntry.values.indexOf(stored);
            // An unknown kind with the quoted suffix is shown as semicolons, any other as the last
            // of the list: with seven kinds, index 6. The stored text survives this unless the
            // user makes a choice here.
            if (at < 0 && fieldEntry.key == informat::fields)
                at = stored.endsWith(fieldkind::quotedSuffix) ? fieldEntry.values.indexOf(fieldkind::ssv)
                                                              : fieldEntry.values.size() - 1;
            shown.choice = int(std::max<qsizetype>(0, at));
            break;
        }
        case FormatFieldKind::character:
            shown.text = shownCharacter(value.toString());
            break;
        default:
            shown.text = value.isValid() ? value.toString() : QString();
            break;
        }
        m_state.fields.append(shown);
    }
    check();
}

// Marks the field as touched, even if the text ends up as it was, and checks all fields again,
// since one field can make another invalid or disabled.
void InputFormatEditor::textChanged(const QString& key, const QString& text)
{
    if (FormatFieldState* shown = field(key)) {
        shown->text = text;
        m_touched.insert(key);
        check();
    }
}

void InputFormatEditor::switched(const QString& key, bool on)
{
    if (FormatFieldState* shown = field(key)) {
        shown->on = on;
        m_touched.insert(key);
        check();
    }
}

void InputFormatEditor::chosen(const QString& key, int choice)
{
    if (FormatFieldState* shown = field(key)) {
        shown->choice = choice;
        m_touched.insert(key);
        check();
    }
}

// Works out the whole state anew from the fields: first which are enabled, then the first error,
// then the message and the OK button.
void InputFormatEditor::check()
{
    const QList<FormatFieldEntry>& fieldEntries = formatFieldEntries();
    const auto valueOf = [this](const QString& key) { return m_state.field(key)->text.trimmed(); };
    const auto chosenValue = [&](const QString& key) {
        for (const FormatFieldEntry& fieldEntry : fieldEntries) {
            if (fieldEntry.key == key)
                return fieldEntry.values.value(m_state.field(key)->choice);
        }
        return QString();
    };
    // The distance from the line's start is read with column fields only.
    field(informat::distanceFromNewline)->enabled = chosenValue(informat::fields) == fieldkind::columns;

    std::optional<QString> error;
    // Keeps the first error only, so the order of the checks decides which message is shown.
    const auto fail = [&error](const QString& text) {
        if (!error)
            error = text;
    };
    const QString name = m_state.field(informat::name)->text;
    if (name.trimmed().isEmpty())
        fail(informateditortext::nameEmpty);
    else if (m_nameTaken && m_nameTaken(name))
        fail(informateditortext::nameTaken);

    // Column number to the label of the first field that claims it. Comparing numbers and not
    // texts makes "5" and "05" the same column.
    QHash<qint64, QString> columns;
    for (const FormatFieldEntry& fieldEntry : fieldEntries) {
        const FormatFieldState& shown = *m_state.field(fieldEntry.key);
        if (!shown.enabled)
            continue;
        // An empty date stands for column 0, so a description in column 0 clashes with it even
        // though nothing was typed for the date.
        const QString typed = shown.text.trimmed().isEmpty() ? fieldEntry.whenEmpty : shown.text.trimmed();
        if (fieldEntry.kind == FormatFieldKind::character && !typedCharacter(shown.text))
            fail(informateditortext::oneCharacter.arg(fieldEntry.label));
        if (fieldEntry.kind == FormatFieldKind::count && !typed.isEmpty() && !isCount(typed))
            fail(informateditortext::notACount.arg(fieldEntry.label));
        if (fieldEntry.kind == FormatFieldKind::column && !typed.isEmpty()) {
            if (!isCount(typed)) {
                fail(informateditortext::notAColumn.arg(fieldEntry.label));
                continue;
            }
            const qint64 column = typed.toLongLong();
            const auto other = columns.constFind(column);
            if (other != columns.constEnd())
                fail(informateditortext::sameColumn.arg(*other, fieldEntry.label).arg(column));
            else
                columns.insert(column, fieldEntry.label);
        }
    }

    // Other than investment formats need a column for the amount: credit, debit or the amount with
    // a mark. If that last one is used and credit is empty, the mark's column and at least one of
    // the two marks are needed too. With the amount in 3 and the mark in 4, a debit mark "D" alone
    // is enough; with both marks empty it is an error.
    if (chosenValue(informat::formatType) != formattype::investment) {
        if (valueOf(informat::credit).isEmpty() && valueOf(informat::debit).isEmpty() &&
            valueOf(informat::debitCredit).isEmpty())
            fail(informateditortext::noAmount);
        else if (valueOf(informat::credit).isEmpty() && !valueOf(informat::debitCredit).isEmpty() &&
                 (valueOf(informat::indicator).isEmpty() ||
                  (m_state.field(informat::debitIndicator)->text.isEmpty() &&
                   m_state.field(informat::creditIndicator)->text.isEmpty())))
            fail(informateditortext::noIndicator);
    }

    m_state.errorMsg.text = error.value_or(QString());
    m_state.errorMsg.visible = error.has_value();
    m_state.okButton.enabled = !error;
}

// Starts from the record as opened and writes only the touched fields over it, so a value this
// window can show only approximately, such as an unknown separator kind, is not altered by editing
// something else. It relies on check() for valid texts, which is why ok() asks for the OK button's
// state first.
InputFormatRecord InputFormatEditor::record() const
{
    InputFormatRecord record = m_original;
    for (const FormatFieldEntry& fieldEntry : formatFieldEntries()) {
        const FormatFieldState& shown = *m_state.field(fieldEntry.key);
        // An entry that cannot apply any more (the distance, once fields are not in columns) goes.
        if (!shown.enabled) {
            // Removed even if untouched, unlike the other fields.
            record.remove(fieldEntry.key);
            continue;
        }
        if (!m_touched.contains(fieldEntry.key))
            continue;
        switch (fieldEntry.kind) {
        case FormatFieldKind::flag:
            if (shown.on)
                record.insert(fieldEntry.key, true);
            else
                record.remove(fieldEntry.key);
            break;
        case FormatFieldKind::boolean:
            // Off is stored as false, while a flag that is off loses its key.
            record.insert(fieldEntry.key, shown.on);
            break;
        case FormatFieldKind::choice:
            record.insert(fieldEntry.key, fieldEntry.values.value(shown.choice));
            break;
        case FormatFieldKind::column:
        case FormatFieldKind::count: {
            const QString typed = shown.text.trimmed();
            // An emptied column loses its key and is not stored as 0, which would name the first
            // column.
            if (typed.isEmpty())
                record.remove(fieldEntry.key);
            else
                record.insert(fieldEntry.key, typed.toLongLong());
            break;
        }
        case FormatFieldKind::character: {
            // Turns a typed word back into the character it stands for, the reverse of what open()
            // did with shownCharacter().
            const QString character = typedCharacter(shown.text).value_or(shown.text);
            if (character.isEmpty())
                record.remove(fieldEntry.key);
            else
                record.insert(fieldEntry.key, character);
            break;
        }
        case FormatFieldKind::text:
            // Kept as typed: a label's blanks are part of what is looked for.
            if (shown.text.isEmpty())
                record.remove(fieldEntry.key);
            else
                record.insert(fieldEntry.key, shown.text);
            break;
        }
    }
    return record;
}

// Gives none while check() finds an error, and leaves the editor's state as it is either way.
std::optional<InputFormatRecord> InputFormatEditor::ok() const
{
    if (!m_state.okButton.enabled)
        return std::nullopt;
    return record();
}

} // namespace tallyfox
