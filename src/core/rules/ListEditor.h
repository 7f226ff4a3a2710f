#pragma once

#include "core/rules/ListTable.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace tallyfox {

// Texts of the list editors.
namespace listeditortext {
inline const QString descriptionsTitle = QStringLiteral("Descriptions");
inline const QString categoriesTitle = QStringLiteral("Categories");
inline const QString accountsTitle = QStringLiteral("Accounts");
// The category editor's refusal of a transfer: those are made from the accounts.
inline const QString noTransferCategories =
    QStringLiteral("Error: You cannot add categories starting with \"[\".");
// The account editor's type column, by type number.
inline const QStringList accountTypes = {QStringLiteral("Bank"), QStringLiteral("Credit Card"),
                                         QStringLiteral("Investment"), QStringLiteral("Other")};
} // namespace listeditortext

// The logic of one of the windows in which the user edits a stored list directly, around the
// list table: the list is a working copy while the window is open, and the store gets it once,
// when the window ends with OK (with one write of the store); Cancel stores nothing. The main
// window's Edit menu opens them (EditDescriptions, EditCategories, EditAccounts); the window
// binds its table to `list()` with `columns()`, `keys()` and `delegate()`, runs modally, and
// ends with the table's code.
//
// The session installs the menu callbacks; one left empty is skipped.
class ListEditor {
public:
    virtual ~ListEditor() = default;

    // Disables the menus and takes the working copy of the stored list.
    void beginEditing();
    // The window ended with `code` (1 OK, 0 Cancel): OK stores the list; the menus are enabled.
    void endEditing(int code);

    QVariantList* list() { return &m_list; }
    virtual QString title() const = 0;
    virtual QList<ListTableColumn> columns() const = 0;
    virtual QStringList keys() const { return {}; }
    virtual ListTableDelegate delegate() { return {}; }

    std::function<void()> disableMenuItems;
    std::function<void()> enableMenuItems;

protected:
    // The list as the window edits it, from the store; and the edited list put back.
    virtual QVariantList load() const = 0;
    virtual void store(const QVariantList& list) = 0;

private:
    QVariantList m_list;
};

// The description list: one column of unique strings, sorted.
class EditDescriptions final : public ListEditor {
public:
    QString title() const override { return listeditortext::descriptionsTitle; }
    QList<ListTableColumn> columns() const override;

protected:
    QVariantList load() const override;
    void store(const QVariantList& list) override;
};

// The category list: one column of unique strings, sorted, refusing transfers (which the
// accounts make). The per-account transfer entries stay at the end of the stored list.
class EditCategories final : public ListEditor {
public:
    QString title() const override { return listeditortext::categoriesTitle; }
    QList<ListTableColumn> columns() const override;
    ListTableDelegate delegate() override;

    // The table's check of an edited category: a transfer is refused.
    static std::optional<QString> addEntryError(const QVariant& entry);

protected:
    QVariantList load() const override;
    void store(const QVariantList& list) override;
};

// The account list: names and types, the type shown as a number in a pop-up column (0 bank,
// 1 credit card, 2 investment, 3 other) kept only while the window is open. An account whose
// number did not change keeps its type word (an imported "Mutual" or "Oth L" stays); a changed
// one gets the word of its number. Storing rebuilds the per-account transfer categories.
class EditAccounts final : public ListEditor {
public:
    QString title() const override { return listeditortext::accountsTitle; }
    QList<ListTableColumn> columns() const override;
    QStringList keys() const override;

    // The type number an account record opens with, from its type word.
    static qint64 typeNumberFor(const QString& type);
    // The type word a changed type number stores.
    static QString typeForNumber(qint64 number);

protected:
    QVariantList load() const override;
    void store(const QVariantList& list) override;
};

} // namespace tallyfox
