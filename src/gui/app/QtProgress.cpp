#include "gui/app/QtProgress.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// The bar's steps: totals beyond what an int holds are shown in thousandths.
constexpr int barSteps = 1000;

QString megabytes(qint64 bytes)
{
    return QLocale().toString(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

} // namespace

QtProgress::~QtProgress() = default;

QString QtProgress::labelText(Stage stage, qint64 done, qint64 total)
{
    const QLocale locale;
    if (stage == Stage::Reading) {
        if (total <= 0)
            return u"Reading the input…"_s;
        return u"Reading the input… %1 of %2 MB"_s.arg(megabytes(done), megabytes(total));
    }
    if (total <= 0)
        return u"Converting transactions… %1"_s.arg(locale.toString(done));
    return u"Converting transactions… %1 of %2"_s.arg(locale.toString(done), locale.toString(total));
}

bool QtProgress::report(Stage stage, qint64 done, qint64 total)
{
    if (!m_started.isValid()) {
        m_started.start();
        m_cancelled = false;
    }
    if (!m_dialog && m_started.elapsed() >= m_showAfter) {
        m_dialog = std::make_unique<QProgressDialog>(m_window);
        m_dialog->setObjectName(u"progressDialog"_s);
        m_dialog->setWindowTitle(QCoreApplication::applicationName());
        // Return does not press Cancel: a key still held from the panel before (or repeating)
        // would otherwise stop the run the moment the dialog shows.
        auto* cancel = new QPushButton(u"Cancel"_s);
        cancel->setObjectName(u"progressCancelButton"_s);
        cancel->setAutoDefault(false);
        m_dialog->setCancelButton(cancel);
        m_dialog->setWindowModality(Qt::WindowModal);
        // Shown now, closed only by finished(): the work says when it is over.
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setRange(0, barSteps);
        QObject::connect(m_dialog.get(), &QProgressDialog::canceled, m_dialog.get(),
                         [this] { m_cancelled = true; });
        m_dialog->show();
    }
    if (m_dialog) {
        m_dialog->setLabelText(labelText(stage, done, total));
        if (total > 0) {
            if (m_dialog->maximum() != barSteps)
                m_dialog->setRange(0, barSteps);
            m_dialog->setValue(int(std::min<qint64>(barSteps, done * barSteps / total)));
        } else {
            m_dialog->setRange(0, 0); // busy, how long unknown
        }
        QCoreApplication::processEvents();
    }
    return !m_cancelled;
}

void QtProgress::finished()
{
    m_dialog.reset();
    m_started.invalidate();
}

} // namespace tallyfox
