#pragma once

#include "core/invest/SecurityKeys.h"
#include "core/rules/CompletionFilter.h"
#include "core/rules/TypedTextFilter.h"
#include "core/scan/FormatKeys.h"

#include <QString>
#include <QVariantList>

#include <optional>

namespace tallyfox {

// Keys of a security mapping entry of an input format ("SecurityMappings").
namespace securitymapping {
inline const QString formatName = QStringLiteral("formatName"); // the name or symbol in the input
inline const QString quickenName =
    QStringLiteral("quickenName"); // the security's name in the finance program
} // namespace securitymapping

// The finance program's securities (the store's "Securities", read afresh at every call and
// written back at every change) and the input formats' security mappings; also the data source
// and completing formatter of the confirmation window's security field. The lookups remember the
// position they found (`quickenSecurityIndex`), which deleteSecurityInFormat removes. Main
// thread only.
class Securities {
public:
    static constexpr qsizetype NotFound = -1;

    // Whether the list has at least one security.
    bool exists() const;
    QVariantList list() const;
    void setList(const QVariantList& list);

    // The name of the first security whose symbol equals `symbol` exactly; nothing for an empty
    // symbol. Sets quickenSecurityIndex to its position, or -1.
    std::optional<QString> quickenSecurityForSymbol(const QString& symbol);
    // Whether a security's name equals `name` exactly.
    bool securityFound(const QString& name) const;
    // The finance program's name of the first mapping of `format` whose input name equals
    // `name` exactly. Sets quickenSecurityIndex to the mapping's position, or -1.
    std::optional<QString> quickenSecurityFromMappingFor(const QString& name,
                                                         const InputFormatRecord& format);
    // Appends the mapping of `name` to `security` to the format (no check for an equal one:
    // the first wins at lookup), and inserts the security into the list when it is new, before
    // the first name that sorts after it without regard to case. The caller stores the format.
    void addSecurity(const QString& name, const QString& security, InputFormatRecord& format);
    // Removes the format's mapping the last mapping lookup found; nothing after a failed one.
    // The caller stores the format.
    void deleteSecurityInFormat(InputFormatRecord& format);
    qsizetype quickenSecurityIndex() const { return m_index; }

    // ---- The security field ----
    qsizetype numberOfItemsInComboBox() const { return list().size(); }
    QString objectValueForItemAtIndex(qsizetype index) const; // "" outside the list
    qsizetype indexOfItemWithStringValue(const QString& value) const;
    // The shortest non-empty name at least as long as `typed` that begins with it without regard
    // to case; the first in the list among equally short ones.
    std::optional<QString> completedString(const QString& typed) const;
    PartialStringCheck isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                            const QString& original, TextRange originalSelection);
    void comboBoxEntered() { m_filter.comboBoxEntered(); }

private:
    qsizetype m_index = NotFound;
    TypedTextFilter m_filter{false};
};

} // namespace tallyfox
