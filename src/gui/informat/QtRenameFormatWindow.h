#pragma once

#include "core/informat/RenameFormatDialog.h"

#include <QPointer>
#include <QWidget>

namespace tallyfox {

// The rename window of an imported input format: the name field (`formatNameField`), the notice
// that a stored format has the name already (`duplicateMsg`), OK (`okButton`) and Cancel
// (`cancelButton`), over the rename logic of the input format store. Modal; closing it cancels.
class QtRenameFormatWindow final : public RenameFormatWindow {
public:
    explicit QtRenameFormatWindow(QWidget* parent = nullptr) : m_parent(parent) {}

    void runModal(RenameFormatDialog& dialog) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace tallyfox
