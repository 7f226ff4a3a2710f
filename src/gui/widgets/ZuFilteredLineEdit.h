#pragma once

#include "core/rules/CompletionFilter.h"

#include <QLineEdit>

#include <functional>

namespace tallyfox {

// A field formatter's keystroke check: the text and selection the edit would leave (proposed)
// and those the field had before it (original).
using PartialStringFilter =
    std::function<PartialStringCheck(const QString& proposed, TextRange proposedSelection,
                                     const QString& original, TextRange originalSelection)>;

// A line edit that puts every edit the user makes (keys, input methods, paste from the context
// menu, drop) through a formatter before it stands: the edit is kept, refused (the text and
// selection from before come back), or replaced by the formatter's text and selection (a
// completion with its tail selected). Text set by the program is not checked. Used on its own
// for the match field and inside ZuNSComboBoxPlus for the list fields.
class ZuFilteredLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ZuFilteredLineEdit(QWidget* parent = nullptr);

    // No filter: every edit stands.
    void setPartialStringFilter(PartialStringFilter filter) { m_filter = std::move(filter); }

    // Called before the first edit after the field gained the keyboard focus: a new typing
    // sequence begins.
    void setEditingBegins(std::function<void()> begins) { m_editingBegins = std::move(begins); }

    // The selection, or the insertion point as an empty range.
    TextRange textSelection() const;
    void setTextSelection(TextRange range);

    // Whether editing is being ended (Return, or the focus leaving the field) just now.
    bool endingEditing() const { return m_endingEditing; }

Q_SIGNALS:
    // The user changed the text; sent after the formatter had its say, with the text that stands.
    void textEditedByUser(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Runs one edit of the base class and checks what it left.
    void filtered(const std::function<void()>& edit);

    PartialStringFilter m_filter;
    std::function<void()> m_editingBegins;
    bool m_sequenceBegun = false;
    bool m_endingEditing = false;
    bool m_edited = false;
};

} // namespace tallyfox
