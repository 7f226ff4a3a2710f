/*
 * Builds the dialogue that shows an unreadable transaction with its message and source text, and
 * asks whether to skip it or cancel the reading. The constructor copies what it needs from the
 * state into child widgets; the answer is the dialogue's result from exec(), and dontWarnAgain()
 * can be read after that while the window object lives.
 */
#include "gui/app/WarningWindow.h"

#include "core/base/AppIdentity.h"
#include "gui/app/QtPrompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

WarningWindow::WarningWindow(const TransactionWarningState& state, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"warningWindow"_s);
    setWindowTitle(applicationName());
    setModal(true);

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);

    m_errorMessage = new QLabel(displayText(state.message), this);
    m_errorMessage->setObjectName(u"errorMessage"_s);
    // The message and the button's title come from the state; plain text keeps any markup
    // characters in the message visible.
    m_errorMessage->setTextFormat(Qt::PlainText);
    m_errorMessage->setWordWrap(true);
    QFont bold = m_errorMessage->font();
    bold.setBold(true);
    m_errorMessage->setFont(bold);

    auto* explanation = new QLabel(
        tr("Tallyfox could not read this transaction. You can skip it and go on with the others, or "
           "cancel the reading."),
        this);
    explanation->setWordWrap(true);

    auto* textCaption = new QLabel(tr("The transaction as it appears in the input:"), this);
    m_errorText = new QPlainTextEdit(displayText(state.text), this);
    m_errorText->setObjectName(u"errorText"_s);
    m_errorText->setReadOnly(true);
    m_errorText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Room for about five lines: a line spacing of 16 pixels gives 80. The metrics are those of
    // the fixed font, so this has to follow setFont().
    m_errorText->setMinimumHeight(m_errorText->fontMetrics().lineSpacing() * 5);
    textCaption->setBuddy(m_errorText);

    m_dontWarnSwitch =
        new QCheckBox(tr("Don't warn me again about transactions this input format cannot read"), this);
    m_dontWarnSwitch->setObjectName(u"dontWarnSwitch"_s);
    m_dontWarnSwitch->setChecked(false);
    // A switch hidden here stays hidden when the window is shown and remains unchecked, so
    // dontWarnAgain() then answers false.
    m_dontWarnSwitch->setVisible(state.showDontWarnSwitch);

    auto* buttons = new QDialogButtonBox(this);
    m_cancelButton = buttons->addButton(tr("Cancel Reading"), QDialogButtonBox::RejectRole);
    m_cancelButton->setObjectName(u"cancelButton"_s);
    // With autoDefault on, this button would become the default while it has the focus. Off,
    // Return still goes to the skip button; Space presses this one.
    m_cancelButton->setAutoDefault(false);
    m_defaultButton = buttons->addButton(displayText(state.defaultButtonTitle), QDialogButtonBox::AcceptRole);
    m_defaultButton->setObjectName(u"defaultButton"_s);
    m_defaultButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Escape and closing the window also end in reject(), so they cancel the reading just as the
    // button does.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* text = new QVBoxLayout;
    text->addWidget(m_errorMessage);
    text->addWidget(explanation);
    text->addSpacing(6);
    text->addWidget(textCaption);
    // The only stretching row: extra height goes to the transaction's text.
    text->addWidget(m_errorText, 1);
    text->addWidget(m_dontWarnSwitch);

    auto* body = new QHBoxLayout;
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addSpacing(8);
    body->addLayout(text, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    // The height is taken from the finished layout, so this comes after all widgets are added.
    resize(520, sizeHint().height());
    m_defaultButton->setFocus();
}

bool WarningWindow::dontWarnAgain() const
{
    return m_dontWarnSwitch->isChecked();
}

} // namespace tallyfox
