/*
 * Builds the question asked when a run is cancelled and turns the user's choice into a
 * CancelAnswer plus two flags for the next time. The three buttons and reject() all end in
 * finish(), which stores the answer before it closes the dialogue with done(). The caller reads
 * answer() afterwards, so the sheet must still exist then: the flags are read from the radio
 * buttons themselves.
 */
#include "gui/app/CancelConfirmSheet.h"

#include "core/base/AppIdentity.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

CancelConfirmSheet::CancelConfirmSheet(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"cancelConfirmSheet"_s);
    setWindowTitle(applicationName());
    // Window-modal needs a parent window to block; without one the whole application is blocked
    // instead.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(iconSize));

    auto* question = new QLabel(tr("Stop processing the transactions?"), this);
    QFont bold = question->font();
    bold.setBold(true);
    question->setFont(bold);

    auto* choices =
        new QLabel(tr("<p><b>Stop Now</b> ends the run; nothing is written to the output file.</p>"
                      "<p><b>Finish Later</b> saves the run in a continuation file. Open that file "
                      "later and Tallyfox carries on where you left off.</p>"
                      "<p><b>Finish Now</b> does not stop: the run goes on from this transaction, "
                      "asking as before, and writes the output file when it reaches the end.</p>"),
                   this);
    choices->setTextFormat(Qt::RichText);
    choices->setWordWrap(true);

    auto* future = new QGroupBox(tr("The next time I cancel"), this);
    m_askSwitch = new QRadioButton(tr("Ask me again"), future);
    m_askSwitch->setObjectName(u"askSwitch"_s);
    m_justStopSwitch = new QRadioButton(tr("Stop at once without asking"), future);
    m_justStopSwitch->setObjectName(u"justStopSwitch"_s);
    m_justFinishLaterSwitch = new QRadioButton(tr("Finish later without asking"), future);
    m_justFinishLaterSwitch->setObjectName(u"justFinishLaterSwitch"_s);
    // The group makes the three switches exclude one another, so checking one clears the other
    // two; reject() relies on this.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (QRadioButton* box : {m_askSwitch, m_justStopSwitch, m_justFinishLaterSwitch})
        group->addButton(box);
    // One switch has to be on from the start, because an exclusive group does not choose one by
    // itself.
    m_askSwitch->setChecked(true);
    auto* hint = new QLabel(tr("You can change this later in Edit > Preferences."), future);
    // Disabled only to draw the text in grey; it has nothing to click.
    hint->setEnabled(false);
    auto* futureLayout = new QVBoxLayout(future);
    futureLayout->addWidget(m_askSwitch);
    futureLayout->addWidget(m_justStopSwitch);
    futureLayout->addWidget(m_justFinishLaterSwitch);
    futureLayout->addWidget(hint);

    auto* stopButton = new QPushButton(tr("Stop Now"), this);
    stopButton->setObjectName(u"stopButton"_s);
    auto* finishLaterButton = new QPushButton(tr("Finish Later"), this);
    finishLaterButton->setObjectName(u"finishLaterButton"_s);
    auto* finishNowButton = new QPushButton(tr("Finish Now"), this);
    finishNowButton->setObjectName(u"finishNowButton"_s);
    // Return picks the answer that loses nothing: the run goes on. The other two give up
    // autoDefault, or a button that gets the focus would become the default and Return would press
    // it.
    finishNowButton->setDefault(true);
    for (QPushButton* button : {stopButton, finishLaterButton})
        button->setAutoDefault(false);
    stopButton->setToolTip(tr("End the run now; the output file is not written."));
    finishLaterButton->setToolTip(tr("Save the run in a continuation file, to carry on later."));
    finishNowButton->setToolTip(tr("Go on with the run and write the output file at its end."));
    connect(stopButton, &QPushButton::clicked, this, [this] { finish(CancelAnswer::Stop); });
    connect(finishLaterButton, &QPushButton::clicked, this, [this] { finish(CancelAnswer::FinishLater); });
    connect(finishNowButton, &QPushButton::clicked, this, [this] { finish(CancelAnswer::FinishNow); });

    auto* text = new QVBoxLayout;
    text->addWidget(question);
    text->addWidget(choices);
    text->addWidget(future);

    auto* body = new QHBoxLayout;
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addSpacing(8);
    body->addLayout(text, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(stopButton);
    buttons->addStretch(1);
    buttons->addWidget(finishLaterButton);
    buttons->addWidget(finishNowButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    // Wide enough for the explanations at any font, and exactly as large as its content: a
    // minimum set on the window, or the screen's share a dialogue is given, would cut the texts.
    choices->setMinimumWidth(choices->fontMetrics().averageCharWidth() * 56);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    finishNowButton->setFocus();
}

// The ask switch is not reported itself: both flags false means ask again. At most one of the two
// is true. Before a button is pressed the answer is FinishNow, the initial value of m_answer.
CancelSheetAnswer CancelConfirmSheet::answer() const
{
    return {m_answer, m_justStopSwitch->isChecked(), m_justFinishLaterSwitch->isChecked()};
}

void CancelConfirmSheet::reject()
{
    // Escape or closing the sheet: the run goes on and the next time is asked again.
    m_askSwitch->setChecked(true);
    finish(CancelAnswer::FinishNow);
}

// The dialogue's result code is the number of the answer, not Accepted or Rejected, so a caller
// should read answer() rather than compare the result with those. done() is used because accept()
// and reject() would set their own codes.
void CancelConfirmSheet::finish(CancelAnswer answer)
{
    m_answer = answer;
    done(int(answer));
}

} // namespace tallyfox
