#pragma once

#include "core/rules/CompletionFilter.h"

#include <QComboBox>
#include <QString>
#include <QStringList>

#include <functional>

namespace tallyfox {

// The combo box of every field that offers a list: an editable combo box whose list is the
// texts a store offers (its data source, handed over as a snapshot) and whose typing passes
// through the store's completing formatter, which may accept a keystroke, refuse it, or replace
// the text (a completion with its completed tail selected). Qt's own completion is off: the
// store decides. Only the user's own edits are reported; setting the text or the list from the
// program reports nothing.
class ZuNSComboBoxPlus : public QComboBox {
    Q_OBJECT
public:
    // The formatter's view of one keystroke: the text and selection the keystroke would leave,
    // and those the field had before it.
    using Formatter = std::function<PartialStringCheck(const QString& proposed, TextRange proposedSelection,
                                                       const QString& original, TextRange originalSelection)>;

    explicit ZuNSComboBoxPlus(QWidget* parent = nullptr);

    void setFormatter(Formatter formatter) { m_formatter = std::move(formatter); }

    // The list's texts; the field's text stays.
    void setItems(const QStringList& items);
    QStringList items() const;
    // Shows at most `count` rows in the list (the smaller of the count and the number of
    // items); with `selectIfOnlyOne` and exactly one item, that item becomes the field's text.
    void setNumberOfVisibleItems(int count, bool selectIfOnlyOne);

    QString text() const;
    void setText(const QString& text);

    // Types `typed` at the insertion point as a keystroke would (tests and the view's own use).
    void typeText(const QString& typed);

Q_SIGNALS:
    // The user changed the text (after the formatter had its say).
    void textEdited(const QString& text);
    // The user chose the item at `index` from the list.
    void itemChosen(int index);
    // Return was pressed in the field.
    void returnPressed();
    // The field received the keyboard focus: a new typing sequence begins.
    void editingBegan();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lineTextEdited(const QString& proposed);
    void remember();
    TextRange selectionNow() const;

    Formatter m_formatter;
    QString m_lastText;
    TextRange m_lastSelection;
    bool m_applying = false;
};

} // namespace tallyfox
