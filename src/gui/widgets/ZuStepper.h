#pragma once

#include <QAbstractSpinBox>

namespace tallyfox {

// A stepper: a pair of arrows without a value of its own. Each click of an arrow, or the Up and
// Down keys while it has the focus, reports one step forward or back; the stepper rests at 0
// between clicks.
class ZuStepper : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit ZuStepper(QWidget* parent = nullptr);

    void stepBy(int steps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The user stepped: +1 forward (up), -1 back (down), or a multiple for Page Up and Down.
    void stepped(int steps);

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

} // namespace tallyfox
