#pragma once

#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"
#include "core/rules/InstructionDialog.h"
#include "core/rules/ZuDescriptionMatchFormatter.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tallyfox {

class SplitTableView;
class ZuFilteredLineEdit;
class ZuNSComboBoxPlus;

// The instruction window ("instructionWindow"): one instruction with its amount instructions
// and splits, over the logic of InstructionDialog. It renders the state the logic computes,
// hands every edit, switch and split action back to it with what the fields hold, and ends with
// the logic's save, cancel and delete. Modal. Every control carries its outlet name as
// objectName (matchText, categoryText, useDescriptionSwitch, amountText, splitsTable,
// amountSplitsTable, saveChangesButton, deleteInstructionButton, cancelButton, ...); the tabs of
// instructionTabView are instructionTab and amountTab. Save is the default button (Return);
// Escape, Ctrl+. and closing the window are Cancel.
//
// Typing: the match field takes what the match rule allows (in prefix mode, with a description
// to keep matching, it can only be shortened); the description and category fields complete
// from their lists, falling back to what was typed; the amount field holds only the
// instruction's amounts; the split tables' category cells complete from the category list.
//
// Opened with InstructionWindow::run by the instruction list and, through the bank converter's
// editInstruction hook, by the confirmation dialogue (gui/rules/Editors.h installs both).
class InstructionWindow final : public QDialog {
    Q_OBJECT
public:
    // Opens the window on `instruction` (with the description it must go on matching, if any)
    // over `parent` and returns when it has closed; `didEnd` has then been called, after the
    // window went and what it saved was written.
    static void run(QWidget* parent, Prompts& prompts, const InstructionRecord& instruction,
                    const std::optional<QString>& mustMatch, InstructionDialog::DidEnd didEnd);

    explicit InstructionWindow(InstructionDialog& logic, QWidget* parent = nullptr);
    ~InstructionWindow() override;

    void render(const InstructionDialogState& state);
    // What the fields and switches hold now.
    InstructionInput input() const;

    // Save (when it is enabled) and Cancel, as the logic decides.
    void accept() override;
    void reject() override;

private:
    QWidget* buildMatchPart();
    QWidget* buildInstructionTab();
    QWidget* buildAmountTab();
    QWidget* buildButtons();

    // Renders what an action of the logic answers, with the cursor where it puts it.
    void showAnswer(const InstructionDialogState& state);
    void typed(InstructionField field);
    // Cells being edited in the split tables are stored before any other action.
    void endCellEditing();

    InstructionDialog& m_logic;
    Descriptions m_newDescriptions;
    Descriptions m_amountDescriptions;
    Categories m_categories;
    Categories m_amountCategories;
    ZuDescriptionMatchFormatter m_matchFormatter;
    FocusControl m_shownFocus;
    bool m_rendering = false;

    QLabel* m_matchLabel = nullptr;
    ZuFilteredLineEdit* m_matchText = nullptr;
    QLabel* m_matchDescriptionHelp = nullptr;
    QLabel* m_notContainedLabel = nullptr;

    QTabWidget* m_instructionTabView = nullptr;
    QWidget* m_instructionTab = nullptr;
    QWidget* m_amountTab = nullptr;

    QCheckBox* m_useDescriptionSwitch = nullptr;
    ZuNSComboBoxPlus* m_newDescriptionText = nullptr;
    QCheckBox* m_useMemoSwitch = nullptr;
    QLineEdit* m_newMemoText = nullptr;
    QWidget* m_nonSplitsView = nullptr;
    ZuNSComboBoxPlus* m_categoryText = nullptr;
    QLabel* m_categoryNewLabel = nullptr;
    QWidget* m_splitsView = nullptr;
    SplitTableView* m_splitsTable = nullptr;
    QPushButton* m_splitsDeleteSelectedSplitButton = nullptr;
    QCheckBox* m_categoryConfirmSwitch = nullptr;
    QCheckBox* m_extractNumberSwitch = nullptr;

    ZuNSComboBoxPlus* m_amountText = nullptr;
    ZuNSComboBoxPlus* m_amountDescriptionText = nullptr;
    QWidget* m_amountNonSplitsView = nullptr;
    ZuNSComboBoxPlus* m_amountCategoryText = nullptr;
    QLabel* m_amountCategoryNewLabel = nullptr;
    QWidget* m_amountSplitsView = nullptr;
    SplitTableView* m_amountSplitsTable = nullptr;
    QPushButton* m_amountDeleteSelectedSplitButton = nullptr;
    QCheckBox* m_amountUseMemoSwitch = nullptr;
    QLineEdit* m_amountMemoText = nullptr;
    QCheckBox* m_amountConfirmSwitch = nullptr;

    QPushButton* m_addRemoveSplitsButton = nullptr;
    QPushButton* m_saveChangesButton = nullptr;
};

} // namespace tallyfox
