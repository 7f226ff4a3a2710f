/*
 * Runs the modal windows in which input formats are listed, duplicated, edited and stripped of
 * type or security mappings. The decisions lie with EditFormats for the list and InputFormatEditor
 * for one format; the windows pass edits on and show the state that comes back. run brackets the
 * list window with beginEditing and endEditing. From there editFormat opens one record in a window
 * of its own and puts it back only after acceptance, and deleteMappings opens the mappings table
 * and reports how it ended. Each inner window runs to its end before the list goes on.
 */
#include "gui/informat/InputFormatEditorWindows.h"

#include "core/app/Controller.h"
#include "core/informat/Formats.h"
#include "core/informat/InputFormatEditor.h"
#include "core/invest/QuickenTypes.h"
#include "gui/widgets/HelpButton.h"
#include "gui/widgets/ZuCellEditing.h"
#include "gui/widgets/ZuCellTableViewArray.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// The switch has no default, so a compiler can warn about a group left out; a value outside the
// cases gets an empty title.
QString tabTitle(FormatFieldGroup group)
{
    switch (group) {
    case FormatFieldGroup::general:
        return QObject::tr("General");
    case FormatFieldGroup::dates:
        return QObject::tr("Dates");
    case FormatFieldGroup::columns:
        return QObject::tr("Columns");
    case FormatFieldGroup::bankAmounts:
        return QObject::tr("Bank Amounts");
    case FormatFieldGroup::investmentColumns:
        return QObject::tr("Investment");
    case FormatFieldGroup::labels:
        return QObject::tr("Labels");
    }
    return {};
}

// An empty hint means that the tab gets no hint label at all, so a group without a case needs
// nothing more.
QString tabHint(FormatFieldGroup group)
{
    switch (group) {
    case FormatFieldGroup::columns:
    case FormatFieldGroup::investmentColumns:
        return QObject::tr(
            "The column of each value, 0 for the first; empty when the text has no such column.");
    case FormatFieldGroup::bankAmounts:
        return QObject::tr(
            "The amounts of a bank or credit-card text: one column, a column for debits and one "
            "for credits, or one column with a debit or credit mark beside it.");
    case FormatFieldGroup::labels:
        return QObject::tr(
            "For values without a column of their own: the text written just before the value, "
            "or just after it.");
    default:
        return {};
    }
}

} // namespace

// ---- The list window ----

int InputFormatListWindow::run(QWidget* parent, Controller& controller)
{
    // Declared before the window, so it is destroyed after it: the window keeps a reference to
    // this editor for its whole life.
    EditFormats editor(controller.formats());
    editor.disableMenuItems = [&controller] { controller.disableMenuItems(); };
    editor.enableMenuItems = [&controller] { controller.enableMenuItems(); };
    // A type number without an entry is shown as its digits, so an unknown 9999 reads "9999"
    // rather than leaving the name blank.
    editor.displayNameOfType = [](int type) {
        const QuickenType* entry = quickenType(type);
        return entry ? entry->displayName : QString::number(type);
    };
    // Has to come before the window is built, because the constructor already takes the list and
    // the delegate from the editor.
    editor.beginEditing();
    InputFormatListWindow window(editor, parent);
    window.m_table->view()->setFocus();
    const int code = window.exec();
    window.hide();
    // The window still exists here, so the table pointer its constructor gave the editor is still
    // valid. The code is the one accept or reject got from the table.
    editor.endEditing(code);
    return code;
}

InputFormatListWindow::InputFormatListWindow(EditFormats& editor, QWidget* parent)
    : QDialog(parent), m_editor(editor)
{
    setObjectName(u"editExtractFormatsWindow"_s);
    setWindowTitle(informateditortext::listTitle);
    setModal(true);
    setSizeGripEnabled(true);

    m_table = new ZuCellTableViewArray(u"extractFormatsTable"_s, this);
    // Formats are learned from a sample, not typed in.
    m_table->setAddButtonShown(false);
    // The editor only borrows this table; m_table owns it, and the pointer is good for as long as
    // the window lives.
    m_editor.table = &m_table->table();

    m_duplicateButton = new QPushButton(tr("Duplicate"), this);
    m_duplicateButton->setObjectName(u"duplicateButton"_s);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return could then
    // press this one instead of the dialogue's default button.
    m_duplicateButton->setAutoDefault(false);
    m_editButton = new QPushButton(tr("Edit Format…"), this);
    m_editButton->setObjectName(u"editFormatButton"_s);
    m_editButton->setAutoDefault(false);
    m_gearButton = new QPushButton(tr("Mappings"), this);
    m_gearButton->setObjectName(u"gearPopupButton"_s);
    m_gearButton->setAutoDefault(false);
    auto* gear = new QMenu(m_gearButton);
    m_deleteTypeItem = gear->addAction(tr("Delete Types…"));
    m_deleteTypeItem->setObjectName(u"deleteTypeMenuItem"_s);
    m_deleteSecurityItem = gear->addAction(tr("Delete Securities…"));
    m_deleteSecurityItem->setObjectName(u"deleteSecurityMenuItem"_s);
    m_gearButton->setMenu(gear);

    connect(m_duplicateButton, &QPushButton::clicked, this, &InputFormatListWindow::duplicate);
    connect(m_editButton, &QPushButton::clicked, this, &InputFormatListWindow::editFormat);
    connect(m_deleteTypeItem, &QAction::triggered, this, [this] { deleteMappings(true); });
    connect(m_deleteSecurityItem, &QAction::triggered, this, [this] { deleteMappings(false); });

    auto* hint =
        new QLabel(tr("Double-click a name or match text to change it; untick Warn to read a format's "
                      "unreadable transactions without a warning."),
                   this);
    hint->setWordWrap(true);
    m_table->addToButtonRow(m_duplicateButton);
    m_table->addToButtonRow(m_editButton);
    m_table->addToButtonRow(m_gearButton);
    auto* row = new QHBoxLayout;
    row->addWidget(helpButtonFor(u"inputFormatsHelpButton"_s, u"EditFormats"_s, this));
    row->addStretch(1);
    row->addWidget(listTableButtons(this));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(hint);
    layout->addWidget(m_table, 1);
    layout->addLayout(row);

    // This is the window's own copy of the delegate, with the selection callback replaced. The
    // callback touches the buttons and the menu items, so they have to exist before initWithArray
    // is handed the delegate.
    ListTableDelegate delegate = m_editor.delegate();
    delegate.selectionDidChange = [this] { updateButtons(); };
    m_table->initWithArray(m_editor.list(), EditFormats::columns(), EditFormats::keys(), delegate);
    // The check box takes what it needs; the texts share the rest.
    m_table->view()->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Sets the buttons for the opening state without relying on a selection callback having come
    // during the filling.
    updateButtons();
    resize(640, 440);
}

// The Mappings button has a state of its own besides those of its two menu items. Call this after
// whatever may change the selection or the list.
void InputFormatListWindow::updateButtons()
{
    const EditFormatsButtons buttons = m_editor.buttons();
    m_duplicateButton->setEnabled(buttons.duplicateButton.enabled);
    m_editButton->setEnabled(buttons.editButton.enabled);
    m_deleteTypeItem->setEnabled(buttons.deleteTypeMenuItem.enabled);
    m_deleteSecurityItem->setEnabled(buttons.deleteSecurityMenuItem.enabled);
    m_gearButton->setEnabled(buttons.gearPopupButton.enabled);
}

void InputFormatListWindow::duplicate()
{
    // An open cell edit is ended first, so that the entry is not duplicated while one of its cells
    // is still being edited.
    m_table->view()->endEditing(true);
    if (m_editor.duplicateSelectedTableEntry())
        m_table->reloadData();
    updateButtons();
}

void InputFormatListWindow::editFormat()
{
    m_table->view()->endEditing(true);
    // Read after the cell edit has ended. With no row or several rows selected there is no single
    // format to open, and nothing happens.
    const QList<qsizetype> rows = m_table->table().state().selectedRows;
    if (rows.size() != 1)
        return;
    const qsizetype row = rows.first();
    const std::optional<InputFormatRecord> record = m_editor.recordAt(row);
    if (!record)
        return;
    InputFormatEditor editor;
    // The row goes along with the name so the check knows which entry is being edited. It is
    // captured by value and stays right because the modal window keeps the user out of the list
    // meanwhile.
    editor.open(*record, [this, row](const QString& name) { return m_editor.nameTakenByOther(name, row); });
    InputFormatWindow window(editor, this);
    if (window.exec() != QDialog::Accepted)
        return;
    // This is the second call of ok(): InputFormatWindow::accept made the first to decide whether
    // the window may close. The call therefore has to be repeatable, and a cancelled window never
    // gets this far, which leaves the list as it was.
    if (const std::optional<InputFormatRecord> edited = editor.ok()) {
        // The record may land on another row than it came from, so selecting and scrolling use the
        // returned row. If row 4 comes back as 1, row 1 is selected.
        const qsizetype at = m_editor.replaceRecord(row, *edited);
        m_table->table().selectRow(at);
        m_table->table().scrollRowToVisible(at);
        m_table->reloadData();
    }
    updateButtons();
}

void InputFormatListWindow::deleteMappings(bool types)
{
    m_table->view()->endEditing(true);
    const std::optional<FormatMappingWindow> shown =
        types ? m_editor.deleteTypes() : m_editor.deleteSecurities();
    // Without a description of the window there is nothing to show, and endMappings is not called
    // either.
    if (!shown)
        return;
    FormatMappingsWindow window(types, shown->title, this);
    window.table()->initWithArray(m_editor.mappings(), shown->columns, shown->keys, shown->delegate);
    // The type's name is the long one: it takes the room the others leave.
    if (types) {
        QHeaderView* header = window.table()->view()->horizontalHeader();
        for (int column = 0; column < int(shown->columns.size()); ++column)
            header->setSectionResizeMode(column,
                                         column == 1 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
    const int code = window.exec();
    // Reached after OK and Cancel alike, with 1 for accepted and 0 for anything else. The mappings
    // table has had its own ok() or cancel() by then, because the window calls it before exec
    // returns.
    m_editor.endMappings(code == QDialog::Accepted ? 1 : 0);
    m_table->reloadData();
    updateButtons();
}

// The table's answer, not QDialog::Accepted, becomes the result of exec, and run hands it to
// endEditing. Calling QDialog::accept here would lose that code.
void InputFormatListWindow::accept()
{
    done(m_table->ok());
}

// Escape comes through here too, so the table's cancel() runs for it as it does for the Cancel
// button.
void InputFormatListWindow::reject()
{
    done(m_table->cancel());
}

// ---- The mapping windows ----

FormatMappingsWindow::FormatMappingsWindow(bool types, const QString& title, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(types ? u"extractFormatDeleteTypeWindow"_s : u"extractFormatDeleteSecurityWindow"_s);
    setWindowTitle(title);
    setModal(true);
    setSizeGripEnabled(true);
    auto* hint =
        new QLabel(types ? tr("Delete a type mapping and Tallyfox asks for the type again the next time "
                              "the input holds that type text.")
                         : tr("Delete a security mapping and Tallyfox asks for the security again the "
                              "next time the input names it."),
                   this);
    hint->setWordWrap(true);
    m_table = new ZuCellTableViewArray(types ? u"typesTable"_s : u"securitiesTable"_s, this);
    m_table->setAddButtonShown(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(hint);
    layout->addWidget(m_table, 1);
    layout->addWidget(listTableButtons(this));
    resize(types ? 640 : 480, 380);
}

// The table finishes first, since closing lets deleteMappings go on to endMappings. The result is
// QDialog's own code, which deleteMappings compares with Accepted.
void FormatMappingsWindow::accept()
{
    m_table->ok();
    QDialog::accept();
}

void FormatMappingsWindow::reject()
{
    m_table->cancel();
    QDialog::reject();
}

// ---- The format window ----

InputFormatWindow::InputFormatWindow(InputFormatEditor& editor, QWidget* parent)
    : QDialog(parent), m_editor(editor)
{
    setObjectName(u"editInputFormatWindow"_s);
    setModal(true);
    setSizeGripEnabled(true);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(u"formatTabs"_s);
    // One form per group, made when the first field of that group turns up. The tabs thus follow
    // the order of first appearance, and a group's fields need not be adjacent: general, dates,
    // general gives two tabs, with the third field on the first.
    QHash<int, QFormLayout*> forms;
    for (const FormatFieldSpec& spec : formatFieldSpecs()) {
        const int group = int(spec.group);
        if (!forms.contains(group)) {
            auto* page = new QWidget(tabs);
            auto* pageLayout = new QVBoxLayout(page);
            const QString hintText = tabHint(spec.group);
            if (!hintText.isEmpty()) {
                auto* hint = new QLabel(hintText, page);
                hint->setWordWrap(true);
                pageLayout->addWidget(hint);
            }
            auto* form = new QFormLayout;
            form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
            pageLayout->addLayout(form);
            pageLayout->addStretch(1);
            tabs->addTab(page, tabTitle(spec.group));
            forms.insert(group, form);
        }
        QFormLayout* form = forms.value(group);
        // Gives the tab page, because the form was nested in the page's layout when it was made.
        QWidget* page = form->parentWidget();
        const QString key = spec.key;
        switch (spec.kind) {
        case FormatFieldKind::flag:
        case FormatFieldKind::boolean: {
            auto* box = new QCheckBox(spec.label, page);
            // toggled also fires when render calls setChecked, so the guard keeps a state being
            // shown from going back to the editor as a user's edit. The other two kinds need no
            // guard: activated and textEdited come from user action alone.
            connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
                if (m_rendering)
                    return;
                m_editor.switched(key, on);
                // The whole window is shown anew, since the editor's answer covers the text, the
                // enabling, the error line and the OK button together.
                render();
            });
            form->addRow(QString(), box);
            m_controls.insert(key, box);
            break;
        }
        case FormatFieldKind::choice: {
            auto* popup = new QComboBox(page);
            popup->addItems(spec.choices);
            connect(popup, &QComboBox::activated, this, [this, key](int item) {
                m_editor.chosen(key, item);
                render();
            });
            form->addRow(spec.label + u':', popup);
            m_controls.insert(key, popup);
            break;
        }
        default: {
            auto* field = new QLineEdit(page);
            field->setPlaceholderText(spec.whenEmpty);
            // Kinds other than text that end up in this branch get a narrow field; text fields may
            // grow with the window.
            if (spec.kind != FormatFieldKind::text)
                field->setMaximumWidth(80);
            connect(field, &QLineEdit::textEdited, this, [this, key](const QString& text) {
                m_editor.textChanged(key, text);
                render();
            });
            form->addRow(spec.label + u':', field);
            m_controls.insert(key, field);
            break;
        }
        }
        // Relies on each branch above having put its control in the map; a new kind that forgets
        // to would dereference null here.
        m_controls.value(key)->setObjectName(key);
    }

    m_errorMsg = new QLabel(this);
    m_errorMsg->setObjectName(u"errorMsg"_s);
    // Plain text keeps characters such as < in a message from being read as markup.
    m_errorMsg->setTextFormat(Qt::PlainText);
    m_errorMsg->setWordWrap(true);
    QPalette warning = m_errorMsg->palette();
    warning.setColor(QPalette::WindowText, QColor(0xB0, 0x1C, 0x1C));
    m_errorMsg->setPalette(warning);
    QDialogButtonBox* buttons = listTableButtons(this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    m_okButton->setText(tr("Accept Changes"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(tabs, 1);
    layout->addWidget(m_errorMsg);
    layout->addWidget(buttons);
    // Comes after the error label, the OK button and the layout are in place, because render uses
    // all three.
    render();
    resize(std::max(sizeHint().width(), 600), sizeHint().height());
}

void InputFormatWindow::render()
{
    // Stays set until the end of the method. Without it a changed check box would call the editor
    // and start a nested render while the loop below still walks the editor's state by reference.
    m_rendering = true;
    const InputFormatWindowState& state = m_editor.state();
    setWindowTitle(state.windowTitle);
    for (const FormatFieldState& shown : state.fields) {
        QWidget* control = m_controls.value(shown.key);
        if (auto* field = qobject_cast<QLineEdit*>(control)) {
            // Setting a text moves the cursor to the end, even when the text is the same. While
            // the user types in the middle of a field, the equal text is left alone and the cursor
            // stays put.
            if (field->text() != shown.text)
                field->setText(shown.text);
        } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
            box->setChecked(shown.on);
        } else if (auto* popup = qobject_cast<QComboBox*>(control)) {
            popup->setCurrentIndex(shown.choice);
        }
        // A state key without a control gives null; the casts above then all fail and the entry is
        // skipped.
        if (control)
            control->setEnabled(shown.enabled);
    }
    m_errorMsg->setText(state.errorMsg.text);
    m_errorMsg->setVisible(state.errorMsg.visible);
    m_okButton->setEnabled(state.okButton.enabled);
    // The line that says what is wrong takes its room below the tabs: the window grows for it
    // rather than squeeze the tab shown.
    if (QLayout* shown = layout()) {
        // Brings the layout up to date with the error line just shown or hidden, so that the sizes
        // read next count it.
        shown->activate();
        const QSize least = minimumSizeHint();
        // The tabs' hints wrap: their height is the one they need at the window's width.
        const int height = std::max(
            least.height(), shown->hasHeightForWidth() ? shown->totalMinimumHeightForWidth(width()) : 0);
        // The window only grows here. At 600 by 400 with 430 needed it becomes 600 by 430, and it
        // keeps that height once the message is gone.
        if (width() < least.width() || this->height() < height)
            resize(std::max(width(), least.width()), std::max(this->height(), height));
    }
    m_rendering = false;
}

// When the editor yields no record the window stays open with the edits in it. The record itself
// is not kept here; editFormat asks for it again after exec.
void InputFormatWindow::accept()
{
    if (m_editor.ok())
        QDialog::accept();
}

} // namespace tallyfox
