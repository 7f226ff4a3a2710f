#pragma once

#include <QDialog>
#include <QHash>

class QAction;
class QLabel;
class QPushButton;
class QWidget;

namespace tallyfox {

class Controller;
class EditFormats;
class InputFormatEditor;
class ZuCellTableViewArray;

// The input format editor's list window (Edit > Input Formats…), named
// "editExtractFormatsWindow": the stored input formats in the list table ("extractFormatsTable";
// see ZuCellTableViewArray for its parts) with their name, match text and warning check box,
// edited in place; "duplicateButton", "editFormatButton" (the format window), the pop-up button
// "gearPopupButton" with "deleteTypeMenuItem" and "deleteSecurityMenuItem" (the mapping windows),
// "okButton" and "cancelButton". OK stores the list once, Cancel nothing.
class InputFormatListWindow : public QDialog {
    Q_OBJECT
public:
    // Runs the editor over `parent` until OK or Cancel, the session's menus disabled meanwhile;
    // answers 1 for OK and 0 for Cancel.
    static int run(QWidget* parent, Controller& controller);

    InputFormatListWindow(EditFormats& editor, QWidget* parent = nullptr);

    ZuCellTableViewArray* table() const { return m_table; }

    void accept() override;
    void reject() override;

private:
    void updateButtons();
    void duplicate();
    void editFormat();
    void deleteMappings(bool types);

    EditFormats& m_editor;
    ZuCellTableViewArray* m_table = nullptr;
    QPushButton* m_duplicateButton = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_gearButton = nullptr;
    QAction* m_deleteTypeItem = nullptr;
    QAction* m_deleteSecurityItem = nullptr;
};

// A mapping window of one format: its type mappings ("extractFormatDeleteTypeWindow", table
// "typesTable") or its security mappings ("extractFormatDeleteSecurityWindow", table
// "securitiesTable"), rows deleted only; "okButton" keeps the deletions for the list window,
// "cancelButton" forgets them.
class FormatMappingsWindow : public QDialog {
    Q_OBJECT
public:
    FormatMappingsWindow(bool types, const QString& title, QWidget* parent = nullptr);

    ZuCellTableViewArray* table() const { return m_table; }

    void accept() override;
    void reject() override;

private:
    ZuCellTableViewArray* m_table = nullptr;
};

// The format window ("editInputFormatWindow"): every entry of one input format, on the tabs
// "General", "Dates", "Columns", "Bank Amounts", "Investment" and "Labels"; each entry's control is
// named after the record's key ("Match", "DateStart", "Debit/Credit", ...), with "errorMsg",
// "okButton" and "cancelButton". OK is enabled while nothing is wrong.
class InputFormatWindow : public QDialog {
    Q_OBJECT
public:
    InputFormatWindow(InputFormatEditor& editor, QWidget* parent = nullptr);

    void accept() override;

private:
    void render();

    InputFormatEditor& m_editor;
    QHash<QString, QWidget*> m_controls;
    QLabel* m_errorMsg = nullptr;
    QPushButton* m_okButton = nullptr;
    bool m_rendering = false;
};

} // namespace tallyfox
