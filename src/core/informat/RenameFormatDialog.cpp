/*
 * Recomputes the window's state from each text of the name field and lets the window end just
 * once, with acceptance or refusal.
 */
#include "core/informat/RenameFormatDialog.h"

namespace tallyfox {

RenameFormatDialog::RenameFormatDialog(const QString& name, std::function<bool(const QString&)> isStoredName)
    : m_isStoredName(std::move(isStoredName))
{
    controlTextDidChange(name);
}

const RenameFormatState& RenameFormatDialog::controlTextDidChange(const QString& text)
{
    m_state.name = text;
    m_state.okEnabled = !text.isEmpty();
    // The notice does not block OK, and an empty function means no name counts as a duplicate.
    m_state.duplicateShown = !text.isEmpty() && m_isStoredName && m_isStoredName(text);
    return m_state;
}

bool RenameFormatDialog::ok()
{
    if (m_ended || !m_state.okEnabled)
        return false;
    m_ended = true;
    m_accepted = m_state.name;
    return true;
}

void RenameFormatDialog::cancel()
{
    if (m_ended)
        return;
    m_ended = true;
    m_accepted.reset();
}

} // namespace tallyfox
