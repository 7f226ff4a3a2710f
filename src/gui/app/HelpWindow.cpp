/*
 * Shows a built-in help text in a window that does not block the others. One table of sections
 * feeds both the page, which the constructor turns into HTML once, and the list of anchors.
 * showAnchor() checks a requested anchor against that list and scrolls to the section, so a
 * section added to the table is shown and can be reached without further changes.
 */
#include "gui/app/HelpWindow.h"

#include "core/base/AppIdentity.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// The text is inserted into the page as HTML without escaping, so tags such as <i> work and a
// literal ">" has to be written as &gt;.
struct Section {
    QString anchor;
    QString title;
    QString text;
};

// The table is built on the first call and kept until the program ends, so the reference stays
// valid. The order here is the order on the page.
const QList<Section>& sections()
{
    static const QList<Section> list = {
        {u"QIF"_s, u"QIF files"_s,
         u"A QIF file from your bank is read as it is: its type line tells bank from credit-card "
         u"transactions. "
         "If it starts with an account header, the account named there is used. Under <i>Read QIF</i> you "
         "can "
         "swap each transaction's description and memo, or invert the signs of the amounts, for banks that "
         "write them the other way round. When a text that is not QIF was taken for QIF (a CSV export whose "
         "first column is a date, say), press <i>Read as Text</i>."_s},
        {u"QFX"_s, u"OFX and QFX statements"_s,
         u"Bank and credit-card statements downloaded as OFX or QFX are read with their account number. "
         "Under <i>Read OFX</i> you choose whether the payee or the memo becomes the description. Investment "
         "statements cannot be converted by this version."_s},
        {u"Text"_s, u"Text and CSV"_s,
         u"Text copied from a web page, or a CSV export, is read with an <i>input format</i> that says where "
         "the dates, descriptions and amounts are. Tallyfox chooses the stored format whose match text "
         "occurs "
         "in the text; you can choose another in the list. Input formats can be exported and imported with "
         "the File menu (files ending in .lxef)."_s},
        {u"Account"_s, u"The account"_s,
         u"With the preference <i>append</i> on, choose the account of your finance program that the "
         "transactions belong to: the output then starts with that account's header, so that it can be "
         "appended to the file you made last time. Without it, your finance program asks for the account "
         "when "
         "it imports the file."_s},
        {u"Transactions"_s, u"Which transactions"_s,
         u"Convert all the transactions of the input, those of last month, or those of a date range (both "
         "days included). Dates are written in your day and month order; a two-digit year such as 24 is read "
         "as 2024. <i>Edit &gt; Continue From Where I Stopped Last Time</i> starts the range on the day "
         "after "
         "the end of your last run."_s},
        {u"Output"_s, u"The output"_s,
         u"Choose QIF, which Quicken imports, or one of your delimited formats. You can give every "
         u"transaction "
         "the same date or the same check number. With a previous output file of the same kind, the new "
         "transactions can be appended to it; otherwise you choose the file after <i>Process "
         "Transactions</i>."_s},
        {u"Continuation"_s, u"Continuing a run"_s,
         u"A continuation file holds a run that was stopped with <i>Finish Later</i>: every transaction with "
         "what was decided so far, and the output made before the break. The account and output settings are "
         "those of that run and cannot be changed; processing goes on with the transaction where it stopped, "
         "and the whole output is written to the file you choose at the end."_s},
    };
    return list;
}

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"helpWindow"_s);
    setWindowTitle(tr("Tallyfox Help"));
    // The user can go on working in the main window while reading.
    setModal(false);
    m_text = new QTextBrowser(this);
    m_text->setObjectName(u"helpText"_s);
    // A click on a link must not make the browser load another page in place of the help.
    m_text->setOpenLinks(false);
    QString html = u"<h2>%1 Help</h2>"_s.arg(applicationName());
    // The three values are filled in by one arg() call, so a "%1" inside a section's text would
    // stay as it is. With separate calls, a later one could replace it. For the QIF section the
    // result begins with <h3><a name="QIF"></a>QIF files</h3>.
    for (const Section& section : sections())
        html += u"<h3><a name=\"%1\"></a>%2</h3><p>%3</p>"_s.arg(section.anchor, section.title, section.text);
    m_text->setHtml(html);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, hence this signal. The window is only hidden, so the
    // same object can be shown again with its page already built.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    resize(520, 460);
}

QStringList HelpWindow::anchors()
{
    QStringList list;
    for (const Section& section : sections())
        list.append(section.anchor);
    return list;
}

// The window is shown and brought to the front before the text is moved, so a call while it is
// already open behind others also works. Anchors are compared exactly, with case: "qif" is not
// found and shows the start of the page.
void HelpWindow::showAnchor(const QString& anchor)
{
    show();
    raise();
    activateWindow();
    if (anchors().contains(anchor))
        m_text->scrollToAnchor(anchor);
    else
        m_text->moveCursor(QTextCursor::Start);
}

} // namespace tallyfox
