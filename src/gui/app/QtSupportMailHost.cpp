/*
 * Opens mail links through the desktop, passes questions to the prompts and writes to the
 * clipboard. Opening may go on after openMailLink has returned: on Unix systems other than macOS
 * an xdg-open process is started, and its end, its failure to start or a timer decides the answer,
 * whichever comes first. Elsewhere, or without xdg-open, Qt opens the link and `done` is called
 * before the return.
 */
#include "gui/app/QtSupportMailHost.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

namespace tallyfox {

void QtSupportMailHost::openMailLink(const QString& link, std::function<void(bool opened)> done)
{
    // The link is encoded already; reading it in strict mode keeps every escape as it is.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid()) {
        done(false);
        return;
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (!opener.isEmpty()) {
        // Outlives this call, so it belongs to the application and deletes itself once it has
        // finished or failed to start.
        auto* process = new QProcess(qApp);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // Shared by the copies of `answer` in the three handlers, so `done` is called once. With a
        // patience of 4000 ms, an opener that fails after 5 seconds has already been answered as
        // opened.
        auto answered = std::make_shared<bool>(false);
        auto answer = [answered, done](bool opened) {
            if (*answered)
                return;
            *answered = true;
            done(opened);
        };
        QObject::connect(process, &QProcess::finished, process,
                         [process, answer](int code, QProcess::ExitStatus status) {
                             answer(status == QProcess::NormalExit && code == 0);
                             process->deleteLater();
                         });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, answer](QProcess::ProcessError error) {
                             // Other errors, such as a crash, are followed by finished(), which
                             // answers them. A process that never started sends no finished(), so
                             // this handler answers and deletes it.
                             if (error != QProcess::FailedToStart)
                                 return;
                             answer(false);
                             process->deleteLater();
                         });
        // With the process as context, the timer's call is dropped when the process is deleted
        // first. The opener itself is left running.
        QTimer::singleShot(m_patienceMs, process, [answer] { answer(true); });
        process->start(opener, {QString::fromLatin1(url.toEncoded())});
        return;
    }
#endif
    done(QDesktopServices::openUrl(url));
}

int QtSupportMailHost::ask(const QString& message, const QString& text, const QStringList& buttons)
{
    return m_prompts.alert(message, text, buttons);
}

void QtSupportMailHost::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace tallyfox
