/*
 * Looks up, extends and completes the list of securities, which lives in the preferences store,
 * and the security mappings, which live in the format record the caller passes. Both lookups that
 * return a finance program's name record their position in m_index, one counting in the securities
 * and the other in the mappings. A deletion therefore has to follow a mapping lookup directly,
 * with the same format. Without a store the list reads as empty and writes are dropped.
 */
#include "core/invest/Securities.h"

#include "core/prefs/ZuPrefs.h"

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

QString nameOf(const QVariant& entry)
{
    return entry.toMap().value(security::name).toString();
}

} // namespace

QVariantList Securities::list() const
{
    return gPrefs ? gPrefs->objectForKey(listKey::securities).toList() : QVariantList();
}

void Securities::setList(const QVariantList& list)
{
    if (!gPrefs)
        return;
    gPrefs->setObject(list, listKey::securities);
    gPrefs->synchronize();
}

bool Securities::exists() const
{
    return !list().isEmpty();
}

std::optional<QString> Securities::quickenSecurityForSymbol(const QString& symbol)
{
    // Cleared before the early return, so a failed lookup never leaves the position of an earlier
    // one behind.
    m_index = NotFound;
    if (symbol.isEmpty())
        return std::nullopt;
    const QVariantList securities = list();
    for (qsizetype i = 0; i < securities.size(); ++i) {
        const QVariantMap entry = securities.at(i).toMap();
        if (entry.value(security::symbol).toString() == symbol) {
            m_index = i;
            return entry.value(security::name).toString();
        }
    }
    return std::nullopt;
}

bool Securities::securityFound(const QString& name) const
{
    for (const QVariant& entry : list()) {
        if (nameOf(entry) == name)
            return true;
    }
    return false;
}

std::optional<QString> Securities::quickenSecurityFromMappingFor(const QString& name,
                                                                 const InputFormatRecord& format)
{
    m_index = NotFound;
    const QVariantList mappings = format.value(informat::securityMappings).toList();
    for (qsizetype i = 0; i < mappings.size(); ++i) {
        const QVariantMap mapping = mappings.at(i).toMap();
        if (mapping.value(securitymapping::formatName).toString() == name) {
            m_index = i;
            return mapping.value(securitymapping::quickenName).toString();
        }
    }
    return std::nullopt;
}

void Securities::addSecurity(const QString& name, const QString& securityName, InputFormatRecord& format)
{
    QVariantList mappings = format.value(informat::securityMappings).toList();
    mappings.append(
        QVariantMap{{securitymapping::formatName, name}, {securitymapping::quickenName, securityName}});
    format.insert(informat::securityMappings, mappings);
    // The mapping is already in the format here, so a known security still gains its new mapping
    // and only the list stays untouched.
    if (securityFound(securityName))
        return;
    QVariantList securities = list();
    qsizetype position = securities.size();
    for (qsizetype i = 0; i < securities.size(); ++i) {
        // Stops at the first name greater than the new one: "Beta" added to "alpha", "Gamma" goes
        // to position 1. A name that differs only in case compares as equal and is passed, so
        // "ACME" lands after "Acme". If no name is greater, position keeps the list's size and the
        // entry goes last.
        if (QString::compare(nameOf(securities.at(i)), securityName, Qt::CaseInsensitive) > 0) {
            position = i;
            break;
        }
    }
    securities.insert(position, QVariantMap{{security::name, securityName}, {security::symbol, QString()}});
    setList(securities);
}

void Securities::deleteSecurityInFormat(InputFormatRecord& format)
{
    QVariantList mappings = format.value(informat::securityMappings).toList();
    // Covers NotFound as well as a position beyond the end of a format with fewer mappings.
    if (m_index < 0 || m_index >= mappings.size())
        return;
    mappings.removeAt(m_index);
    format.insert(informat::securityMappings, mappings);
    // The next mapping has moved into the freed position; without the reset a second call would
    // remove that one too.
    m_index = NotFound;
}

QString Securities::objectValueForItemAtIndex(qsizetype index) const
{
    const QVariantList securities = list();
    if (index < 0 || index >= securities.size())
        return QString();
    return nameOf(securities.at(index));
}

qsizetype Securities::indexOfItemWithStringValue(const QString& value) const
{
    const QVariantList securities = list();
    for (qsizetype i = 0; i < securities.size(); ++i) {
        if (nameOf(securities.at(i)) == value)
            return i;
    }
    return NotFound;
}

std::optional<QString> Securities::completedString(const QString& typed) const
{
    std::optional<QString> best;
    for (const QVariant& entry : list()) {
        const QString name = nameOf(entry);
        if (name.isEmpty() || name.size() < typed.size() || !name.startsWith(typed, Qt::CaseInsensitive))
            continue;
        // Strictly shorter, so the earlier of two equally long names stays. Typing "ap" with
        // "Apple Inc" and "Apex" in the list gives "Apex"; an empty text matches every named entry
        // and gives the shortest name.
        if (!best || name.size() < best->size())
            best = name;
    }
    return best;
}

PartialStringCheck Securities::isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                                    const QString& original, TextRange originalSelection)
{
    // Gathered anew at each call, so a security just added takes part in the next check. Unlike in
    // completedString, entries without a name are kept, as empty texts.
    QVariantList names;
    for (const QVariant& entry : list())
        names.append(nameOf(entry));
    return m_filter.isPartialStringValid(names, proposed, proposedSelection, original, originalSelection);
}

} // namespace tallyfox
