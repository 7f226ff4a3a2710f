#pragma once

#include "core/rules/ListTable.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace tallyfox {

// Texts of the securities editor.
namespace securitiestext {
inline const QString title = QStringLiteral("Securities");
} // namespace securitiestext

// The logic of the securities editor (Edit > Securities…): the finance program's securities, by
// name and symbol, in the list table over a working copy of the store's "Securities". Names are
// unique and kept sorted without regard to case as they are typed; OK stores the list (blank rows
// dropped) with one write of the store, Cancel stores nothing. A security renamed here is renamed
// in every input format's security and type mappings as well, so that the next run writes the
// name the list now holds rather than the one the mappings were taught. The window binds its
// table to `list()` with `columns()` and `keys()` and no delegate, runs modally between
// `beginEditing` and `endEditing`. Main thread only.
class SecuritiesEditor {
public:
    // Disables the menus and takes the working copy.
    void beginEditing();
    // The window ended with `code` (1 OK, 0 Cancel); the menus are enabled again.
    void endEditing(int code);

    QVariantList* list() { return &m_list; }
    static QList<ListTableColumn> columns();
    static QStringList keys();

    std::function<void()> disableMenuItems;
    std::function<void()> enableMenuItems;

private:
    QVariantList m_list;
};

} // namespace tallyfox
