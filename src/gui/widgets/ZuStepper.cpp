#include "gui/widgets/ZuStepper.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace tallyfox {

ZuStepper::ZuStepper(QWidget* parent) : QAbstractSpinBox(parent)
{
    // Only the arrows count: the text part shows nothing and takes no typing.
    lineEdit()->setReadOnly(true);
    lineEdit()->setFocusPolicy(Qt::NoFocus);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(false);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ZuStepper::stepBy(int steps)
{
    if (steps != 0)
        Q_EMIT stepped(steps);
}

QSize ZuStepper::sizeHint() const
{
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize full = QAbstractSpinBox::sizeHint();
    option.rect = QRect(QPoint(0, 0), full);
    // Everything but the text part: a sliver of it left beside the arrows would look like a field.
    const QRect text =
        style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, this);
    return {full.width() - text.width(), full.height()};
}

} // namespace tallyfox
