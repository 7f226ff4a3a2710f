/*
 * Runs a modal window that asks for the name of an imported input format. The rules stay in the
 * RenameFormatDialog: each edit goes to it, and its state then decides the field's text, whether
 * OK is enabled and whether the duplicate warning shows. The window closes on OK only if the
 * dialog agrees.
 */
#include "gui/informat/QtRenameFormatWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox {

void QtRenameFormatWindow::runModal(RenameFormatDialog& dialog)
{
    // Lives on the stack and owns its widgets, so all of them go when runModal() returns.
    QDialog window(QApplication::activeWindow() ? QApplication::activeWindow() : m_parent.data());
    window.setObjectName(u"renameFormatWindow"_s);
    window.setWindowTitle(QObject::tr("Import Input Format"));

    auto* explanation = new QLabel(QObject::tr("Name the imported input format:"), &window);
    auto* field = new QLineEdit(&window);
    field->setObjectName(u"formatNameField"_s);
    auto* duplicate = new QLabel(
        QObject::tr("An input format of this name is stored already; it will be replaced."), &window);
    duplicate->setObjectName(u"duplicateMsg"_s);
    duplicate->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(u"okButton"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cancelButton"_s);

    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(explanation);
    layout->addWidget(field);
    layout->addWidget(duplicate);
    layout->addWidget(buttons);
    // Wide enough for its title and a name of some length, at any font size.
    const QFontMetrics metrics = window.fontMetrics();
    window.setMinimumWidth(std::max(metrics.horizontalAdvance(window.windowTitle()) * 2,
                                    metrics.averageCharWidth() * 48));
    duplicate->setMinimumWidth(metrics.averageCharWidth() * 40);

    const auto show = [&] {
        const RenameFormatState& state = dialog.state();
        // Rewriting an equal text would move the cursor to the end while the user types.
        if (field->text() != state.name)
            field->setText(state.name);
        ok->setEnabled(state.okEnabled);
        duplicate->setVisible(state.duplicateShown);
    };
    show();
    // textEdited reports typing only, so the setText() in show() does not call back into this
    // handler. Capturing locals by reference works because exec() keeps them alive.
    QObject::connect(field, &QLineEdit::textEdited, &window, [&](const QString& text) {
        dialog.controlTextDidChange(text);
        show();
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, [&] {
        if (dialog.ok())
            window.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    window.exec();
    // Cancel, Escape and closing the window end exec() without telling the dialog, so it is told
    // here, unless it has ended already.
    if (!dialog.ended())
        dialog.cancel();
}

} // namespace tallyfox
