/*
 * Shows Qt's file dialogue for opening and saving, and answers the chosen path, or nothing when
 * the user cancels. openFile and saveFile each build a Panel from the request, run it with exec()
 * and read selectedFiles() afterwards. While it runs, Panel::accept() puts the chosen path to the
 * request's refusal, and NameOnlyIconProvider supplies icons and kinds, possibly from another
 * thread. For a save, the refusal and the result both go through withExtension.
 */
#include "gui/app/QtFilePanels.h"

#include "core/base/AppIdentity.h"
#include "core/base/Folders.h"
#include "gui/app/QtPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// Builds the glob part of a name filter: "qif" and "csv" give "*.qif *.csv", so extensions come
// without a dot. An empty list gives an empty string, which is why both callers test for it first.
QString patternOf(const QStringList& extensions)
{
    QStringList globs;
    for (const QString& extension : extensions)
        globs.append(u"*."_s + extension);
    return globs.join(u' ');
}

// The path a save panel answers: the chosen name with the first allowed extension when it has
// none of them.
QString withExtension(const QString& chosen, const QStringList& allowedExtensions)
{
    // suffix() is the part after the last dot: with "qif" allowed, "bank.qif" stays, "bank"
    // becomes "bank.qif" and "bank.txt" becomes "bank.txt.qif". An empty list leaves here, so
    // first() below has an element.
    if (allowedExtensions.isEmpty() || allowedExtensions.contains(QFileInfo(chosen).suffix()))
        return chosen;
    return chosen + u'.' + allowedExtensions.first();
}

// Qt's file dialogue, which asks the request whether the chosen file can be taken before it
// accepts it (and so before it asks whether to replace it).
class Panel final : public QFileDialog {
public:
    Panel(QWidget* parent, PanelRefusal refusal, QStringList saveExtensions)
        : QFileDialog(parent), m_refusal(std::move(refusal)), m_saveExtensions(std::move(saveExtensions))
    {
        // The widget dialogue, whose file kinds come from the names (the platform's own may
        // look into the files) and which can show the accessory.
        setOption(QFileDialog::DontUseNativeDialog);
        // Takes effect only once the widget dialogue is in use, so it has to follow the option
        // above.
        setIconProvider(&m_icons);
    }

    // Returning without the base call keeps the dialogue open, so the user can choose again after
    // a refusal.
    void accept() override
    {
        const QStringList chosen = selectedFiles();
        // A folder goes straight to the base class, which enters it instead of accepting it.
        if (m_refusal && !chosen.isEmpty() && !QFileInfo(chosen.first()).isDir()) {
            const QString path =
                acceptMode() == AcceptSave ? withExtension(chosen.first(), m_saveExtensions) : chosen.first();
            // An empty reason means the file can be taken. Any other is shown with a full stop
            // added, so it has to come without one.
            if (const QString reason = m_refusal(path); !reason.isEmpty()) {
                QMessageBox box(QMessageBox::Warning, applicationName(),
                                tr("\u201c%1\u201d cannot be used here.").arg(QFileInfo(path).fileName()),
                                QMessageBox::Ok, this);
                box.setObjectName(u"panelRefusal"_s);
                box.setInformativeText(displayText(reason + u'.'));
                box.exec();
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    PanelRefusal m_refusal;
    // Read in save mode only; openFile passes an empty list.
    QStringList m_saveExtensions;
    NameOnlyIconProvider m_icons;
};

void addAccessory(QFileDialog& dialog, PanelAccessory accessory)
{
    if (accessory == PanelAccessory::None)
        return;
    auto* label = new QLabel(QtFilePanels::accessoryText(accessory), &dialog);
    label->setObjectName(accessory == PanelAccessory::AppendView ? u"appendView"_s : u"continuationView"_s);
    label->setWordWrap(true);
    // The widget dialogue is laid out as a grid. rowCount() is the first row past the existing
    // ones, and a column span of -1 runs to the last column, so the text gets the full width at
    // the bottom.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(label, grid->rowCount(), 0, 1, -1);
}

// Prefers the active window, so a panel asked for from another dialogue belongs to that one. The
// result is null when nothing is active and the main window is unset or already destroyed; the
// panel then has no parent.
QWidget* parentFor(const QPointer<QWidget>& mainWindow)
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return mainWindow.data();
}

} // namespace

bool NameOnlyIconProvider::special(const QFileInfo& info) const
{
    const QString folder = info.absolutePath();
    // Held from the lookup to the insertion, so two threads cannot both query the file system for
    // the same folder.
    const QMutexLocker locker(&m_mutex);
    const auto known = m_specialFolders.constFind(folder);
    if (known != m_specialFolders.cend())
        return *known;
    const bool answer = onSpecialFileSystem(folder);
    m_specialFolders.insert(folder, answer);
    return answer;
}

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const
{
    if (info.isDir())
        return icon(QAbstractFileIconProvider::Folder);
    if (!special(info)) {
        // MatchExtension goes by the name alone; the default mode may open the file to look at its
        // content.
        const QMimeType kind = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        // The icon of the exact kind is tried first, then the generic one of its family. Both are
        // null when the theme has neither, and the plain file icon below is used.
        const QIcon themed = QIcon::fromTheme(kind.iconName(), QIcon::fromTheme(kind.genericIconName()));
        if (!themed.isNull())
            return themed;
    }
    return icon(QAbstractFileIconProvider::File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const
{
    // The base class is asked about folders only, since for a file it may read the content.
    if (info.isDir())
        return QFileIconProvider::type(info);
    if (special(info))
        return QObject::tr("File");
    const QMimeType kind = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    // The comment is the readable description; a kind without one shows its MIME name, such as
    // "text/csv".
    return kind.comment().isEmpty() ? kind.name() : kind.comment();
}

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
    Panel dialog(parentFor(m_mainWindow), request.refusal, {});
    dialog.setObjectName(u"openPanel"_s);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(request.directory);
    QStringList filters;
    // "qif" and "csv" give "Files Tallyfox reads (*.qif *.csv)". Without allowed extensions the
    // second condition holds, so the dialogue gets at least one filter.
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
    // A sheet belongs to the main window even while another window is active; without a main
    // window it falls back to the usual parent.
    Panel dialog(request.asSheet && m_mainWindow ? m_mainWindow.data() : parentFor(m_mainWindow),
                 request.refusal, request.allowedExtensions);
    dialog.setObjectName(u"savePanel"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(request.directory);
    if (!request.allowedExtensions.isEmpty()) {
        dialog.setNameFilter(patternOf(request.allowedExtensions));
        // The dialogue adds this to a typed name that has no suffix, so its question about
        // replacing then concerns "bank.qif" and not "bank".
        dialog.setDefaultSuffix(request.allowedExtensions.first());
    }
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
    // Has to come before exec(), which makes a dialogue without a modality block the whole
    // application.
    if (request.asSheet)
        dialog.setWindowModality(Qt::WindowModal);
    addAccessory(dialog, request.accessory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return withExtension(dialog.selectedFiles().first(), request.allowedExtensions);
}

} // namespace tallyfox
