#include "core/app/Controller.h"

#include "core/ports/FilePanels.h"
#include "core/ports/Prompts.h"
#include "core/rules/AccountType.h"
#include "core/app/StatusAlert.h"
#include "core/base/AppIdentity.h"
#include "core/base/AtomicFile.h"
#include "core/base/Clock.h"
#include "core/base/InputFile.h"
#include "core/base/MacRoman.h"
#include "core/base/WideText.h"
#include "core/invest/SecurityKeys.h"
#include "core/prefs/KeyedArchive.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Categories.h"
#include "core/scan/ZuDate.h"
#include "core/scan/find.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

const QString ofxHeader = u"OFXHEADER"_s;
const QString accountHeader = u"!Account"_s;
const QString anchorQIF = u"QIF"_s;
const QString anchorQFX = u"QFX"_s;
const QString anchorText = u"Text"_s;
const QString controlHelpAnchorTitle = u"controlHelpAnchor"_s;

// The extensions the open panel offers.
const QStringList inputExtensions = {u"txt"_s,
                                     u"qif"_s,
                                     u"QIF"_s,
                                     u"csv"_s,
                                     u"jsp"_s,
                                     u"asp"_s,
                                     u"qfx"_s,
                                     u"QFX"_s,
                                     u"ofx"_s,
                                     u"OFX"_s,
                                     continuation::extension};

constexpr int maxVisibleItems = 10;

const QByteArray utf8ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

bool isOn(const QString& option)
{
    return Preferences::isOn(option);
}

QString lastRootDirectory()
{
    return gPrefs ? gPrefs->objectForKey(settings::lastRootDirectory).toString() : QString();
}

void rememberFolderOf(const QString& path)
{
    if (!gPrefs)
        return;
    gPrefs->setObject(QFileInfo(path).absolutePath(), settings::lastRootDirectory);
    gPrefs->synchronize();
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

bool isWritableFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isWritable();
}

// The first bytes of a file; empty when it cannot be read.
QByteArray fileStart(const QString& path, qint64 length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(length);
}

// The limit of the setting "MaximumInputSize" as the messages give it.
QString inputLimitText()
{
    return QString::number(settings::maximumInputMegabytes()) + u" MB"_s;
}

// A refusal text of an input that is too large: its size (%2), the limit (%3).
QString tooLargeText(const QString& format, const QString& size)
{
    return QString(format).replace(u"%2"_s, size).replace(u"%3"_s, inputLimitText());
}

QDate dateOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toLocalTime().date();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    return {};
}

QVariant storedDate(const QDate& date)
{
    return QDateTime(date, QTime(0, 0));
}

bool isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isListOfMaps(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = value.toList();
    return std::all_of(list.cbegin(), list.cend(),
                       [](const QVariant& item) { return item.typeId() == QMetaType::QVariantMap; });
}

// Whether a continuation file's dictionary holds a run that can be resumed: the transaction
// list, the saved output text and the position within the list, each of its kind, and the
// window's texts and switches (when present) of theirs.
bool isContinuation(const QVariantMap& data)
{
    const QString listKey = data.contains(continuation::qif) ? continuation::qif : continuation::iqif;
    if (!isListOfMaps(data.value(listKey)))
        return false;
    if (data.value(continuation::fileAsString).typeId() != QMetaType::QString)
        return false;
    const QVariant index = data.value(continuation::currentTransactionIndex);
    const QVariant appended = data.value(continuation::numberOfTransactionsAppended);
    if (!isInteger(index) || !isInteger(appended))
        return false;
    const qint64 count = data.value(listKey).toList().size();
    if (index.toLongLong() < 0 || index.toLongLong() > count || appended.toLongLong() < 0)
        return false;
    for (const QString& key : {continuation::outputFormatText, continuation::outputDateString,
                               continuation::outputNumberString, continuation::account}) {
        if (data.contains(key) && data.value(key).typeId() != QMetaType::QString)
            return false;
    }
    for (const QString& key : {continuation::sameDateSwitch, continuation::sameNumberSwitch}) {
        if (data.contains(key) && data.value(key).typeId() != QMetaType::Bool && !isInteger(data.value(key)))
            return false;
    }
    if (data.contains(continuation::format) &&
        data.value(continuation::format).typeId() != QMetaType::QVariantMap)
        return false;
    return true;
}

// The system's reason for a failed file operation, in the user's words.
QString reasonOf(const QFileDevice& file)
{
    QString reason = file.errorString();
    if (reason.isEmpty())
        reason = u"unknown error"_s;
    return reason;
}

QString countText(qint64 count)
{
    return count == 1 ? u"1 transaction"_s : u"%1 transactions"_s.arg(count);
}

// A message of a file the output could not be kept in: the file's name (%1), the system's
// reason (%2) and how many transactions are waiting (%3).
QString fileFailureText(const QString& format, const QString& name, const QString& reason, qint64 count)
{
    return QString(format).replace(u"%1"_s, name).replace(u"%3"_s, countText(count)).replace(u"%2"_s, reason);
}

} // namespace

// ---- Reading options ----

const QList<ReadingOption>& qifReadingOptions()
{
    static const QList<ReadingOption> options = {
        {u"Amounts and Texts as They Are"_s, 0},
        {u"Swap Description and Memo"_s, BankingCreditCardQIF::swapDescriptionAndMemoTag},
        {u"Invert the Amounts' Signs"_s, BankingCreditCardQIF::invertSignTag},
        {u"Swap Description and Memo, Invert Signs"_s,
         BankingCreditCardQIF::swapDescriptionAndMemoTag | BankingCreditCardQIF::invertSignTag},
    };
    return options;
}

const QList<ReadingOption>& qfxReadingOptions()
{
    static const QList<ReadingOption> options = {
        {u"Payee as Description, Memo as Memo"_s, 0},
        {u"Memo as Description, Payee as Memo"_s, BankingCreditCardQIF::swapDescriptionAndMemoQFXIndex},
    };
    return options;
}

plist::Limits continuation::limits()
{
    plist::Limits limits;
    limits.maxBytes = 64 * 1024 * 1024;
    limits.maxDepth = 16;
    limits.maxObjects = 4 * 1024 * 1024;
    return limits;
}

// ---- Rendering ----

// Every operation that the window or the desktop calls holds one: the window is rendered once,
// when the outermost operation returns.
class Controller::Update {
public:
    explicit Update(Controller& controller) : m_controller(controller) { ++m_controller.m_updateDepth; }
    ~Update()
    {
        if (--m_controller.m_updateDepth == 0)
            m_controller.render();
    }
    Update(const Update&) = delete;
    Update& operator=(const Update&) = delete;

private:
    Controller& m_controller;
};

void Controller::render()
{
    // The combo boxes' lists as the stores now offer them.
    QStringList formatNames;
    const qsizetype formatCount = m_formats.numberOfFormats();
    formatNames.reserve(formatCount);
    for (qsizetype i = 0; i < formatCount; ++i)
        formatNames.append(m_formats.objectValueForItemAtIndex(i));
    m_window.inputFormatText.items = formatNames;
    m_window.quickenAccountText.items = m_accounts.filteredNames();
    QStringList outputNames;
    for (qsizetype i = 0; i < m_outputFormats.numberOfItems(); ++i)
        outputNames.append(m_outputFormats.objectValueForItemAtIndex(i));
    m_window.outputFormatText.items = outputNames;
    for (ComboBoxState* combo :
         {&m_window.inputFormatText, &m_window.quickenAccountText, &m_window.outputFormatText})
        combo->numberOfVisibleItems = int(std::min<qsizetype>(combo->items.size(), maxVisibleItems));

    if (!m_port)
        return;
    if (!m_rendered || !(*m_rendered == m_window)) {
        m_rendered = m_window;
        m_port->render(m_window);
    }
    const MenuSignature signature{m_session.processing, m_sessionWindowShown, m_continuationLayout,
                                  m_running};
    if (signature != m_menuSignature) {
        m_menuSignature = signature;
        m_port->menusChanged();
    }
}

// ---- Construction ----

Controller::Controller(MainWindowPort* window, Prompts& prompts, FilePanels& filePanels)
    : m_port(window), m_prompts(prompts), m_panels(filePanels),
      m_statusAlert(prompts, [this] { doneWithFile(); }), m_ports{prompts, filePanels, m_statusAlert},
      m_bank(prompts)
{
    m_fileAsString.reserve(1024);
    m_source.reserve(256);
    m_window.inputQIFType.items.clear();
    for (const ReadingOption& option : qifReadingOptions())
        m_window.inputQIFType.items.append(option.title);
    for (const ReadingOption& option : qfxReadingOptions())
        m_window.qfxInputType.items.append(option.title);
    m_window.appendPopUp.items = {QString(), sessiontext::appendFileSelectedLater};

    m_clipboardTimer.setSingleShot(true);
    m_clipboardTimer.setInterval(1000);
    QObject::connect(&m_clipboardTimer, &QTimer::timeout, &m_clipboardTimer,
                     [this] { clipboardTimerFired(); });

    m_formats.setControllerMenus([this] { disableMenuItems(); }, [this] { enableMenuItems(); });
}

Controller::~Controller() {}

void Controller::setWindow(MainWindowPort* window)
{
    m_port = window;
    m_rendered.reset();
    m_menuSignature.reset();
    render();
}

const char* Controller::fileAsCString() const
{
    return m_haveCString ? m_cStringBlock.constData() + 1 : nullptr;
}

const char* Controller::fileAsCStringWithNewlineAtStart() const
{
    return m_haveCString ? m_cStringBlock.constData() : nullptr;
}

void Controller::refuse(const QString& title, const QString& format)
{
    render();
    m_statusAlert.title(title, format, m_source);
}

void Controller::display()
{
    m_sessionWindowShown = true;
    render();
    if (m_port)
        m_port->display();
}

void Controller::focus(MainWindowField field)
{
    render();
    if (m_port)
        m_port->focus(field);
}

// ---- Intake ----

void Controller::processFile()
{
    Update update(*this);
    m_session.justActivated = false;
    OpenPanelRequest request;
    request.directory = lastRootDirectory();
    request.allowedExtensions = inputExtensions;
    request.allowNoExtension = true;
    render();
    if (const std::optional<QString> path = m_panels.openFile(request))
        actuallyProcessFile(*path);
}

bool Controller::application(const QString& openFile)
{
    Update update(*this);
    initializeOnce();
    // A run in progress owns the session's input until its walk ends: a new input must not
    // replace it under the walk.
    if (m_running || (m_session.processing && !m_session.justActivated))
        return false;
    actuallyProcessFile(openFile);
    return true;
}

void Controller::actuallyProcessFile(const QString& path)
{
    Update update(*this);
    m_clipboardTimer.stop();
    m_doingClipboard = false;
    rememberFolderOf(path);
    m_inputPath = path;
    const QFileInfo info(path);
    const QString extension = info.suffix();
    const QString name = info.fileName();

    if (extension == continuation::extension) {
        m_source = formatWithArgument(sessiontext::continuationSource, name);
        m_window.inputFrom = name;
        // A pipe or a device is refused by what it is; whatever else cannot be read is no
        // continuation.
        const inputfile::Kind kind = inputfile::look(path).kind;
        if (kind != inputfile::Kind::Regular && kind != inputfile::Kind::Missing) {
            refuse(sessiontext::fileNotReadTitle,
                   QString(sessiontext::notRegularFileText).replace(u"%2"_s, inputfile::kindText(kind)));
            return;
        }
        if (!readContinuationFile(path)) {
            refuse(sessiontext::continuationNotReadTitle, sessiontext::continuationNotReadText);
            return;
        }
        m_fileAsString = m_continuationData->value(continuation::fileAsString).toString();
    } else if (extension == lxef::extension) {
        m_formats.importFile(path, m_prompts);
        return;
    } else {
        m_continuationData.reset();
        m_source = formatWithArgument(sessiontext::fileSource, name);
        m_window.inputFrom = name;
        if (!readInputFile(path))
            return;
    }
    processInput();
}

bool Controller::readInputFile(const QString& path)
{
    // The input before this one goes first: its text, lines and byte copy are not kept beside the
    // new one.
    releaseInput();
    const qint64 limit = settings::maximumInputBytes();
    const inputfile::Contents contents = inputfile::read(path, limit);
    switch (contents.status) {
    case inputfile::Contents::Read:
        break;
    case inputfile::Contents::NotRegular:
        refuse(sessiontext::fileNotReadTitle,
               QString(sessiontext::notRegularFileText).replace(u"%2"_s, inputfile::kindText(contents.kind)));
        return false;
    case inputfile::Contents::TooLarge:
        refuse(sessiontext::inputTooLargeTitle,
               tooLargeText(sessiontext::inputTooLargeText, contents.grew
                                                                ? u"more than "_s + inputfile::sizeText(limit)
                                                                : inputfile::sizeText(contents.size)));
        return false;
    case inputfile::Contents::Failed: {
        const QString text =
            formatWithArgument(sessiontext::fileNotReadText, m_source)
                .replace(u"%2"_s, contents.reason.isEmpty() ? u"unknown error"_s : contents.reason);
        render();
        m_statusAlert.title(sessiontext::fileNotReadTitle, text);
        return false;
    }
    }

    QByteArrayView bytes = contents.bytes;
    // Read byte by byte, UTF-16 and UTF-32 text would leave a NUL (a blank) between its letters,
    // and the intake would find no date in it: it is refused by name instead.
    if (const std::optional<WideText> wide = wideTextOf(bytes)) {
        refuse(sessiontext::wideTextTitle, QString(sessiontext::wideTextText)
                                               .replace(u"%2"_s, encodingFamily(wide->encoding))
                                               .replace(u"%3"_s, encodingName(wide->encoding)));
        return false;
    }
    // The byte order mark that Windows programs put before UTF-8 text is no text of the
    // statement: left in, it would hide a QIF file's header from the classification.
    if (bytes.startsWith(utf8ByteOrderMark))
        bytes = bytes.sliced(utf8ByteOrderMark.size());
    m_fileAsString = fromMacRoman(bytes);
    return true;
}

void Controller::releaseInput()
{
    m_fileAsString = QString();
    m_fileAsLines = QStringList();
    freeFileAsCString();
}

bool Controller::readContinuationFile(const QString& path)
{
    m_continuationData.reset();
    const std::optional<QVariant> root =
        KeyedArchive::readFile(path, KeyedArchive::Form::ArchiveOnly, continuation::limits());
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap data = root->toMap();
    if (!isContinuation(data))
        return false;
    m_continuationData = data;
    return true;
}

void Controller::processClipboard()
{
    Update update(*this);
    m_clipboardTimer.stop();
    const std::optional<QString> text = m_port ? m_port->clipboardText() : std::nullopt;
    if (!text) {
        m_source = sessiontext::clipboardSource;
        refuse(sessiontext::clipboardEmptyTitle, sessiontext::clipboardEmptyText);
        return;
    }
    // Its characters are the bytes of the 8-bit text the scanners will read.
    if (text->size() > settings::maximumInputBytes()) {
        m_source = sessiontext::clipboardSource;
        refuse(sessiontext::inputTooLargeTitle,
               tooLargeText(sessiontext::clipboardTooLargeText, inputfile::sizeText(text->size())));
        return;
    }
    m_doingClipboard = true;
    m_fileAsString = *text;
    takeInputFromClipboard();
    processInput();
}

void Controller::takeInputFromClipboard()
{
    m_window.inputFrom = sessiontext::clipboardInputFrom;
    m_source = sessiontext::clipboardSource;
    m_continuationData.reset();
}

void Controller::applicationDidBecomeActive()
{
    Update update(*this);
    m_session.justActivated = true;
    if (m_session.processing || m_running || !m_port)
        return;
    const std::optional<QString> text = m_port->clipboardText();
    // A text larger than any input is read is not looked at, nor kept.
    if (!text || text->size() > settings::maximumInputBytes())
        return;
    m_fileAsString = *text;
    if (text->isEmpty() || *text == m_lastProcessedClipboard)
        return;
    bool lossy = false;
    const QByteArray bytes = toMacRoman(*text, &lossy);
    if (lossy)
        return;
    long length = 0;
    if (!findDateSlash(bytes.constData(), &length) && !findDateDash(bytes.constData(), &length) &&
        !findDateLong(bytes.constData(), &length))
        return;
    takeInputFromClipboard();
    m_pendingClipboard = *text;
    m_clipboardTimer.start();
}

void Controller::clipboardTimerFired()
{
    Update update(*this);
    // Something else may have opened a session in the meantime (a file handed to the
    // application as it became active); that input stays.
    if (m_session.processing || m_running)
        return;
    m_fileAsString = m_pendingClipboard;
    m_pendingClipboard.clear();
    m_doingClipboard = true;
    takeInputFromClipboard();
    processInput();
}

void Controller::setNormalLayout()
{
    m_continuationLayout = false;
    m_window.helpButtonInput = true;
    m_window.helpButtonAccount = true;
    m_window.helpButtonTransactions = true;
    m_window.helpButtonOutput = true;
    m_window.helpButtonContinuation = false;
    m_window.continuationWarning = false;
    m_window.transactionsNormal = true;
    m_window.transactionsContinuation = false;
    m_window.outputFormatText.shown = true;
    m_window.outputFormatFixed.shown = false;
    m_window.outputFormatPrompt1 = true;
    m_window.outputDateString.editable = true;
    m_window.outputNumberString.editable = true;
    m_window.sameDateSwitch.enabled = true;
    m_window.sameNumberSwitch.enabled = true;
    m_window.quickenAccountFixed.shown = false;
    m_window.quickenAccountText.shown = true;
}

void Controller::setContinuationLayout()
{
    const QVariantMap& data = *m_continuationData;
    m_continuationLayout = true;
    m_window.helpButtonInput = false;
    m_window.helpButtonAccount = false;
    m_window.helpButtonTransactions = false;
    m_window.helpButtonOutput = false;
    m_window.helpButtonContinuation = true;
    m_window.outputFormatPrompt1 = false;
    m_window.outputFormatPrompt2 = false;
    m_window.continuationWarning = true;
    m_window.quickenAccountFixed = {true, text(data, continuation::account)};
    m_window.quickenAccountText.shown = false;
    m_window.transactionsContinuation = true;
    m_window.transactionsNormal = false;
    const QString outputFormat = text(data, continuation::outputFormatText);
    m_window.outputFormatText.text = outputFormat;
    m_window.outputFormatText.shown = false;
    m_outputFormats.setOutputFormatText(outputFormat);
    m_window.outputFormatFixed = {true, outputFormat};
    m_window.outputDateString.text = text(data, continuation::outputDateString);
    m_window.outputDateString.editable = false;
    m_window.outputNumberString.text = text(data, continuation::outputNumberString);
    m_window.outputNumberString.editable = false;
    m_window.sameDateSwitch.on = data.value(continuation::sameDateSwitch).toBool();
    m_window.sameDateSwitch.enabled = false;
    m_window.sameNumberSwitch.on = data.value(continuation::sameNumberSwitch).toBool();
    m_window.sameNumberSwitch.enabled = false;
    m_window.dontTreatAsQIFButton = false;
    m_window.processTheTransactionsButton = true;
    m_window.tabOrder.clear();
}

void Controller::processInput()
{
    Update update(*this);
    m_session.justActivated = false;
    m_fileAsString.replace(QChar(u'\0'), QChar(u' '));
    m_firstResponder.reset();
    // Every intake starts from the normal layout: a continuation switches to its own at the end
    // of the QIF branch, and one that takes the text branch keeps the normal one.
    setNormalLayout();
    m_window.dontTreatAsQIFButton = false;
    m_session.account.clear();
    m_skippedLines = 0;
    m_fileAsLines.clear();

    if (m_fileAsString.contains(ofxHeader)) {
        ofxBranch();
        return;
    }

    findLines(m_fileAsString, &m_fileAsLines);

    qsizetype index = 0;
    const int imported = m_importQuickenExport.process(m_fileAsLines, &index, m_source, m_prompts);
    if (imported == ImportQuickenExport::Damaged) {
        refuse(ImportQuickenExport::alertTitle, ImportQuickenExport::damagedMessage);
        return;
    }
    if (imported & (ImportQuickenExport::AccountsReplaced | ImportQuickenExport::CategoriesReplaced))
        Categories().updateAccounts();
    if (imported == 0)
        index = 0;

    const qsizetype count = m_fileAsLines.size();
    if (index >= count) {
        refuse(sessiontext::noTransactionsTitle, sessiontext::noTransactionsText);
        return;
    }
    qsizetype first = index;
    while (first < count && m_fileAsLines.at(first).isEmpty())
        ++first;
    if (first >= count) {
        refuse(sessiontext::noTransactionsTitle, sessiontext::noTransactionsText);
        return;
    }

    bool terminated = false;
    for (qsizetype i = first; i < count && !terminated; ++i) {
        const QString& line = m_fileAsLines.at(i);
        terminated = line.isEmpty() || line == u"^"_s;
    }

    const bool continuing = m_continuationData.has_value();
    qsizetype typeLine = first;
    if (m_fileAsLines.at(first) == accountHeader) {
        if (!continuing) {
            for (qsizetype i = first + 1; i < count; ++i) {
                if (m_fileAsLines.at(i) == accountHeader) {
                    refuse(sessiontext::invalidInputTitle, sessiontext::multipleAccountsText);
                    return;
                }
            }
        }
        if (first + 1 < count)
            m_session.account = m_fileAsLines.at(first + 1).mid(1);
        typeLine = -1;
        for (qsizetype i = first + 1; i < count; ++i) {
            const QString& line = m_fileAsLines.at(i);
            if (line.startsWith(u"!Type"_s) || line.startsWith(u"!TYPE"_s)) {
                typeLine = i;
                break;
            }
        }
        // The program's own continuations always carry a type line after an account header; a
        // file without one holds nothing to continue either.
        if (typeLine < 0) {
            refuse(sessiontext::invalidInputTitle, sessiontext::noTypeLineText);
            return;
        }
    }

    const QString& type = m_fileAsLines.at(typeLine);
    if (terminated && (type.startsWith(u"!Type"_s) || type.startsWith(u"!TYPE"_s) ||
                       type.startsWith(u"C*"_s) || type.startsWith(u'D'))) {
        qifBranch(typeLine);
        return;
    }
    m_window.extractFormatPrompt = true;
    m_doingExtract = true;
    m_controlHelpAnchor = anchorText;
    extract();
}

void Controller::setAccountFilter(qint64 filter)
{
    if (m_accounts.comboBoxIncludeOnly(filter, m_window.quickenAccountText.text))
        m_window.quickenAccountText.text.clear();
}

void Controller::setAccountType(qint64 type)
{
    m_session.type = type;
    // A bank input may go to a credit-card account and the other way round when all names show.
    const bool either = type == BankType || type == CreditCardType;
    setAccountFilter(either && isOn(options::showAllAccountNames) ? BankOrCreditCardType : type);
}

bool Controller::checkListsBeforeReading()
{
    return checkCategories() && (!isOn(options::append) || checkAccountsForAppend());
}

void Controller::showReadingOptions(bool qifOptions, bool qfxOptions)
{
    m_window.extractFormatPrompt = false;
    m_window.extractFormatPrompt2 = false;
    m_window.inputFormatText.shown = false;
    m_window.qifTypePopUp = qifOptions;
    m_window.inputQIFType.selected = 0;
    m_window.qfxTypePopUp = qfxOptions;
    m_window.qfxInputType.selected = 0;
}

void Controller::fillOutputFormatList()
{
    m_outputFormats.setOutputFormatText(m_window.outputFormatText.text);
    if (m_outputFormats.comboBoxIncludeOnly(m_session.type))
        m_window.outputFormatText.text = m_outputFormats.outputFormatText();
}

void Controller::qifBranch(qsizetype typeLine)
{
    m_doingExtract = false;
    if (!checkListsBeforeReading())
        return;

    const bool continuing = m_continuationData.has_value();
    const QString& type = m_fileAsLines.at(typeLine);
    qsizetype removed = typeLine;
    if (type == u"!Type:Bank"_s) {
        setAccountType(BankType);
        removed = typeLine + 1;
        m_window.inputAccountType = sessiontext::bankLabel;
    } else if (type == u"!Type:CCard"_s) {
        setAccountType(CreditCardType);
        removed = typeLine + 1;
        m_window.inputAccountType = sessiontext::creditCardLabel;
    } else if (type == u"!Type:Invst"_s) {
        if (!continuing) {
            refuse(sessiontext::invalidInputTitle, sessiontext::investmentQIFText);
            return;
        }
        m_session.type = InvestmentType;
        m_window.inputAccountType = sessiontext::investmentLabel;
    } else {
        setAccountType(BankOrCreditCardType);
        m_window.inputAccountType = sessiontext::bankOrCreditCardLabel;
    }

    fillOutputFormatList();
    m_fileAsLines.remove(0, removed);
    m_skippedLines = removed;
    showReadingOptions(!continuing, false);
    m_window.dontTreatAsQIFButton = !continuing;
    m_controlHelpAnchor = anchorQIF;
    commonEnd();
}

void Controller::ofxBranch()
{
    m_doingExtract = false;
    const qsizetype tag = m_fileAsString.indexOf(u"<ACCTID>"_s);
    if (tag >= 0) {
        const qsizetype start = tag + 8;
        for (qsizetype i = start; i < m_fileAsString.size(); ++i) {
            const QChar c = m_fileAsString.at(i);
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'<') {
                m_session.account = m_fileAsString.mid(start, i - start);
                break;
            }
        }
    }
    if (!checkListsBeforeReading())
        return;

    if (m_fileAsString.contains(u"<BANKMSGSRSV"_s)) {
        setAccountType(BankType);
        m_window.inputAccountType = sessiontext::bankLabel;
    } else if (m_fileAsString.contains(u"<CREDITCARDMSGSRSV"_s)) {
        setAccountType(CreditCardType);
        m_window.inputAccountType = sessiontext::creditCardLabel;
    } else if (m_fileAsString.contains(u"<INVSTMTMSGSRSV"_s)) {
        setAccountType(InvestmentType);
        m_window.inputAccountType = sessiontext::investmentLabel;
    } else {
        refuse(sessiontext::invalidInputTitle, sessiontext::notStatementOFXText);
        return;
    }

    fillOutputFormatList();
    showReadingOptions(false, true);
    m_controlHelpAnchor = anchorQFX;
    commonEnd();
}

void Controller::commonEnd()
{
    disableMenuItems();
    fillInTransactionPartOfDialog();
    // The remembered output format stays only when it is offered for this input's type.
    fillOutputFormatList();
    fillInAccountAndOutputPartOfDialog();
    m_window.outputFormatPrompt2 = false;
    m_window.extractFormatPrompt2 = false;
    checkEverythingFilledIn();
    if (m_continuationData)
        setContinuationLayout();

    if (isOn(options::runAutomatically) && !isOn(options::append) && m_window.processTheTransactionsButton) {
        processTheTransactions();
        return;
    }
    display();
    if (m_window.quickenAccountText.shown)
        focus(MainWindowField::quickenAccountText);
    else if (m_firstResponder)
        focus(*m_firstResponder);
}

void Controller::extract()
{
    Update update(*this);
    if (isOn(options::append) && !checkAccountsForAppend())
        return;
    // Text is read from its byte copy; its lines were for the classification only.
    m_fileAsLines = QStringList();

    qsizetype blank = 0;
    while (blank < m_fileAsString.size() && m_fileAsString.at(blank).isSpace())
        ++blank;
    m_fileAsString.remove(0, blank);
    allocFileAsCStringFromFileAsString();

    const char* bytes = fileAsCString();
    long length = 0;
    if (!findDateSlash(bytes, &length) && !findDateDash(bytes, &length) && !findDateDot(bytes, &length) &&
        !findDateLong(bytes, &length)) {
        refuse(sessiontext::invalidInputTitle, sessiontext::noDateText);
        return;
    }

    disableMenuItems();
    m_window.qifTypePopUp = false;
    m_window.qfxTypePopUp = false;
    m_window.dontTreatAsQIFButton = false;
    m_window.inputFormatText.shown = true;
    m_window.extractFormatPrompt = true;
    fillInTransactionPartOfDialog();
    m_window.outputFormatPrompt2 = false;
    m_window.extractFormatPrompt2 = false;

    // The stored format whose match text occurs in the input: the longest match text, or with
    // "formatFirstMatch" the one that occurs first; ties go to the format stored first.
    const bool firstMatch = isOn(options::formatFirstMatch);
    std::optional<InputFormatRecord> chosen;
    qsizetype chosenPosition = 0;
    qsizetype chosenLength = 0;
    const qsizetype count = m_formats.numberOfFormats();
    for (qsizetype i = 0; i < count; ++i) {
        const std::optional<InputFormatRecord> format = m_formats.formatAtIndex(i);
        if (!format)
            continue;
        const QString match = text(*format, informat::match);
        if (match.isEmpty())
            continue;
        const qsizetype position = m_fileAsString.indexOf(match);
        if (position < 0)
            continue;
        const bool better = !chosen || (firstMatch ? position < chosenPosition : match.size() > chosenLength);
        if (better) {
            chosen = format;
            chosenPosition = position;
            chosenLength = match.size();
        }
    }

    if (!chosen) {
        m_window.inputFormatText.text.clear();
        setAccountType(UnknownType);
        fillOutputFormatList();
        m_window.inputAccountType = sessiontext::unknownLabel;
    } else {
        m_window.inputFormatText.text = text(*chosen, informat::name);
        inputFormatSet();
    }

    fillInAccountAndOutputPartOfDialog();
    display();
    focus(MainWindowField::inputFormatText);
    checkEverythingFilledIn();
}

void Controller::dontTreatAsQIF()
{
    Update update(*this);
    if (m_running)
        return;
    m_doingExtract = true;
    m_controlHelpAnchor = anchorText;
    m_skippedLines = 0;
    extract();
}

void Controller::inputFormatSet()
{
    Update update(*this);
    const QString& name = m_window.inputFormatText.text;
    const std::optional<InputFormatRecord> format = m_formats.formatForName(name);
    if (format) {
        const QString type = text(*format, informat::formatType);
        m_window.inputAccountType = type;
        m_window.extractFormatPrompt = true;
        m_window.extractFormatPrompt2 = false;
        if (type == formattype::investment)
            setAccountType(InvestmentType);
        else
            setAccountType(type == formattype::bank ? BankType : CreditCardType);
    } else {
        m_window.inputAccountType = sessiontext::unknownLabel;
        m_window.extractFormatPrompt = name.isEmpty();
        m_window.extractFormatPrompt2 = !name.isEmpty();
        setAccountType(UnknownType);
    }
    fillOutputFormatList();
    fillInAccountAndOutputPartOfDialog();
    checkEverythingFilledIn();
}

void Controller::allocFileAsCStringFromFileAsString()
{
    freeFileAsCString();
    // Characters outside the 8-bit set become '?', as they will in the output file: the rest
    // of the text stays readable. Encoded in place, with no copy of the bytes between.
    const qsizetype size = m_fileAsString.size();
    m_cStringBlock = QByteArray(size + 2, Qt::Uninitialized);
    char* const block = m_cStringBlock.data();
    block[0] = '\n';
    writeMacRoman(m_fileAsString, block + 1);
    block[size + 1] = '\0';
    m_haveCString = true;
}

void Controller::freeFileAsCString()
{
    m_cStringBlock = QByteArray();
    m_haveCString = false;
}

// ---- The window's edits ----

namespace {

FieldState* fieldOf(MainWindowState& window, MainWindowField field)
{
    switch (field) {
    case MainWindowField::dateFromString:
        return &window.dateFromString;
    case MainWindowField::dateToString:
        return &window.dateToString;
    case MainWindowField::outputDateString:
        return &window.outputDateString;
    case MainWindowField::outputNumberString:
        return &window.outputNumberString;
    default:
        return nullptr;
    }
}

ComboBoxState* comboOf(MainWindowState& window, MainWindowField field)
{
    switch (field) {
    case MainWindowField::inputFormatText:
        return &window.inputFormatText;
    case MainWindowField::quickenAccountText:
        return &window.quickenAccountText;
    case MainWindowField::outputFormatText:
        return &window.outputFormatText;
    default:
        return nullptr;
    }
}

} // namespace

void Controller::controlTextDidChange(MainWindowField field, const QString& newText)
{
    Update update(*this);
    if (ComboBoxState* combo = comboOf(m_window, field))
        combo->text = newText;
    else if (FieldState* plain = fieldOf(m_window, field))
        plain->text = newText;

    switch (field) {
    case MainWindowField::inputFormatText:
        inputFormatSet();
        break;
    case MainWindowField::outputFormatText:
        m_outputFormats.setOutputFormatText(newText);
        outputFormatSet();
        fillInAccountAndOutputPartOfDialog();
        checkEverythingFilledIn();
        break;
    default:
        checkEverythingFilledIn();
        break;
    }
}

void Controller::controlTextDidBeginEditing(MainWindowField field)
{
    if (field == MainWindowField::inputFormatText)
        m_formats.comboBoxEntered();
    else if (field == MainWindowField::outputFormatText)
        m_outputFormats.comboBoxEntered();
}

void Controller::comboBoxSelectionDidChange(MainWindowField field, qsizetype index)
{
    Update update(*this);
    const ComboBoxState* combo = comboOf(m_window, field);
    if (!combo || index < 0 || index >= combo->items.size())
        return;
    controlTextDidChange(field, combo->items.at(index));
}

void Controller::selectWhichTransactions(qint64 tag)
{
    Update update(*this);
    m_window.whichTransactions = tag;
    m_whichTransactionsTag = tag;
    if (tag == dateRange)
        radioButtonDateRange();
    else
        radioButtonNotDateRange();
}

void Controller::radioButtonNotDateRange()
{
    Update update(*this);
    m_window.dateFromString.shown = false;
    m_window.toLabel = false;
    m_window.dateToString.shown = false;
    m_window.invalidRangeWarning = false;
    checkEverythingFilledIn();
}

void Controller::radioButtonDateRange()
{
    Update update(*this);
    m_window.dateToString.shown = true;
    m_window.dateFromString.shown = true;
    m_window.toLabel = true;
    checkDateRange();
    checkEverythingFilledIn();
    m_firstResponder = MainWindowField::dateFromString;
}

void Controller::setDateField(FieldState& field, const QDate& date)
{
    field.text = gOutputDateLongFormat.format(date);
    m_fieldsDateFormat = gOutputDateLongFormat;
}

std::optional<QDate> Controller::readDateField(FieldState& field)
{
    std::optional<QDate> date = gOutputDateLongFormat.parse(field.text);
    if (date && date->year() <= 999) {
        // A two-digit year typed into the four-digit pattern: read it as one, and show it whole.
        if (const std::optional<QDate> shortYear = gOutputDateShortFormat.parse(field.text)) {
            date = shortYear;
            setDateField(field, *date);
        }
    }
    return date;
}

void Controller::checkDateRange()
{
    Update update(*this);
    const QDate today = clock::today();
    if (m_window.dateFromString.text.isEmpty())
        setDateField(m_window.dateFromString, today);
    if (m_window.dateToString.text.isEmpty())
        setDateField(m_window.dateToString, today);
    const std::optional<QDate> from = readDateField(m_window.dateFromString);
    const std::optional<QDate> to = readDateField(m_window.dateToString);
    m_dateRangeOK = from && to && *from <= *to;
    m_window.invalidRangeWarning = !m_dateRangeOK;
    checkEverythingFilledIn();
}

void Controller::setSameDateSwitch(bool on)
{
    Update update(*this);
    if (!m_window.sameDateSwitch.enabled)
        return;
    m_window.sameDateSwitch.on = on;
    checkOutputDate();
}

void Controller::setSameNumberSwitch(bool on)
{
    Update update(*this);
    if (!m_window.sameNumberSwitch.enabled)
        return;
    m_window.sameNumberSwitch.on = on;
    checkOutputNumber();
}

void Controller::checkOutputDate()
{
    if (m_window.sameDateSwitch.on)
        focus(MainWindowField::outputDateString);
}

void Controller::checkOutputNumber()
{
    if (m_window.sameNumberSwitch.on)
        focus(MainWindowField::outputNumberString);
}

void Controller::setAppendSwitch(bool on)
{
    Update update(*this);
    m_window.appendSwitch.on = on;
    checkEverythingFilledIn();
}

namespace {

// Selects an item of a pop-up; an index outside its items changes nothing.
void selectItem(PopUpState& popUp, qsizetype index)
{
    if (index >= 0 && index < popUp.items.size())
        popUp.selected = index;
}

} // namespace

void Controller::selectAppendPopUp(qsizetype index)
{
    Update update(*this);
    selectItem(m_window.appendPopUp, index);
}

void Controller::selectInputQIFType(qsizetype index)
{
    Update update(*this);
    selectItem(m_window.inputQIFType, index);
}

void Controller::selectQFXInputType(qsizetype index)
{
    Update update(*this);
    selectItem(m_window.qfxInputType, index);
}

void Controller::learn(bool returnKey)
{
    Update update(*this);
    const QString name = m_window.inputFormatText.text;
    if (name.isEmpty()) {
        focus(MainWindowField::inputFormatText);
        return;
    }
    if (m_formats.formatForName(name)) {
        // Return runs what the window allows; the account field, when shown, has to name one.
        if (returnKey && m_window.processTheTransactionsButton &&
            (!m_window.quickenAccountText.shown || !m_window.quickenAccountText.text.isEmpty()))
            processTheTransactions();
        else
            focus(MainWindowField::inputFormatText);
        return;
    }
    if (learnFormat) {
        learnFormat(name);
        return;
    }
    refuse(sessiontext::noInputFormatTitle, formatWithArgument(sessiontext::noInputFormatText, name));
}

void Controller::defineOutputFormat(bool returnKey)
{
    Update update(*this);
    const QString name = m_window.outputFormatText.text;
    if (name.isEmpty()) {
        focus(MainWindowField::outputFormatText);
        return;
    }
    if (!m_outputFormats.formatForName(name)) {
        if (editOutputFormat) {
            editOutputFormat(name, m_session.type);
            fillOutputFormatList();
            outputFormatSet();
            fillInAccountAndOutputPartOfDialog();
            checkEverythingFilledIn();
        } else {
            render();
            m_prompts.alert(sessiontext::noOutputFormatTitle,
                            formatWithArgument(sessiontext::noOutputFormatText, name));
            focus(MainWindowField::outputFormatText);
        }
        return;
    }
    if (returnKey && m_window.processTheTransactionsButton)
        processTheTransactions();
    else
        focus(MainWindowField::outputFormatText);
}

void Controller::outputFormatSet()
{
    Update update(*this);
    const QString& name = m_window.outputFormatText.text;
    if (m_outputFormats.formatForName(name)) {
        m_window.outputFormatPrompt1 = true;
        m_window.outputFormatPrompt2 = false;
    } else if (!name.isEmpty()) {
        m_window.outputFormatPrompt1 = false;
        m_window.outputFormatPrompt2 = true;
    } else {
        m_window.outputFormatPrompt1 = true;
        m_window.outputFormatPrompt2 = false;
    }
    checkEverythingFilledIn();
    fillOutputFormatList();
}

void Controller::continueFromWhereIStoppedLastTime()
{
    Update update(*this);
    if (!validateMenuItem(MenuCommand::continueFromWhereIStoppedLastTime))
        return;
    const std::optional<QVariantMap> settings = readRunSettings();
    const QDate today = clock::today();
    QDate last = settings ? dateOf(settings->value(runsettings::dateTo)) : QDate();
    if (!last.isValid() || last >= runsettings::distantFuture)
        last = today;
    const QDate from = last == today ? last : last.addDays(1);
    m_window.whichTransactions = dateRange;
    m_whichTransactionsTag = dateRange;
    setDateField(m_window.dateFromString, from);
    setDateField(m_window.dateToString, today);
    radioButtonDateRange();
}

void Controller::cancel()
{
    Update update(*this);
    doneWithFile();
}

void Controller::showHelp(const QString& anchor)
{
    if (m_port)
        m_port->showHelp(anchor == controlHelpAnchorTitle ? m_controlHelpAnchor : anchor);
}

// ---- Run settings ----

QVariantMap Controller::defaultRunSettings() const
{
    const QDateTime now = clock::now();
    return {
        {runsettings::whichTransactions, qint64(allTransactions)},
        {runsettings::dateFrom, now},
        {runsettings::dateTo, now},
        {runsettings::outputDate, now},
        {runsettings::outputNumberString, QString()},
        {runsettings::outputFilePath, QString()},
        {runsettings::outputFormat, outformat::qifName},
        {runsettings::inputQIFType, qint64(0)},
    };
}

std::optional<QVariantMap> Controller::readRunSettings()
{
    if (!gPrefs)
        return std::nullopt;
    const QVariant stored = gPrefs->objectForKey(settings::controlSettings);
    QVariantMap record = stored.toMap();
    static const QStringList required = {runsettings::whichTransactions, runsettings::dateTo,
                                         runsettings::outputDate,        runsettings::outputFilePath,
                                         runsettings::outputFormat,      runsettings::dateFrom};
    const bool complete = stored.typeId() == QMetaType::QVariantMap &&
                          std::all_of(required.cbegin(), required.cend(),
                                      [&record](const QString& key) { return record.contains(key); });
    if (!complete) {
        record = defaultRunSettings();
        gPrefs->setObject(record, settings::controlSettings);
        gPrefs->synchronize();
    }
    m_controlSettings = record;
    return record;
}

void Controller::fillInTransactionPartOfDialog()
{
    Update update(*this);
    const QVariantMap settings = readRunSettings().value_or(defaultRunSettings());
    const qint64 qifType = integer(settings, runsettings::inputQIFType);
    m_window.inputQIFType.selected =
        qifType >= 0 && qifType < m_window.inputQIFType.items.size() ? qifType : 0;
    qint64 tag = integer(settings, runsettings::whichTransactions);
    if (tag < allTransactions || tag > dateRange)
        tag = allTransactions;
    m_window.whichTransactions = tag;
    m_whichTransactionsTag = tag;
    setDateField(m_window.dateFromString, dateOf(settings.value(runsettings::dateFrom)));
    setDateField(m_window.dateToString, dateOf(settings.value(runsettings::dateTo)));
    const QVariant outputDate = settings.value(runsettings::outputDate);
    if (outputDate.typeId() == QMetaType::QString)
        m_window.outputDateString.text = outputDate.toString();
    else if (const QDate date = dateOf(outputDate); date.isValid())
        setDateField(m_window.outputDateString, date);
    else
        setDateField(m_window.outputDateString, clock::today());
    m_window.outputNumberString.text = text(settings, runsettings::outputNumberString);
    if (tag == dateRange)
        radioButtonDateRange();
    else
        radioButtonNotDateRange();
    const QString outputFormat = text(settings, runsettings::outputFormat);
    m_window.outputFormatText.text =
        m_outputFormats.formatForName(outputFormat) ? outputFormat : outformat::qifName;
    m_outputFormats.setOutputFormatText(m_window.outputFormatText.text);
}

void Controller::fillInAccountAndOutputPartOfDialog()
{
    Update update(*this);
    const QVariantMap settings = readRunSettings().value_or(defaultRunSettings());
    const QString path = text(settings, runsettings::outputFilePath);
    m_outputFilePath = path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    const qsizetype accountCount = m_accounts.numberOfItems();
    const bool append = isOn(options::append);
    m_outputFormats.setOutputFormatText(m_window.outputFormatText.text);
    const bool qif = m_outputFormats.producesQIF();
    const std::optional<OutputFormatRecord> format =
        m_outputFormats.formatForName(m_window.outputFormatText.text);

    // The output file part.
    if (qif) {
        if (append && accountCount >= 1 && isWritableFile(path) &&
            fileStart(path, 8).startsWith("!Account")) {
            m_doAppend = true;
            m_window.outputFileName = {true, fileNameOf(path)};
            m_window.appendPopUp.shown = false;
            m_window.outputFileMessage = false;
            m_window.appendSwitch.shown = true;
            m_window.appendSwitch.on = true;
        } else {
            m_doAppend = false;
            m_window.outputFileName.shown = false;
            m_window.appendSwitch.shown = false;
            m_window.appendPopUp.shown = false;
            m_window.outputFileMessage = true;
        }
    } else {
        m_doAppend = true;
        m_window.outputFileName.shown = false;
        const QString suited = OutputFormats::delimitedExtension(format);
        if (isWritableFile(path) && QFileInfo(path).suffix().compare(suited, Qt::CaseInsensitive) == 0) {
            m_window.appendPopUp.items = {fileNameOf(path), sessiontext::appendFileSelectedLater};
            m_window.appendPopUp.selected = 0;
            m_window.appendPopUp.shown = true;
            m_window.appendSwitch.shown = true;
            m_window.appendSwitch.on = true;
            m_window.outputFileMessage = false;
        } else {
            m_window.outputFileName = {true, sessiontext::outputFileSelectedLater};
            m_window.appendSwitch.shown = true;
            m_window.appendSwitch.on = false;
            m_window.outputFileMessage = false;
            m_window.appendPopUp.shown = false;
        }
    }

    // The account part.
    const auto offerAccounts = [this, accountCount](bool anyName) {
        m_window.quickenAccountText.shown = true;
        m_window.quickenAccountText.text.clear();
        if (accountCount == 1)
            m_window.quickenAccountText.text = m_accounts.objectValueForItemAtIndex(0);
        m_accounts.allowAnyName(anyName);
        m_window.quickenAccountFixed.shown = false;
    };
    if (qif) {
        if (accountCount >= 1 && append) {
            offerAccounts(false);
        } else {
            m_window.quickenAccountText.shown = false;
            const QString& label = m_window.inputAccountType;
            QString fixed;
            if (!label.startsWith(u"Unknown"_s) && !label.startsWith(u"(Enter"_s))
                fixed = append ? sessiontext::noAccountOfType : sessiontext::specifyAccount;
            m_window.quickenAccountFixed = {true, fixed};
        }
    } else {
        bool accountColumn = false;
        if (format) {
            const QVariantList order = array(*format, outformat::order);
            const QVariantList present = array(*format, outformat::present);
            for (qsizetype i = 0; i < order.size(); ++i) {
                if (order.at(i).toString() == column::account && i < present.size() && present.at(i).toBool())
                    accountColumn = true;
            }
        }
        if (accountColumn) {
            offerAccounts(true);
        } else {
            m_window.quickenAccountText.shown = false;
            m_window.quickenAccountFixed = {true, sessiontext::accountNotInFormat};
        }
    }
    if (!m_session.account.isEmpty())
        m_window.quickenAccountText.text = m_session.account;
}

void Controller::checkEverythingFilledIn()
{
    Update update(*this);
    if (m_continuationLayout) {
        m_window.processTheTransactionsButton = true;
        return;
    }
    bool enabled = true;
    if (m_outputFormats.producesQIF()) {
        if (isOn(options::append)) {
            const qsizetype count = m_accounts.numberOfItems();
            enabled = count >= 1 && (count == 1 || !m_window.quickenAccountText.text.isEmpty());
        }
    } else {
        enabled = m_outputFormats.formatForName(m_window.outputFormatText.text).has_value();
    }
    if (m_whichTransactionsTag == dateRange && !m_dateRangeOK)
        enabled = false;
    if (m_doingExtract && !m_formats.formatForName(m_window.inputFormatText.text))
        enabled = false;
    m_window.processTheTransactionsButton = enabled;

    QList<MainWindowField> order;
    if (m_window.inputFormatText.shown)
        order.append(MainWindowField::inputFormatText);
    if (m_window.quickenAccountText.shown)
        order.append(MainWindowField::quickenAccountText);
    if (m_window.transactionsNormal && m_window.dateFromString.shown) {
        order.append(MainWindowField::dateFromString);
        order.append(MainWindowField::dateToString);
    }
    if (m_window.outputFormatText.shown)
        order.append(MainWindowField::outputFormatText);
    if (m_window.outputDateString.editable)
        order.append(MainWindowField::outputDateString);
    if (m_window.outputNumberString.editable)
        order.append(MainWindowField::outputNumberString);
    m_window.tabOrder = order;
}

void Controller::setDateFormatters(const QString& order)
{
    Update update(*this);
    tallyfox::setDateFormatters(order);
    dateFormattersChanged();
}

void Controller::dateFormattersChanged()
{
    Update update(*this);
    // The fields hold dates in the order they were written with.
    const DateFormatter written = m_fieldsDateFormat;
    for (FieldState* field : {&m_window.dateFromString, &m_window.dateToString, &m_window.outputDateString}) {
        if (const std::optional<QDate> date = written.parse(field->text))
            setDateField(*field, *date);
    }
    m_fieldsDateFormat = gOutputDateLongFormat;
}

// ---- Menus ----

bool Controller::validateMenuItem(MenuCommand command) const
{
    // The range can be continued only where it is shown: in an open session's window that is
    // not resuming a continuation.
    if (command == MenuCommand::continueFromWhereIStoppedLastTime)
        return m_session.processing && m_sessionWindowShown && !m_continuationLayout && !m_running;
    if (!m_session.processing)
        return true;
    return command == MenuCommand::readingOption || command == MenuCommand::help;
}

// Both take effect at once: they are also called around modal windows, while the operation that
// opened them is still running.
void Controller::disableMenuItems()
{
    m_session.processing = true;
    render();
}

void Controller::enableMenuItems()
{
    m_session.processing = false;
    render();
}

void Controller::exportFormat(const QString& title)
{
    Update update(*this);
    render();
    m_formats.exportFormat(title, m_ports);
}

void Controller::importFormat()
{
    Update update(*this);
    render();
    m_formats.import(m_ports);
}

// ---- List checks ----

bool Controller::checkCategories()
{
    Categories categories;
    if (categories.exists())
        return true;
    refuse(sessiontext::noCategoriesTitle, sessiontext::noCategoriesText);
    categories.createEmpty();
    return false;
}

bool Controller::checkAccountsForAppend()
{
    if (m_accounts.exists())
        return true;
    refuse(sessiontext::noAccountsTitle, sessiontext::noAccountsText);
    return false;
}

bool Controller::checkSecurities()
{
    if (gPrefs && gPrefs->objectForKey(listKey::securities).isValid())
        return true;
    render();
    m_prompts.alert(sessiontext::needSecuritiesTitle, sessiontext::needSecuritiesText);
    return true;
}

// ---- The run ----

bool Controller::runGoesToInvestmentConverter() const
{
    if (m_continuationData)
        return !m_continuationData->contains(continuation::qif);
    if (m_doingExtract) {
        const std::optional<InputFormatRecord> format =
            m_formats.formatForName(m_window.inputFormatText.text);
        return format && text(*format, informat::formatType) == formattype::investment;
    }
    return m_session.type == InvestmentType;
}

QString Controller::outputExtension() const
{
    if (m_outputFormats.producesQIF())
        return u"qif"_s;
    return OutputFormats::delimitedExtension(m_outputFormats.formatForName(m_window.outputFormatText.text));
}

void Controller::processTheTransactions()
{
    Update update(*this);
    if (m_running || !m_session.processing)
        return;
    if (!checkCategories())
        return;
    if (runGoesToInvestmentConverter()) {
        refuse(sessiontext::investmentTitle, sessiontext::investmentText);
        return;
    }
    const bool qif = m_outputFormats.producesQIF();
    // With one account offered the empty field stands for it (the button allows that): the
    // account header must name it.
    if (m_window.quickenAccountText.shown && m_window.quickenAccountText.text.isEmpty() &&
        m_accounts.numberOfItems() == 1)
        m_window.quickenAccountText.text = m_accounts.objectValueForItemAtIndex(0);
    if (m_session.account.isEmpty())
        m_session.account = m_window.quickenAccountText.text;
    m_bank.setFormatters();

    switch (m_session.type) {
    case BankType:
        m_markAsCleared = isOn(options::markBankTransactionsAsCleared);
        m_markAsUncleared = isOn(options::markBankTransactionsAsUncleared);
        break;
    case CreditCardType:
        m_markAsCleared = isOn(options::markCreditCardTransactionsAsCleared);
        m_markAsUncleared = isOn(options::markCreditCardTransactionsAsUncleared);
        break;
    case InvestmentType:
        m_markAsCleared = isOn(options::markInvestmentTransactionsAsCleared);
        m_markAsUncleared = isOn(options::markInvestmentTransactionsAsUncleared);
        break;
    default:
        m_markAsCleared = isOn(options::markUnknownTransactionsAsCleared);
        m_markAsUncleared = isOn(options::markUnknownTransactionsAsUncleared);
        break;
    }
    m_outputDate = m_window.sameDateSwitch.on ? m_window.outputDateString.text : QString();
    m_outputNumber = m_window.sameNumberSwitch.on ? m_window.outputNumberString.text : QString();

    m_outputChosenInSavePanel = false;
    const bool appending = m_doAppend && m_window.appendSwitch.on;
    if (!appending) {
        saveAs();
        return;
    }
    if (qif || (m_window.appendPopUp.shown && m_window.appendPopUp.selected == 0)) {
        actuallyProcessTheTransactions();
        return;
    }
    chooseFileToAppendTo();
}

void Controller::chooseFileToAppendTo()
{
    OpenPanelRequest request;
    request.prompt = sessiontext::appendPanelPrompt;
    request.directory = lastRootDirectory();
    request.accessory = PanelAccessory::AppendView;
    if (outputExtension() == u"csv"_s) {
        request.allowedExtensions = {u"csv"_s};
    } else {
        request.allowedExtensions = {u"txt"_s};
        request.allowNoExtension = true;
    }
    render();
    filePanelDidEnd(m_panels.openFile(request));
}

void Controller::saveAs()
{
    Update update(*this);
    const QString extension = outputExtension();
    SavePanelRequest request;
    request.directory = lastRootDirectory();
    request.allowedExtensions = {extension};
    if (extension == u"qif"_s || !m_sessionWindowShown) {
        // The date's slashes cannot stand in a file name.
        const QString date = gOutputDateLongFormat.format(clock::today()).replace(u'/', u'-');
        request.proposedName = u"QIF Import %1.qif"_s.arg(date);
    } else {
        request.proposedName = u"Tallyfox."_s + extension;
    }
    render();
    const std::optional<QString> path = m_panels.saveFile(request);
    m_outputChosenInSavePanel = true;
    filePanelDidEnd(path);
}

void Controller::filePanelDidEnd(const std::optional<QString>& path)
{
    Update update(*this);
    if (!path) {
        doneWithFile();
        return;
    }
    if (const QString reason = whyNotForOutput(*path); !reason.isEmpty()) {
        render();
        m_prompts.alert(sessiontext::outputRefusedTitle,
                        fileFailureText(sessiontext::outputRefusedText, fileNameOf(*path), reason, 0));
        if (m_outputChosenInSavePanel)
            saveAs();
        else
            chooseFileToAppendTo();
        return;
    }
    m_outputFilePath = *path;
    rememberFolderOf(*path);
    actuallyProcessTheTransactions();
}

QString Controller::qifHeader() const
{
    if (isOn(options::append)) {
        const QString name = m_window.quickenAccountText.text;
        const QString type = m_accounts.typeForAccount(name);
        if (type == u"Port"_s)
            return u"!Account\nN"_s + name + u"\nTPort\n^\n!Type:Invst\n"_s;
        return u"!Account\nN"_s + name + u"\nT"_s + type + u"\n^\n!Type:"_s + type + u"\n"_s;
    }
    switch (m_session.type) {
    case BankType:
        return u"!Type:Bank\n"_s;
    case CreditCardType:
        return u"!Type:CCard\n"_s;
    case InvestmentType:
        return u"!Type:Invst\n"_s;
    default:
        return QString();
    }
}

void Controller::actuallyProcessTheTransactions()
{
    Update update(*this);
    m_outputFileAsString.clear();
    m_outputFileAsString.reserve(512);

    if (m_continuationData) {
        // The run reads the transactions not yet reached as those before the break were read.
        m_bank.qifInputTypeTag = integer(*m_continuationData, continuation::qifInputTypeTag);
        m_bank.qfxInputTypeIndex = integer(*m_continuationData, continuation::qfxInputTypeIndex);
        continueWalk();
        return;
    }

    // The reading options the window shows; a hidden choice reads as its first item.
    const qsizetype qifItem = m_window.inputQIFType.selected;
    m_bank.qifInputTypeTag = m_window.qifTypePopUp && qifItem >= 0 && qifItem < qifReadingOptions().size()
                                 ? qifReadingOptions().at(qifItem).tag
                                 : 0;
    m_bank.qfxInputTypeIndex = m_window.qfxTypePopUp ? m_window.qfxInputType.selected : 0;

    switch (m_whichTransactionsTag) {
    case dateRange:
        m_fromDate = readDateField(m_window.dateFromString).value_or(QDate());
        m_toDate = readDateField(m_window.dateToString).value_or(QDate());
        break;
    case lastMonth: {
        const QDate today = clock::today();
        const QDate firstOfThisMonth = gZuDate->dateWithYear(today.year(), today.month(), 1);
        m_toDate = firstOfThisMonth.addDays(-1);
        m_fromDate = gZuDate->dateWithYear(m_toDate.year(), m_toDate.month(), 1);
        break;
    }
    case allTransactions:
        m_fromDate = runsettings::distantPast;
        m_toDate = runsettings::distantFuture;
        break;
    default:
        m_fromDate = QDate();
        m_toDate = QDate();
        break;
    }

    if (gPrefs) {
        const QVariantMap record = {
            {runsettings::whichTransactions, m_whichTransactionsTag},
            {runsettings::dateFrom, storedDate(m_fromDate)},
            {runsettings::dateTo, storedDate(m_toDate)},
            {runsettings::outputDate, m_window.outputDateString.text},
            {runsettings::outputNumberString, m_window.outputNumberString.text},
            {runsettings::outputFilePath, m_outputFilePath.value_or(QString())},
            {runsettings::outputFormat, m_window.outputFormatText.text},
            {runsettings::inputQIFType, qint64(m_window.inputQIFType.selected)},
        };
        gPrefs->setObject(record, settings::controlSettings);
        m_controlSettings = record;
    }

    if (m_outputFormats.producesQIF())
        m_outputFileAsString += qifHeader();

    if (m_doingExtract) {
        const std::optional<InputFormatRecord> format =
            m_formats.formatForName(m_window.inputFormatText.text);
        if (!format) {
            doneWithFile();
            return;
        }
        if (!m_haveCString)
            allocFileAsCStringFromFileAsString();
        // From here on each reader has the one form of the input it reads, and the walk none: a
        // run ends the session, so nothing of the input is wanted once it has been read.
        m_fileAsString = QString();
        m_fileAsLines = QStringList();
        const char* bytes = text(*format, informat::dateStart) == u"\n"_s ? fileAsCStringWithNewlineAtStart()
                                                                          : fileAsCString();
        const bool read = readFormattedText(bytes, *format);
        freeFileAsCString();
        if (!read) {
            refuse(sessiontext::invalidFormatTitle, sessiontext::invalidFormatText);
            return;
        }
        startWalk();
        return;
    }
    if (m_fileAsString.contains(ofxHeader)) {
        m_fileAsLines = QStringList();
        freeFileAsCString();
        const bool whole = m_bank.fromOFX(m_fileAsString, m_fromDate, m_toDate);
        releaseInput();
        if (!whole) {
            // A statement cut short: said, and the whole transactions converted all the same.
            render();
            prompts().alert(ofxerror::incompleteTitle, formatWithArgument(ofxerror::incompleteText, m_source));
        }
        startWalk();
        return;
    }
    m_fileAsString = QString();
    freeFileAsCString();
    const qint64 line = m_bank.fromQIFLines(m_fileAsLines, m_fromDate, m_toDate, m_skippedLines);
    releaseInput();
    if (line != 0) {
        const QString message =
            QString(sessiontext::corruptedQIFText).replace(u"%ld"_s, QString::number(line + m_skippedLines));
        refuse(sessiontext::invalidInputTitle, message);
        return;
    }
    startWalk();
}

void Controller::processInstructionsDidEnd(qint64 count, const std::optional<QVariantMap>& continuationData)
{
    Update update(*this);
    m_running = false;
    if (continuationData) {
        saveContinuation(*continuationData);
        return;
    }
    if (count < 1) {
        render();
        m_statusAlert.title(sessiontext::finishedTitle, sessiontext::noTransactionsOutput);
        return;
    }
    if (outputWanted && !outputWanted(count)) {
        doneWithFile();
        return;
    }
    writeOutput(count);
}

QString Controller::whyNotForOutput(const QString& path) const
{
    if (gPrefs && !gPrefs->prefsPath().isEmpty() &&
        (isSameFile(path, gPrefs->prefsPath()) ||
         isSameFile(path, ZuPrefs::lockPathFor(gPrefs->prefsPath()))))
        return sessiontext::storeFileReason;
    if (!m_doingClipboard && !m_inputPath.isEmpty() && isSameFile(path, m_inputPath))
        return sessiontext::inputFileReason;
    return QString();
}

void Controller::writeOutput(qint64 count)
{
    const QString path = m_outputFilePath.value_or(QString());
    const QString name = fileNameOf(path);
    if (const QString reason = whyNotForOutput(path); !reason.isEmpty()) {
        saveOutputElsewhere(fileFailureText(sessiontext::outputNotWrittenText, name, reason, count), count);
        return;
    }
    const bool keepOld = !m_outputChosenInSavePanel && isWritableFile(path) && m_window.appendSwitch.on &&
                         (isOn(options::append) || !m_outputFormats.producesQIF());

    QByteArray bytes;
    if (keepOld) {
        QFile old(path);
        if (old.open(QIODevice::ReadOnly))
            bytes = old.readAll();
        if (!old.isOpen() || old.error() != QFileDevice::NoError) {
            saveOutputElsewhere(fileFailureText(sessiontext::appendNotReadText, name, reasonOf(old), count),
                                count);
            return;
        }
    }
    bytes += toMacRoman(m_outputFileAsString);

    // The old file stays whole until the new one, old text and all, is safely in its place.
    const FileResult written = AtomicFile::write(path, bytes);
    if (!written) {
        saveOutputElsewhere(fileFailureText(sessiontext::outputNotWrittenText, name, written.reason, count),
                            count);
        return;
    }
    finished(count, name);
}

void Controller::finished(qint64 count, const QString& fileName)
{
    if (m_doingClipboard && m_port) {
        if (const std::optional<QString> clipboard = m_port->clipboardText())
            m_lastProcessedClipboard = *clipboard;
    }
    const QString message =
        sessiontext::transactionsOutput.arg(count).arg(count == 1 ? QString() : u"s"_s).arg(fileName);
    render();
    m_statusAlert.title(sessiontext::finishedTitle, message);
}

void Controller::saveOutputElsewhere(QString message, qint64 count)
{
    const QString extension = outputExtension();
    for (;;) {
        render();
        const int answer = m_prompts.alert(sessiontext::outputNotWrittenTitle, message,
                                           {sessiontext::saveElsewhereButton, sessiontext::discardButton});
        if (answer != 0)
            break;
        SavePanelRequest request;
        request.directory = lastRootDirectory();
        request.allowedExtensions = {extension};
        request.proposedName = m_outputFilePath ? fileNameOf(*m_outputFilePath) : u"Tallyfox."_s + extension;
        const std::optional<QString> path = m_panels.saveFile(request);
        if (!path)
            continue;
        QString reason = whyNotForOutput(*path);
        const FileResult written =
            reason.isEmpty() ? AtomicFile::write(*path, toMacRoman(m_outputFileAsString)) : FileResult{};
        if (reason.isEmpty() && written) {
            m_outputFilePath = *path;
            rememberFolderOf(*path);
            if (gPrefs) {
                QVariantMap record = gPrefs->objectForKey(settings::controlSettings).toMap();
                record.insert(runsettings::outputFilePath, *path);
                gPrefs->setObject(record, settings::controlSettings);
            }
            finished(count, fileNameOf(*path));
            return;
        }
        if (reason.isEmpty())
            reason = written.reason;
        message = fileFailureText(sessiontext::outputNotWrittenText, fileNameOf(*path), reason, count);
    }
    render();
    m_statusAlert.title(sessiontext::outputDiscardedTitle,
                        QString(sessiontext::outputDiscardedText).replace(u"%1"_s, countText(count)));
}

void Controller::saveContinuation(const QVariantMap& given)
{
    QVariantMap data = given;
    if (!data.contains(continuation::qifInputTypeTag))
        data.insert(continuation::qifInputTypeTag, m_bank.qifInputTypeTag);
    if (!data.contains(continuation::qfxInputTypeIndex))
        data.insert(continuation::qfxInputTypeIndex, m_bank.qfxInputTypeIndex);

    SavePanelRequest request;
    request.directory = lastRootDirectory();
    request.allowedExtensions = {continuation::extension};
    request.accessory = PanelAccessory::ContinuationView;
    request.asSheet = true;
    const QString base = QFileInfo(m_window.inputFrom).completeBaseName();
    request.proposedName = (base.isEmpty() ? applicationName() : base) + u'.' + continuation::extension;

    for (;;) {
        render();
        const std::optional<QString> path = m_panels.saveFile(request);
        if (!path) {
            m_statusAlert.title(continuation::notCreatedTitle, continuation::cancelledText);
            return;
        }
        rememberFolderOf(*path);
        // Written beside the target and then put in its place: a failed write leaves whatever
        // was there before. Never over the store or the input, which the run still needs.
        QString reason = whyNotForOutput(*path);
        if (reason.isEmpty()) {
            const FileResult written = KeyedArchive::writeFile(*path, data);
            if (written) {
                m_statusAlert.title(continuation::createdTitle, continuation::createdText);
                return;
            }
            reason = written.reason;
        }
        const int answer = m_prompts.alert(continuation::notCreatedTitle,
                                           QString(continuation::notWrittenText)
                                               .replace(u"%1"_s, fileNameOf(*path))
                                               .replace(u"%2"_s, reason),
                                           {continuation::anotherPlaceButton, continuation::giveUpButton});
        if (answer != 0)
            break;
        request.directory = lastRootDirectory();
    }
    m_statusAlert.title(continuation::notCreatedTitle, continuation::failedText);
}

QVariantMap Controller::continuationSettings() const
{
    return {
        {continuation::outputFormatText, m_window.outputFormatText.text},
        {continuation::sameDateSwitch, m_window.sameDateSwitch.on},
        {continuation::sameNumberSwitch, m_window.sameNumberSwitch.on},
        {continuation::outputDateString, m_window.outputDateString.text},
        {continuation::outputNumberString, m_window.outputNumberString.text},
        {continuation::account, m_window.quickenAccountText.shown ? m_window.quickenAccountText.text
                                                                  : m_window.quickenAccountFixed.text},
        {continuation::qifInputTypeTag, m_bank.qifInputTypeTag},
        {continuation::qfxInputTypeIndex, m_bank.qfxInputTypeIndex},
    };
}

// ---- Life cycle ----

void Controller::applicationDidFinishLaunching()
{
    Update update(*this);
    initializeOnce();
}

void Controller::initializeOnce()
{
    if (m_initialized)
        return;
    enableMenuItems();
    m_initialized = true;
}

void Controller::doneWithFile()
{
    Update update(*this);
    freeFileAsCString();
    m_sessionWindowShown = false;
    m_running = false;
    if (m_port)
        m_port->orderOut();
    enableMenuItems();
    render();
}

} // namespace tallyfox
