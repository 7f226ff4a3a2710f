#include "gui/widgets/ZuNSComboBoxPlus.h"

#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

namespace tallyfox {

ZuNSComboBoxPlus::ZuNSComboBoxPlus(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(18);
    QLineEdit* edit = lineEdit();
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, &ZuNSComboBoxPlus::lineTextEdited);
    connect(edit, &QLineEdit::cursorPositionChanged, this, [this] {
        if (!m_applying)
            remember();
    });
    connect(edit, &QLineEdit::selectionChanged, this, [this] {
        if (!m_applying)
            remember();
    });
    connect(edit, &QLineEdit::returnPressed, this, &ZuNSComboBoxPlus::returnPressed);
    connect(this, &QComboBox::activated, this, [this](int index) {
        remember();
        Q_EMIT itemChosen(index);
    });
}

void ZuNSComboBoxPlus::setItems(const QStringList& list)
{
    if (list == items())
        return;
    const QSignalBlocker blocker(this);
    const QString kept = text();
    const int cursor = lineEdit()->cursorPosition();
    clear();
    addItems(list);
    setCurrentIndex(-1);
    m_applying = true;
    lineEdit()->setText(kept);
    lineEdit()->setCursorPosition(std::min(cursor, int(kept.size())));
    m_applying = false;
    remember();
}

QStringList ZuNSComboBoxPlus::items() const
{
    QStringList list;
    list.reserve(count());
    for (int i = 0; i < count(); ++i)
        list.append(itemText(i));
    return list;
}

void ZuNSComboBoxPlus::setNumberOfVisibleItems(int visible, bool selectIfOnlyOne)
{
    setMaxVisibleItems(std::max(1, std::min(visible, count())));
    if (selectIfOnlyOne && count() == 1)
        setText(itemText(0));
}

QString ZuNSComboBoxPlus::text() const
{
    return lineEdit()->text();
}

void ZuNSComboBoxPlus::setText(const QString& newText)
{
    if (newText == text())
        return;
    const QSignalBlocker blocker(this);
    m_applying = true;
    lineEdit()->setText(newText);
    m_applying = false;
    remember();
}

void ZuNSComboBoxPlus::typeText(const QString& typed)
{
    QLineEdit* edit = lineEdit();
    edit->insert(typed);
    lineTextEdited(edit->text());
}

TextRange ZuNSComboBoxPlus::selectionNow() const
{
    const QLineEdit* edit = lineEdit();
    if (edit->hasSelectedText())
        return {edit->selectionStart(), edit->selectedText().size()};
    return {edit->cursorPosition(), 0};
}

void ZuNSComboBoxPlus::remember()
{
    m_lastText = lineEdit()->text();
    m_lastSelection = selectionNow();
}

void ZuNSComboBoxPlus::lineTextEdited(const QString& proposed)
{
    if (m_formatter) {
        const PartialStringCheck check = m_formatter(proposed, selectionNow(), m_lastText, m_lastSelection);
        if (check.verdict != PartialStringCheck::Verdict::Accepted) {
            QLineEdit* edit = lineEdit();
            m_applying = true;
            edit->setText(check.text);
            const int start = int(std::clamp<qsizetype>(check.selection.start, 0, check.text.size()));
            const int length =
                int(std::clamp<qsizetype>(check.selection.length, 0, check.text.size() - start));
            if (length > 0)
                edit->setSelection(start, length);
            else
                edit->setCursorPosition(start);
            m_applying = false;
        }
    }
    remember();
    Q_EMIT textEdited(lineEdit()->text());
}

bool ZuNSComboBoxPlus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::FocusIn)
        Q_EMIT editingBegan();
    return QComboBox::eventFilter(watched, event);
}

} // namespace tallyfox
