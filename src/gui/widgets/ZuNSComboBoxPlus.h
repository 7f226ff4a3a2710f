#pragma once

#include "core/rules/CompletionFilter.h"
#include "gui/widgets/ZuFilteredLineEdit.h"

#include <QComboBox>

#include <functional>
#include <optional>

namespace tallyfox {

class Accounts;
class StringListStore;

// Where a list field takes its items from: one of the core's list stores, asked afresh whenever
// the list is shown. `completedString` may be left empty.
struct ComboBoxDataSource {
    std::function<qsizetype()> numberOfItems;
    std::function<QString(qsizetype index)> objectValueForItemAtIndex;
    std::function<qsizetype(const QString& value)> indexOfItemWithStringValue; // negative: none
    std::function<std::optional<QString>(const QString& typed)> completedString;
};

// The combo box of every field that offers a list (categories, descriptions, accounts): an
// editable combo box whose items come from a data source and whose typing goes through a
// completion filter, keystroke by keystroke, so that the field completes from the list and
// falls back to what the user typed. The list is read from the source when it drops down, so
// entries the stores gained since are offered; the field's text is only ever what the user
// typed, chose or the program set. Windows build it with setStore() over a store they own.
// The keyboard focus, the text and its selection live in its line edit, field().
class ZuNSComboBoxPlus : public QComboBox {
    Q_OBJECT
public:
    explicit ZuNSComboBoxPlus(QWidget* parent = nullptr);
    ~ZuNSComboBoxPlus() override;

    void setDataSource(ComboBoxDataSource source);
    // A fixed list of items (the main window's lists, which the session renders), offered as
    // they stand; completion is the partial-string filter's business.
    void setItems(const QStringList& items);
    void setPartialStringFilter(PartialStringFilter filter);
    // Told before the first edit after the field gains the focus (the store's comboBoxEntered).
    void setEditingBegins(std::function<void()> begins);

    // The category or description list: its data source, its typed-text completion filter and
    // its new typing sequences. The store must outlive the field.
    void setStore(StringListStore* store);
    // The filtered account names, with the accounts' completion (any name, or listed ones only).
    void setStore(Accounts* accounts);

    // Shows at most `count` rows of the list at a time, fewer when the list is shorter (now and
    // whenever it drops down); with `selectIfOnlyOne` and a list of exactly one item, that item
    // becomes the text, selected.
    void setNumberOfVisibleItems(int count, bool selectIfOnlyOne);

    // The field's text. Setting it does not pass the filter and sends no edit signal.
    QString text() const;
    void setText(const QString& text);
    void selectAll();

    ZuFilteredLineEdit* field() const { return m_field; }

    // Reads the list from the data source again; the text and selection stay as they are.
    void reloadData();

    void showPopup() override;

Q_SIGNALS:
    // The user typed: the text that stands after the filter.
    void textEditedByUser(const QString& text);
    // The user chose a list item (from the list or with the arrow keys); the text is the item's,
    // selected whole.
    void itemChosen(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class Model;

    void chose(int index);
    // Makes the current item the one the text names (or the list's completion of it).
    void syncCurrentItem();
    // Runs a change of the list or the current item, keeping the text and selection.
    void keepingText(const std::function<void()>& change);

    Model* m_model = nullptr;
    ZuFilteredLineEdit* m_field = nullptr;
    ComboBoxDataSource m_source;
    int m_numberOfVisibleItems = 10;
};

} // namespace tallyfox
