/*
 * Makes "?" tool buttons and opens the help at their anchor; helpButtonFor builds on
 * makeHelpButton and adds the click.
 */
#include "gui/widgets/HelpButton.h"

#include "help/ZuHelp.h"

#include <QCoreApplication>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tallyfox {

void openHelp(const QString& anchor)
{
    ZuHelp::sharedHelp().showHelp(QString(), anchor);
}

QToolButton* makeHelpButton(const QString& objectName, const QString& anchor, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(u"?"_s);
    button->setToolTip(QCoreApplication::translate("HelpButton", "Help"));
    button->setAutoRaise(false);
    button->setProperty(helpAnchorProperty, anchor);
    return button;
}

QToolButton* helpButtonFor(const QString& objectName, const QString& anchor, QWidget* parent)
{
    QToolButton* button = makeHelpButton(objectName, anchor, parent);
    // The lambda keeps its own copy of the anchor, as the parameter is gone by the time of a
    // click; changing the property later does not change where the button leads.
    QObject::connect(button, &QToolButton::clicked, button, [anchor] { openHelp(anchor); });
    return button;
}

} // namespace tallyfox
