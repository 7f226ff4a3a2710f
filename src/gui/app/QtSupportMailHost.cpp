#include "gui/app/QtSupportMailHost.h"

#include "core/app/Prompts.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace tallyfox {

bool QtSupportMailHost::openMailLink(const QString& link)
{
    // The link is encoded already; reading it in strict mode keeps every escape as it is.
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && QDesktopServices::openUrl(url);
}

int QtSupportMailHost::ask(const QString& message, const QString& text, const QStringList& buttons)
{
    return prompts().alert(message, text, buttons);
}

void QtSupportMailHost::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace tallyfox
