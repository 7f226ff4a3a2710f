#pragma once

#include <QPointer>

class QWidget;

namespace tallyfox {

class BankingCreditCardQIF;
class ConfirmationWindow;
class NewInstructionWindow;

// The desktop's windows for the bank and credit-card converter's two dialogues, made for one
// converter and installed as its presenters. The conversion session makes one next to its
// converter, before the first run, and keeps it as long as the converter:
//
//     BankingCreditCardQIF converter;
//     BankDialogueWindows dialogues(converter, mainWindow);
//     ... converter.processInstructionsAndAppendToString(&output, didEnd);
//
// The walk then shows and closes the windows itself; their buttons call the converter's
// actions. The windows are non-modal dialogs over `parent` (centred on it, kept in front of it)
// and are deleted with this object, which also takes them out of the converter; a window that
// goes first (its parent was deleted) takes itself out. The walk's end callback runs inside a
// button's click: the session must not delete this object or the converter from there
// (deleteLater, or keep them).
class BankDialogueWindows {
public:
    explicit BankDialogueWindows(BankingCreditCardQIF& converter, QWidget* parent = nullptr);
    ~BankDialogueWindows();

    BankDialogueWindows(const BankDialogueWindows&) = delete;
    BankDialogueWindows& operator=(const BankDialogueWindows&) = delete;

    ConfirmationWindow* confirmationWindow() const;
    NewInstructionWindow* newInstructionWindow() const;

private:
    BankingCreditCardQIF& m_converter;
    QPointer<ConfirmationWindow> m_confirmation;
    QPointer<NewInstructionWindow> m_newInstruction;
};

} // namespace tallyfox
