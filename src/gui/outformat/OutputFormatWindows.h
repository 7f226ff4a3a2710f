#pragma once

#include <QDialog>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace tallyfox {

class Controller;
class EditOutputFormats;
class OutputFormatEditor;
class OutputFormats;
class ZuCellTableViewArray;

// The format window: one output format created or edited over the core's OutputFormatEditor,
// which it renders after every action. Its parts carry the outlet names: "nameText",
// "errorMsg", "okButton", "cancelButton", the separator choices "commaButton" and "tabButton",
// the type choices "bankButton", "creditCardButton" and "investmentButton", the amount choices
// "amountButton" and "debitCreditButton", "splitsPopup" inside "splitsView",
// "reformatDateSwitch", "reformatDateFormat", and the column set's one-row table, named after
// the set shown ("bankCCAmountView", "bankCCView", "investmentAmountView",
// "investmentAmountQ2003View", "investmentView", "investmentQ2003View"): a check box per column,
// the columns dragged by their headers into the order they are written in.
class OutputFormatWindow : public QDialog {
    Q_OBJECT
public:
    // Runs the window modally on the format at `index` (among the formats without the QIF
    // record; -1 for a new one named `name`); answers the saved position, or `index` when
    // cancelled. `inputType` (the main window's input type code) fixes the type of a new format
    // when given.
    static qsizetype run(QWidget* parent, OutputFormats& formats, qsizetype index, const QString& name,
                         std::optional<qint64> inputType = std::nullopt);

    OutputFormatWindow(OutputFormatEditor& editor, QWidget* parent = nullptr);

    QTableWidget* columnTable() const { return m_columns; }

    void accept() override;

private:
    void render();
    void columnDragged(int oldVisual, int newVisual);

    OutputFormatEditor& m_editor;
    QFormLayout* m_form = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_errorMsg = nullptr;
    QPushButton* m_okButton = nullptr;
    QButtonGroup* m_separator = nullptr;
    QButtonGroup* m_type = nullptr;
    QButtonGroup* m_amount = nullptr;
    QWidget* m_splitsView = nullptr;
    QComboBox* m_splits = nullptr;
    QCheckBox* m_reformatDate = nullptr;
    QLineEdit* m_reformatDateFormat = nullptr;
    QTableWidget* m_columns = nullptr;
    bool m_rendering = false;
};

// The list window: the user's output formats by name in the list table ("outputFormatsTable";
// see ZuCellTableViewArray for its parts), with "duplicateButton" and "doneButton". Add and a
// double-click open the format window. Named "editOutputFormatsWindow".
class OutputFormatListWindow : public QDialog {
    Q_OBJECT
public:
    // Runs the list window modally; the session's menus are disabled meanwhile.
    static void run(QWidget* parent, Controller& controller);

    OutputFormatListWindow(EditOutputFormats& editor, QWidget* parent = nullptr);

    ZuCellTableViewArray* table() const { return m_table; }

    void accept() override;
    void reject() override;

private:
    void updateDuplicate();

    EditOutputFormats& m_editor;
    ZuCellTableViewArray* m_table = nullptr;
    QPushButton* m_duplicateButton = nullptr;
};

// Installs the format window as the session's editor of a new output format named in its
// output format field: the format is fixed to the input's account type, and once it is saved
// the field names it.
void installOutputFormatEditor(Controller& controller, QWidget* parent);

} // namespace tallyfox
