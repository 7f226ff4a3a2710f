#pragma once

#include <QString>
#include <QStringList>

namespace tallyfox {

// What the one investment confirmation window shows for the walk's current transaction,
// computed by InvestmentQIF. One view at a time answers the walk's question; the transaction's
// values above it are shown in every state.
struct InvestmentWindowState {
    enum class View {
        None,
        Type,         // the type is unknown: type text, type menu, the assume switches
        CannotDefine, // neither an amount nor shares
        AlwaysSkip,   // confirm that the type text is always skipped
        Security,     // the security is unknown: the securities list
        MissingField, // a required field is missing or bad: the prompt
        Investment,   // confirmation of an investment action: commission and memo
        Banking,      // confirmation of a cash action: description, memo, category, number
    };
    View view = View::None;
    QString windowTitle;
    QString okTitle;
    bool okShown = true;
    bool okEnabled = true;

    // The transaction.
    QString dateText; // the date, or "%@ (will use %@)"
    bool dateStepperShown = true;
    QString typeText; // as read, or "%@ (%@)" with the type's display name once known
    bool securityShown = true;
    QString securityText;
    bool amountShown = false;
    QString amountText;
    bool sharesShown = false;
    QString sharesText;
    bool priceShown = false;
    QString priceText;
    bool commissionShown = false;
    QString commissionText;
    bool adjustSharesSwitch = false; // shown with the commission
    bool assumeDollarShown = false;  // only while the price is 0
    bool assumeDollarSwitch = false;
    bool redefineTypeShown = false;
    bool redefineSecurityShown = false;
    bool backShown = false;
    bool backEnabled = false;
    bool skipButtonsShown = true; // Skip and Always Skip

    // The type view.
    QString editableTypeText;
    QStringList typeMenuItems; // the prompt item, the two sign-dependent choices, then type 0 on
    QList<int> typeMenuTags;   // -1 for the prompt item, else the type number deciding the item

    // The missing-field view.
    QString missingFieldWord; // "DATE", "SECURITY", "AMOUNT", "SHARES", "PRICE", "badValue", "quicken2003"
    QString prompt;

    // The confirmation views.
    QString memo;
    QString description;
    QString category;
    bool numberShown = false;
    QString number;
    // A cash transaction's instruction actions: shown while its category comes from an
    // instruction; an amount instruction can be added unless one gave the category already.
    bool instructionActionsShown = false;
    bool addInstructionForAmountEnabled = false;

    bool operator==(const InvestmentWindowState&) const = default;
};

} // namespace tallyfox
