/*
 * Lets QLineEdit carry out the user's edit first, then judges the result: filtered() wraps the
 * base class's event handler, compares what it left with what was there before, and keeps, undoes
 * or replaces it. It relies on m_edited, raised by the textEdited signal, to tell an edit from a
 * key that only moves the cursor. The focus and key handlers also keep the two flags that mark a
 * new typing sequence and the end of editing.
 */
#include "gui/widgets/ZuFilteredLineEdit.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>

#include <algorithm>

namespace tallyfox {

ZuFilteredLineEdit::ZuFilteredLineEdit(QWidget* parent) : QLineEdit(parent)
{
    // Typing over a selection with the same text is an edit too, though the text stays.
    connect(this, &QLineEdit::textEdited, this, [this] { m_edited = true; });
}

TextRange ZuFilteredLineEdit::textSelection() const
{
    if (hasSelectedText())
        return {selectionStart(), selectionLength()};
    return {cursorPosition(), 0};
}

void ZuFilteredLineEdit::setTextSelection(TextRange range)
{
    const qsizetype size = text().size();
    // The start is clamped first, since the room left for the length depends on it. In a text of 5
    // characters, {3, 10} becomes start 3, length 2, and {9, 1} puts the cursor at 5.
    const qsizetype start = std::clamp<qsizetype>(range.start, 0, size);
    const qsizetype length = std::clamp<qsizetype>(range.length, 0, size - start);
    if (length > 0)
        setSelection(int(start), int(length));
    else
        setCursorPosition(int(start));
}

void ZuFilteredLineEdit::filtered(const std::function<void()>& edit)
{
    // Taken before edit() runs, because afterwards the field already holds the proposed text.
    const QString original = text();
    const TextRange originalSelection = textSelection();
    m_edited = false;
    edit();
    if (!m_edited)
        return;
    m_edited = false;
    // The sequence begins with the first edit, so a key that only moves the cursor or presses
    // a button leaves the store's typed text alone.
    if (!m_sequenceBegun) {
        m_sequenceBegun = true;
        if (m_editingBegins)
            m_editingBegins();
    }
    if (m_filter) {
        const PartialStringCheck check = m_filter(text(), textSelection(), original, originalSelection);
        switch (check.verdict) {
        case PartialStringCheck::Verdict::Accepted:
            break;
        case PartialStringCheck::Verdict::Refused:
            // setText() emits no textEdited, so putting the text back is not taken for another
            // edit. It also moves the cursor to the end, so the selection must be restored after
            // it.
            setText(original);
            setTextSelection(originalSelection);
            return; // nothing changed
        case PartialStringCheck::Verdict::Replaced:
            setText(check.text);
            setTextSelection(check.selection);
            break;
        }
    }
    Q_EMIT textEditedByUser(text());
}

void ZuFilteredLineEdit::keyPressEvent(QKeyEvent* event)
{
    const bool ending = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The flag has to be up while the base class handles the key, as editingFinished is emitted
    // from there. Or-ing in the old value keeps a key handled during another ending from lowering
    // it.
    const QScopedValueRollback<bool> rollback(m_endingEditing, m_endingEditing || ending);
    filtered([this, event] { QLineEdit::keyPressEvent(event); });
}

void ZuFilteredLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    filtered([this, event] { QLineEdit::inputMethodEvent(event); });
}

void ZuFilteredLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    filtered([this, event] { QLineEdit::contextMenuEvent(event); });
}

void ZuFilteredLineEdit::dropEvent(QDropEvent* event)
{
    filtered([this, event] { QLineEdit::dropEvent(event); });
}

void ZuFilteredLineEdit::focusInEvent(QFocusEvent* event)
{
    m_sequenceBegun = false;
    QLineEdit::focusInEvent(event);
}

void ZuFilteredLineEdit::focusOutEvent(QFocusEvent* event)
{
    const QScopedValueRollback<bool> rollback(m_endingEditing, true);
    QLineEdit::focusOutEvent(event);
}

} // namespace tallyfox
