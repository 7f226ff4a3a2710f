/*
 * Shows output formats in two modal dialogs: one edits a single format's fields and columns, the
 * other lists the formats and opens the first for a row. In the format window each user action
 * goes to OutputFormatEditor, and most are followed by render, which sets the controls again from
 * the editor's state; the m_rendering flag keeps those settings from coming back as user actions.
 * The list window shares its table with EditOutputFormats through a pointer and a delegate. The
 * installer at the end gives the controller a callback that runs the format window for a new
 * format and puts the saved name in the main window.
 */
#include "gui/outformat/OutputFormatWindows.h"

#include "core/app/Controller.h"
#include "core/outformat/OutputFormatEditor.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "gui/widgets/ZuCellTableViewArray.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// The window has one column table for all the sets; render gives it the object name of the set it
// currently shows. A value outside the cases yields an empty name.
QString viewName(ColumnSet set)
{
    switch (set) {
    case ColumnSet::bankCCAmount:
        return u"bankCCAmountView"_s;
    case ColumnSet::bankCC:
        return u"bankCCView"_s;
    case ColumnSet::investmentAmount:
        return u"investmentAmountView"_s;
    case ColumnSet::investmentAmountQ2003:
        return u"investmentAmountQ2003View"_s;
    case ColumnSet::investment:
        return u"investmentView"_s;
    case ColumnSet::investmentQ2003:
        return u"investmentQ2003View"_s;
    }
    return {};
}

// A row of choices, each button named and tagged.
QButtonGroup* choices(QWidget* owner, QBoxLayout* row, const QList<std::pair<QString, QString>>& buttons)
{
    auto* group = new QButtonGroup(owner);
    // Tags count from 0 in list order and are what the editor receives and what render looks
    // buttons up by. Bank, Credit card and Investment thus are 0, 1 and 2, so reordering a list
    // passed in changes what its tags mean.
    int tag = 0;
    for (const auto& [name, title] : buttons) {
        auto* button = new QRadioButton(title, owner);
        button->setObjectName(name);
        group->addButton(button, tag++);
        row->addWidget(button);
    }
    row->addStretch(1);
    return group;
}

} // namespace

// ---- The format window ----

qsizetype OutputFormatWindow::run(QWidget* parent, OutputFormats& formats, qsizetype index,
                                  const QString& name, std::optional<qint64> inputType)
{
    OutputFormatEditor editor(formats);
    const bool quicken2003 = Preferences::isOn(options::quicken2003);
    // An input type means a new format: index is then not used. Without one, the format at index
    // is opened.
    if (inputType)
        editor.openNew(name, *inputType, quicken2003);
    else
        editor.open(index, name, false, quicken2003);
    OutputFormatWindow window(editor, parent);
    if (window.exec() != QDialog::Accepted)
        return editor.cancel();
    // accept stores this property before it closes the window, so it is set whenever exec answers
    // Accepted. A cancelled window returns whatever the editor's cancel() answers instead.
    return window.property("savedPosition").value<qsizetype>();
}

OutputFormatWindow::OutputFormatWindow(OutputFormatEditor& editor, QWidget* parent)
    : QDialog(parent), m_editor(editor)
{
    setObjectName(u"defineOutputFormatWindow"_s);
    setModal(true);
    setSizeGripEnabled(true);

    auto* form = m_form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"nameText"_s);
    form->addRow(tr("Name:"), m_name);
    m_errorMsg = new QLabel(this);
    m_errorMsg->setObjectName(u"errorMsg"_s);
    m_errorMsg->setStyleSheet(u"color: #b00020;"_s);
    form->addRow(QString(), m_errorMsg);

    auto* separatorRow = new QHBoxLayout;
    m_separator = choices(this, separatorRow,
                          {{u"commaButton"_s, tr("Comma-separated")}, {u"tabButton"_s, tr("Tab-separated")}});
    form->addRow(tr("Separator:"), separatorRow);
    auto* typeRow = new QHBoxLayout;
    m_type = choices(this, typeRow,
                     {{u"bankButton"_s, tr("Bank")},
                      {u"creditCardButton"_s, tr("Credit card")},
                      {u"investmentButton"_s, tr("Investment")}});
    form->addRow(tr("Account type:"), typeRow);
    auto* amountRow = new QHBoxLayout;
    m_amount = choices(this, amountRow,
                       {{u"amountButton"_s, tr("One signed amount column")},
                        {u"debitCreditButton"_s, tr("Debit and credit columns")}});
    form->addRow(tr("Amounts:"), amountRow);

    m_splitsView = new QWidget(this);
    m_splitsView->setObjectName(u"splitsView"_s);
    auto* splitsRow = new QHBoxLayout(m_splitsView);
    splitsRow->setContentsMargins(0, 0, 0, 0);
    m_splits = new QComboBox(m_splitsView);
    m_splits->setObjectName(u"splitsPopup"_s);
    m_splits->addItems({tr("Splits are not written"), tr("Each split on a line of its own"),
                        tr("Splits written in the Splits column")});
    splitsRow->addWidget(m_splits);
    splitsRow->addStretch(1);
    form->addRow(tr("Splits:"), m_splitsView);

    auto* dateRow = new QHBoxLayout;
    m_reformatDate = new QCheckBox(tr("Write dates as"), this);
    m_reformatDate->setObjectName(u"reformatDateSwitch"_s);
    m_reformatDateFormat = new QLineEdit(this);
    m_reformatDateFormat->setObjectName(u"reformatDateFormat"_s);
    m_reformatDateFormat->setToolTip(tr("%d day, %m month, %b or %B month name, %y or %Y year"));
    m_reformatDateFormat->setMaximumWidth(160);
    dateRow->addWidget(m_reformatDate);
    dateRow->addWidget(m_reformatDateFormat);
    dateRow->addStretch(1);
    form->addRow(tr("Dates:"), dateRow);

    auto* columnsBox =
        new QGroupBox(tr("Columns: tick those to write, drag a title to change the order"), this);
    auto* columnsLayout = new QVBoxLayout(columnsBox);
    // One row and no columns yet: render adds a column for each output column, with its tick box
    // in row 0.
    m_columns = new QTableWidget(1, 0, columnsBox);
    m_columns->verticalHeader()->hide();
    m_columns->horizontalHeader()->setSectionsMovable(true);
    m_columns->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_columns->setSelectionMode(QAbstractItemView::NoSelection);
    m_columns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_columns->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_columns->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for the header, one row of default height and 24 pixels more. The vertical scroll bar
    // is off, so a row that outgrew this height would be cut off.
    m_columns->setFixedHeight(m_columns->horizontalHeader()->sizeHint().height() +
                              m_columns->verticalHeader()->defaultSectionSize() + 24);
    columnsLayout->addWidget(m_columns);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    m_okButton->setObjectName(u"okButton"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cancelButton"_s);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(columnsBox);
    layout->addWidget(buttons);

    // textEdited, idClicked and activated are emitted for user input only, not when render calls
    // setText, setChecked or setCurrentIndex, so these handlers need no m_rendering test.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_editor.nameChanged(text);
        render();
    });
    connect(m_separator, &QButtonGroup::idClicked, this, [this](int tag) {
        m_editor.separatorChosen(tag);
        render();
    });
    connect(m_type, &QButtonGroup::idClicked, this, [this](int tag) {
        m_editor.typeChosen(tag);
        render();
    });
    connect(m_amount, &QButtonGroup::idClicked, this, [this](int tag) {
        m_editor.amountChosen(tag);
        render();
    });
    connect(m_splits, &QComboBox::activated, this, [this](int item) {
        m_editor.splitsChosen(item);
        render();
    });
    // toggled is also emitted when render calls setChecked; without the test that would report the
    // editor's own value back to it and start a nested render.
    connect(m_reformatDate, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_rendering) {
            m_editor.reformatDateSwitched(on);
            render();
        }
    });
    connect(m_reformatDateFormat, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_editor.reformatDateFormatChanged(text); });
    // Filling the cells in render emits itemChanged too, hence the test. There is no render here
    // because it would replace, and so delete, the item whose change is being reported.
    connect(m_columns, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_rendering)
            return;
        // The editor counts columns in the order shown, while an item knows its logical column.
        // After a drag the two can differ until the next render: logical column 0 dragged to the
        // third place is reported as 2.
        m_editor.columnWrittenChanged(m_columns->horizontalHeader()->visualIndex(item->column()),
                                      item->checkState() == Qt::Checked);
    });
    // The moveSection calls in render emit sectionMoved as well; unfiltered, restoring the header
    // would be taken for another drag and change the editor's order again.
    connect(m_columns->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int oldVisual, int newVisual) {
                if (!m_rendering)
                    columnDragged(oldVisual, newVisual);
            });
    connect(buttons, &QDialogButtonBox::accepted, this, &OutputFormatWindow::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Rendered before sizing, so that the size hint counts the real texts and the visible rows.
    // The width is at least 720: a hint of 600 gives 720, one of 800 stays 800.
    render();
    resize(std::max(sizeHint().width(), 720), sizeHint().height());
}

void OutputFormatWindow::columnDragged(int oldVisual, int newVisual)
{
    // The editor must learn the new order before the delayed render runs, since render puts the
    // header back into logical order and relies on the editor's columns to show the move.
    m_editor.columnMoved(oldVisual, newVisual);
    // The header is laid out anew from the editor's order once the drag has ended.
    QTimer::singleShot(0, this, &OutputFormatWindow::render);
}

void OutputFormatWindow::render()
{
    // Stays set until the last line. A return added in between would leave it set and make the
    // window ignore ticks, drags and the date switch.
    m_rendering = true;
    const OutputFormatWindowState& state = m_editor.state();
    setWindowTitle(state.windowTitle);
    // setText moves the cursor to the end, so it is called only when the text differs; otherwise
    // typing in the middle of a name would lose its place after each character. The date format
    // below is treated alike.
    if (m_name->text() != state.nameText.text)
        m_name->setText(state.nameText.text);
    m_errorMsg->setText(state.errorMsg.text);
    m_errorMsg->setVisible(state.errorMsg.visible);
    m_okButton->setText(state.okButton.title);
    m_okButton->setEnabled(state.okButton.enabled);
    // The three tags must be ids that choices() assigned, as button() returns null for an unknown
    // id.
    m_separator->button(state.separatorTag)->setChecked(true);
    m_type->button(state.typeTag)->setChecked(true);
    for (QAbstractButton* button : m_type->buttons())
        button->setEnabled(state.typeEnabled);
    m_amount->button(state.amountTag)->setChecked(true);
    m_splits->setCurrentIndex(state.splitsItem);
    m_form->setRowVisible(m_splitsView, state.splitsView.visible);
    m_reformatDate->setChecked(state.reformatDate);
    if (m_reformatDateFormat->text() != state.reformatDateFormat)
        m_reformatDateFormat->setText(state.reformatDateFormat);

    m_columns->setObjectName(viewName(state.columnSet));
    QHeaderView* header = m_columns->horizontalHeader();
    // Logical and visual order the same again: the editor's order is the one shown.
    for (int visual = 0; visual < header->count(); ++visual) {
        // Places are settled from left to right, and the section fetched always lies further
        // right, so settled ones stay put. After the first of three columns is dragged to the end,
        // the logical order reads 1, 2, 0; at place 0, section 0 is moved from 2 to 0 and the
        // order is 0, 1, 2 again.
        const int logical = header->logicalIndex(visual);
        if (logical != visual)
            header->moveSection(header->visualIndex(visual), visual);
    }
    m_columns->setColumnCount(int(state.columns.size()));
    for (int i = 0; i < state.columns.size(); ++i) {
        const OutputColumn& shown = state.columns.at(i);
        // Header items and cells are made anew at each render; the table owns them and deletes the
        // ones they replace, so no pointer to an item may be kept across a render.
        auto* title = new QTableWidgetItem(shown.identifier);
        m_columns->setHorizontalHeaderItem(i, title);
        auto* cell = new QTableWidgetItem;
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        cell->setCheckState(shown.written ? Qt::Checked : Qt::Unchecked);
        m_columns->setItem(0, i, cell);
    }
    m_rendering = false;
}

void OutputFormatWindow::accept()
{
    // No position means the editor did not save: the window stays open and exec goes on. Otherwise
    // the position is stored before QDialog::accept ends exec, for run to read.
    const std::optional<qsizetype> saved = m_editor.ok();
    if (!saved)
        return;
    setProperty("savedPosition", QVariant::fromValue(*saved));
    QDialog::accept();
}

// ---- The list window ----

void OutputFormatListWindow::run(QWidget* parent, Controller& controller)
{
    OutputFormats& formats = controller.outputFormats();
    EditOutputFormats editor(formats);
    editor.disableMenuItems = [&controller] { controller.disableMenuItems(); };
    editor.enableMenuItems = [&controller] { controller.enableMenuItems(); };
    editor.beginEditing();
    OutputFormatListWindow window(editor, parent);
    // Set only once the window exists, because the format window opens over it. The captured
    // references stay valid since the callback is meant for the time of exec below.
    editor.editFormat = [&formats, &window](qsizetype index, const QString& name) {
        return OutputFormatWindow::run(&window, formats, index, name);
    };
    // The result is ignored: Done, Escape and accept all keep the changes, so endEditing takes no
    // code here.
    window.exec();
    window.hide();
    editor.endEditing();
}

OutputFormatListWindow::OutputFormatListWindow(EditOutputFormats& editor, QWidget* parent)
    : QDialog(parent), m_editor(editor)
{
    setObjectName(u"editOutputFormatsWindow"_s);
    setWindowTitle(outformattext::listTitle);
    setModal(true);
    setSizeGripEnabled(true);

    m_table = new ZuCellTableViewArray(u"outputFormatsTable"_s, this);
    // The editor works on the table through this pointer, which is good only while the window
    // lives; run calls endEditing before the window is destroyed.
    m_editor.table = &m_table->table();
    m_duplicateButton = new QPushButton(tr("Duplicate"), this);
    m_duplicateButton->setObjectName(u"duplicateButton"_s);
    // Push buttons in a QDialog are auto-default, so Return could press one while the user works
    // in the list. This one and Done are both taken out of that.
    m_duplicateButton->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* done = buttons->button(QDialogButtonBox::Close);
    done->setObjectName(u"doneButton"_s);
    done->setText(tr("Done"));
    done->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &OutputFormatListWindow::reject);
    connect(m_duplicateButton, &QPushButton::clicked, this, [this] {
        const QList<qsizetype> rows = m_table->table().state().selectedRows;
        // The rule that enables the button is asked again with the selection at the moment of the
        // click, before its first row is used.
        if (!EditOutputFormats::duplicateEnabled(rows))
            return;
        const std::optional<qsizetype> copy = m_editor.duplicate(rows.first());
        // Without a copy the selection stays as it was; the reload and the button update below
        // happen either way.
        if (copy) {
            m_table->table().selectRow(*copy);
            m_table->table().scrollRowToVisible(*copy);
        }
        m_table->reloadData();
        updateDuplicate();
    });

    auto* row = new QHBoxLayout;
    row->addWidget(m_duplicateButton);
    row->addStretch(1);
    row->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(new QLabel(
        tr("Double-click a format to change its columns; click its name once to rename it."), this));
    layout->addWidget(m_table, 1);
    layout->addLayout(row);

    ListTableDelegate delegate = m_editor.delegate();
    // The editor's own handler is saved before it is replaced and called first, so the editor
    // still hears of selection changes. This must be done before initWithArray receives the
    // delegate.
    const auto selectionChanged = delegate.selectionDidChange;
    delegate.selectionDidChange = [this, selectionChanged] {
        if (selectionChanged)
            selectionChanged();
        updateDuplicate();
    };
    m_table->initWithArray(m_editor.list(), EditOutputFormats::columns(), EditOutputFormats::keys(),
                           delegate);
    // Sets the button for the initial selection, without waiting for a first selection change.
    updateDuplicate();
    resize(420, 400);
}

void OutputFormatListWindow::updateDuplicate()
{
    m_duplicateButton->setEnabled(EditOutputFormats::duplicateEnabled(m_table->table().state().selectedRows));
}

void OutputFormatListWindow::accept()
{
    // ok() is called for its effect on the table; its code is dropped, as run does not look at the
    // result.
    m_table->ok();
    QDialog::accept();
}

void OutputFormatListWindow::reject()
{
    // Every change is stored as it is made: closing keeps them.
    m_table->ok();
    QDialog::reject();
}

void installOutputFormatEditor(Controller& controller, QWidget* parent)
{
    // The QPointer turns null if the parent is deleted, in which case the format window opens
    // without a parent.
    controller.editOutputFormat = [&controller, owner = QPointer<QWidget>(parent)](const QString& name,
                                                                                   qint64 inputType) {
        OutputFormats& formats = controller.outputFormats();
        const qsizetype saved = OutputFormatWindow::run(owner, formats, -1, name, inputType);
        // Fetched after the window has closed, so that it includes the format just saved. With
        // three formats, positions 0 to 2 pass the test below, while -1 or 3 answers false and
        // leaves the main window's field alone.
        const QVariantList list = formats.getOutputFormatsArray();
        if (saved < 0 || saved >= list.size())
            return false;
        // The name comes from the stored format, not from the argument, because the user may have
        // changed it in the window.
        controller.controlTextDidChange(MainWindowField::outputFormatText,
                                        list.at(saved).toMap().value(outformat::name).toString());
        return true;
    };
}

} // namespace tallyfox
