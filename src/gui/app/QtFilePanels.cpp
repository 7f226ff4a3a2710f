#include "gui/app/QtFilePanels.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

QString patternOf(const QStringList& extensions)
{
    QStringList globs;
    for (const QString& extension : extensions)
        globs.append(u"*."_s + extension);
    return globs.join(u' ');
}

void addAccessory(QFileDialog& dialog, PanelAccessory accessory)
{
    if (accessory == PanelAccessory::None)
        return;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* label = new QLabel(QtFilePanels::accessoryText(accessory), &dialog);
    label->setObjectName(accessory == PanelAccessory::AppendView ? u"appendView"_s : u"continuationView"_s);
    label->setWordWrap(true);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(label, grid->rowCount(), 0, 1, -1);
}

QWidget* parentFor(const QPointer<QWidget>& mainWindow)
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return mainWindow.data();
}

} // namespace

QString QtFilePanels::accessoryText(PanelAccessory accessory)
{
    switch (accessory) {
    case PanelAccessory::AppendView:
        return QObject::tr(
            "The transactions of this run are added at the end of the file you choose; what the "
            "file holds already stays as it is.");
    case PanelAccessory::ContinuationView:
        return QObject::tr(
            "A continuation file keeps this run as it stands: every transaction with what you "
            "decided so far, and the output made before the break. Open it with Tallyfox later to "
            "go on where you stopped; the output file is chosen when you finish.");
    case PanelAccessory::None:
        break;
    }
    return QString();
}

std::optional<QString> QtFilePanels::openFile(const OpenPanelRequest& request)
{
    QFileDialog dialog(parentFor(m_mainWindow));
    dialog.setObjectName(u"openPanel"_s);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(request.directory);
    QStringList filters;
    if (!request.allowedExtensions.isEmpty())
        filters.append(QObject::tr("Files Tallyfox reads (%1)").arg(patternOf(request.allowedExtensions)));
    if (request.allowNoExtension || request.allowedExtensions.isEmpty())
        filters.append(QObject::tr("All files (*)"));
    dialog.setNameFilters(filters);
    if (!request.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    addAccessory(dialog, request.accessory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtFilePanels::saveFile(const SavePanelRequest& request)
{
    QFileDialog dialog(request.asSheet && m_mainWindow ? m_mainWindow.data() : parentFor(m_mainWindow));
    dialog.setObjectName(u"savePanel"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(request.directory);
    if (!request.allowedExtensions.isEmpty()) {
        dialog.setNameFilter(patternOf(request.allowedExtensions));
        dialog.setDefaultSuffix(request.allowedExtensions.first());
    }
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
    if (request.asSheet)
        dialog.setWindowModality(Qt::WindowModal);
    addAccessory(dialog, request.accessory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QString path = dialog.selectedFiles().first();
    const QString suffix = QFileInfo(path).suffix();
    if (!request.allowedExtensions.isEmpty() && !request.allowedExtensions.contains(suffix))
        path += u'.' + request.allowedExtensions.first();
    return path;
}

} // namespace tallyfox
