/*
 * Creates the two dialogue windows, registers them with the converter as its presenters, and takes
 * the registration back when a window or this object goes, so that the converter is not left
 * pointing at a deleted window.
 */
#include "gui/bank/BankDialogueWindows.h"

#include "core/bank/BankingCreditCardQIF.h"
#include "gui/bank/ConfirmationWindow.h"
#include "gui/bank/NewInstructionWindow.h"

namespace tallyfox {

BankDialogueWindows::BankDialogueWindows(BankingCreditCardQIF& converter, QWidget* parent)
    : m_converter(converter)
{
    m_confirmation = new ConfirmationWindow(converter, parent);
    m_newInstruction = new NewInstructionWindow(converter, parent);
    converter.setConfirmationPresenter(m_confirmation);
    converter.setNewInstructionPresenter(m_newInstruction);
    // Deleted with their parent: the converter must not show them any more.
    QObject::connect(m_confirmation, &QObject::destroyed, m_confirmation,
                     [&converter] { converter.setConfirmationPresenter(nullptr); });
    QObject::connect(m_newInstruction, &QObject::destroyed, m_newInstruction,
                     [&converter] { converter.setNewInstructionPresenter(nullptr); });
}

BankDialogueWindows::~BankDialogueWindows()
{
    // Both presenters are cleared before either window is deleted. A window already deleted by its
    // parent has left a null QPointer, and deleting null does nothing.
    m_converter.setConfirmationPresenter(nullptr);
    m_converter.setNewInstructionPresenter(nullptr);
    delete m_confirmation.data();
    delete m_newInstruction.data();
}

ConfirmationWindow* BankDialogueWindows::confirmationWindow() const
{
    return m_confirmation;
}

NewInstructionWindow* BankDialogueWindows::newInstructionWindow() const
{
    return m_newInstruction;
}

} // namespace tallyfox
