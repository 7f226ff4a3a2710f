/*
 * Asks for a password in a modal dialogue built on the stack and waits in exec() for the answer.
 * Both buttons end that wait through accept() or reject(), and only then is the field read and
 * emptied.
 */
#include "gui/app/QtPasswordPrompt.h"

#include "core/base/AppIdentity.h"
#include "gui/app/QtPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

// Cancel, Escape and closing the window answer nothing, while OK answers the text as typed, which
// may be an empty string. Callers have to tell the two apart.
std::optional<QString> QtPasswordPrompt::askPassword(const QString& message, const QString& informativeText)
{
    // On the stack, so the window and the child widgets made below are destroyed on return.
    QDialog window(QApplication::activeWindow());
    window.setObjectName(u"passwordPrompt"_s);
    window.setWindowTitle(applicationName());
    window.setModal(true);

    auto* headline = new QLabel(displayText(message), &window);
    headline->setObjectName(u"passwordMessage"_s);
    headline->setTextFormat(Qt::PlainText); // file names are shown as they are
    headline->setWordWrap(true);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);

    auto* explanation = new QLabel(displayText(informativeText), &window);
    explanation->setObjectName(u"passwordInformativeText"_s);
    // Without this the label would guess the format and could render text that looks like markup.
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    explanation->setMinimumWidth(360);

    auto* field = new QLineEdit(&window);
    field->setObjectName(u"password"_s);
    field->setEchoMode(QLineEdit::Password);
    // No completion, prediction or other memory of what is typed.
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                               Qt::ImhNoAutoUppercase);
    // The field's context menu, with its editing commands, is switched off too.
    field->setContextMenuPolicy(Qt::NoContextMenu);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"passwordOK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"passwordCancel"_s);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);

    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(headline);
    layout->addWidget(explanation);
    layout->addWidget(field);
    layout->addWidget(buttons);
    field->setFocus();

    const bool given = window.exec() == QDialog::Accepted;
    std::optional<QString> password;
    if (given)
        password = field->text();
    // Runs after Cancel as well, so text typed before cancelling is also removed from the field.
    field->clear();
    return password;
}

} // namespace tallyfox
