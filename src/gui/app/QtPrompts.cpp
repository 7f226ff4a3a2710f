#include "gui/app/QtPrompts.h"

#include "core/base/AppIdentity.h"
#include "gui/app/CancelConfirmSheet.h"
#include "gui/app/WarningWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// The message box reads its explanatory text as markup when it looks like markup; the program's
// texts carry file names and transaction text, which have to be shown as they are.
void setPlainInformativeText(QMessageBox& box, const QString& text)
{
    box.setInformativeText(displayText(text));
    if (auto* label = box.findChild<QLabel*>(u"qt_msgbox_informativelabel"_s)) {
        label->setTextFormat(Qt::PlainText);
        // Long explanations read better in a wider box than the style's narrow default.
        label->setMinimumWidth(360);
    }
    // The message is the headline, as on the desktop the program comes from.
    if (auto* label = box.findChild<QLabel*>(u"qt_msgbox_label"_s)) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
}

} // namespace

QString displayText(const QString& text)
{
    QString shown = text;
    shown.replace(u"\r\n"_s, u"\n"_s);
    shown.replace(u'\r', u'\n');
    return shown;
}

int QtPrompts::alert(const QString& message, const QString& informativeText, const QStringList& buttons)
{
    const QStringList titles = buttons.isEmpty() ? QStringList{u"OK"_s} : buttons;
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(u"alert"_s);
    box.setWindowTitle(applicationName());
    box.setIcon(titles.size() > 1 ? QMessageBox::Question : QMessageBox::Information);
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(message));
    setPlainInformativeText(box, informativeText);

    QList<QAbstractButton*> added;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // As on the desktop the program comes from, Escape answers a button titled "Cancel";
        // a question without one has to be answered.
        const QMessageBox::ButtonRole role = i == 0                        ? QMessageBox::AcceptRole
                                             : titles.at(i) == u"Cancel"_s ? QMessageBox::RejectRole
                                                                           : QMessageBox::ActionRole;
        QPushButton* button = box.addButton(titles.at(i), role);
        button->setObjectName(u"alertButton%1"_s.arg(i));
        added.append(button);
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(added.first()));
    if (titles.size() == 1)
        box.setEscapeButton(added.first());
    box.exec();

    const qsizetype index = added.indexOf(box.clickedButton());
    if (index >= 0)
        return int(index);
    const qsizetype escape = added.indexOf(box.escapeButton());
    return escape >= 0 ? int(escape) : 0;
}

TransactionWarningAnswer QtPrompts::transactionWarning(const TransactionWarningState& state)
{
    WarningWindow window(state);
    if (m_mainWindow && m_mainWindow->isVisible())
        m_mainWindow->hide();
    const bool skip = window.exec() == QDialog::Accepted;
    return {skip, state.showDontWarnSwitch && window.dontWarnAgain()};
}

CancelSheetAnswer QtPrompts::cancelSheet()
{
    CancelConfirmSheet sheet(QApplication::activeWindow());
    sheet.exec();
    return sheet.answer();
}

void QtPrompts::informationalSheet(const QString& title, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Information, applicationName(), displayText(title),
                                QMessageBox::Ok, QApplication::activeWindow());
    box->setObjectName(u"informationalSheet"_s);
    box->setTextFormat(Qt::PlainText);
    setPlainInformativeText(*box, text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

} // namespace tallyfox
