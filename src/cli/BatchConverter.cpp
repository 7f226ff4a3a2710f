#include "cli/BatchConverter.h"

#include "core/app/Startup.h"
#include "core/app/StatusAlert.h"
#include "core/base/AppIdentity.h"
#include "core/base/AtomicFile.h"
#include "core/base/Clock.h"
#include "core/base/InputFile.h"
#include "core/base/MacRoman.h"
#include "core/base/MessageText.h"
#include "core/base/Records.h"
#include "core/informat/Formats.h"
#include "core/informat/RenameFormatDialog.h"
#include "core/listimport/ImportQuickenExport.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/KeyedArchive.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Options.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/AccountType.h"
#include "core/rules/Accounts.h"
#include "core/rules/Categories.h"
#include "core/rules/InstructionFile.h"
#include "core/rules/RuleKeys.h"
#include "core/session/EncodingText.h"
#include "core/session/Intake.h"
#include "core/session/SessionFiles.h"
#include "core/session/SessionText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QElapsedTimer>

#include <cerrno>
#include <cstdio>
#include <chrono>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tallyfox::batch {

namespace {

const QString programName = u"tallyfox-convert"_s;

// How long a run with --learn waits for another program to finish with the store.
constexpr std::chrono::seconds storeLockWait{5};

// The program's messages use carriage returns between paragraphs; on a terminal they become one
// line.
QString oneLine(const QString& text)
{
    QString line = text;
    line.replace(u"\r\n"_s, u" "_s).replace(u'\r', u' ').replace(u'\n', u' ');
    return line.simplified();
}

QString quotedList(const QStringList& names)
{
    if (names.isEmpty())
        return u"none"_s;
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(u'"' + name + u'"');
    return quoted.join(u", "_s);
}

QStringList inputFormatNames()
{
    QStringList names;
    const Formats formats;
    for (qsizetype i = 0; i < formats.numberOfFormats(); ++i) {
        if (const std::optional<InputFormatRecord> format = formats.formatAtIndex(i))
            names.append(text(*format, informat::name));
    }
    return names;
}

QStringList outputFormatNames()
{
    QStringList names;
    for (const QVariant& format : gPrefs->objectForKey(outformat::listKey).toList())
        names.append(text(format.toMap(), outformat::name));
    return names;
}

// The output format named on the command line, as the store spells it; QIF for none.
QString outputFormatName(const QString& given)
{
    if (given.isEmpty() || given.compare(outformat::qifName, Qt::CaseInsensitive) == 0)
        return outformat::qifName;
    return given;
}

// The extension the session gives the output file of that format.
QString extensionFor(const QString& formatName)
{
    if (formatName == outformat::qifName)
        return u"qif"_s;
    return OutputFormats::delimitedExtension(OutputFormats().formatForName(formatName));
}

// A date given on the command line: ISO (2024-01-31), or as the program shows dates.
std::optional<QDate> readDate(const QString& given)
{
    const QDate iso = QDate::fromString(given, Qt::ISODate);
    if (iso.isValid())
        return iso;
    std::optional<QDate> date = gOutputDateLongFormat.parse(given);
    if (date && date->year() <= 999) {
        if (const std::optional<QDate> shortYear = gOutputDateShortFormat.parse(given))
            date = shortYear;
    }
    return date;
}

// Whether two paths name one file: the same path, or (for files that exist) the same file
// through links.
bool samePath(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.absoluteFilePath() == second.absoluteFilePath())
        return true;
    const QString canonical = first.canonicalFilePath();
    return !canonical.isEmpty() && canonical == second.canonicalFilePath();
}

// The store entries that a run changes for the main window's sake: the remembered run settings
// and folder, and the options the converter sets for its own run. They are put back before the
// store is written, so that --learn keeps what was learned and nothing else.
const QStringList runEntries = {settings::controlSettings, settings::lastRootDirectory, options::listKey};

// The name an imported input format is stored under: its own, unless a stored format has it
// already, which is then kept as it is and the import refused.
class KeepNameWindow final : public RenameFormatWindow {
public:
    explicit KeepNameWindow(QString* refused) : m_refused(refused) {}
    void runModal(RenameFormatDialog& dialog) override
    {
        const RenameFormatState& state = dialog.controlTextDidChange(dialog.state().name);
        if (state.duplicateShown || !dialog.ok()) {
            *m_refused = state.name;
            dialog.cancel();
        }
    }

private:
    QString* m_refused;
};

// How far an input has come, rewritten in place on one line of the terminal at most ten times a
// second, and wiped when the work is over so that the messages that follow start a clean line.
class TerminalProgress final : public Progress {
public:
    TerminalProgress(QTextStream& err, const QString* input) : m_err(err), m_input(input) {}

    bool report(Stage stage, qint64 done, qint64 total) override
    {
        if (m_shown.isValid() && m_shown.elapsed() < 100 && done < total)
            return true;
        m_shown.start();
        QString line;
        if (stage == Stage::Reading)
            line = total > 0 ? u"reading, %1 of %2 KB"_s.arg(done / 1024).arg(total / 1024) : u"reading"_s;
        else
            line = u"converting, %1 of %2 transactions"_s.arg(done).arg(total);
        m_err << u"\r"_s << programName << u": "_s << *m_input << u": "_s << line << u"\x1b[K"_s;
        m_err.flush();
        m_dirty = true;
        return true;
    }
    void finished() override
    {
        if (m_dirty)
            m_err << u"\r\x1b[K"_s;
        m_err.flush();
        m_dirty = false;
        m_shown.invalidate();
    }

private:
    QTextStream& m_err;
    const QString* m_input; // the input being converted, as given
    QElapsedTimer m_shown;
    bool m_dirty = false;
};

} // namespace

BatchConverter::BatchConverter(BatchOptions options, QTextStream& out, QTextStream& err)
    : m_options(std::move(options)), m_out(out), m_err(err),
      m_status(static_cast<Prompts&>(*this)), m_ports{static_cast<Prompts&>(*this),
                                                      static_cast<FilePanels&>(*this), m_status},
      m_pdf{m_pdfReader, static_cast<PasswordPrompt&>(*this)}
{
    // Progress on standard error only where someone watches it: a file or a pipe gets none.
    if (m_options.progress && ::isatty(STDERR_FILENO))
        m_progress = std::make_unique<TerminalProgress>(m_err, &m_input);
}

BatchConverter::~BatchConverter()
{
    if (gPrefs == m_store.get())
        gPrefs = nullptr;
}

void BatchConverter::tell(const QString& message)
{
    if (m_progress)
        m_progress->finished(); // the message takes the progress line's place
    m_err << programName << u": "_s << message << Qt::endl;
}

// ---- The store ----

bool BatchConverter::openStore()
{
    m_storePath = m_options.prefsPath.isEmpty() ? ZuPrefs::pathForIdentifier(applicationIdentifier())
                                                : QFileInfo(m_options.prefsPath).absoluteFilePath();
    // A store not yet moved to the platform's settings folder is used where it is: moving it is
    // the application's to do, when it can tell the user.
    if (m_options.prefsPath.isEmpty() &&
        m_storePath == ZuPrefs::formerPathForIdentifier(applicationIdentifier())) {
        tell(u"The preference store \"%1\" is at its former place. It is used there (and written there with "
             u"--learn) until Tallyfox, at its next start, moves it to \"%2\"."_s.arg(
                 m_storePath, ZuPrefs::platformPathForIdentifier(applicationIdentifier())));
    }
    if ((m_options.learn || !m_options.importInstructions.isEmpty()) && !lockStore())
        return false;
    QVariantMap contents;
    const QFileInfo info(m_storePath);
    // Stamped before it is read, so that a write by a program that takes no lock shows.
    const std::optional<FileStamp> stamp = fileStamp(m_storePath);
    if (info.exists()) {
        const std::optional<QVariant> root =
            KeyedArchive::readFile(m_storePath, KeyedArchive::Form::ArchiveOrPropertyList);
        if (!root || root->typeId() != QMetaType::QVariantMap) {
            tell(u"The preference store \"%1\" cannot be read; it is left as it is."_s.arg(m_storePath));
            return false;
        }
        contents = root->toMap();
    } else if (!m_options.prefsPath.isEmpty() && !m_options.learn) {
        tell(u"There is no preference store \"%1\" (with --learn one is made there)."_s.arg(m_storePath));
        return false;
    }

    m_store = ZuPrefs::heldBack(m_storePath, std::move(contents), stamp);
    gPrefs = m_store.get();
    m_storeAsRead = m_store->prefs();
    // What every launch makes of a store before a session uses it; its questions are answered
    // by alert() below.
    settleStore(*this);
    for (const QString& key : runEntries)
        m_runEntries.insert(key, m_store->objectForKey(key));
    return true;
}

bool BatchConverter::saveStore()
{
    for (auto it = m_runEntries.cbegin(); it != m_runEntries.cend(); ++it) {
        if (it.value().isValid())
            m_store->setObject(it.value(), it.key());
        else
            m_store->removeObjectForKey(it.key());
    }
    if (!m_options.learn || m_store->prefs() == m_storeAsRead)
        return true;
    // The lock is held since the store was read; what the file got meanwhile from a program
    // that takes none is merged in.
    const FileResult written = m_store->writeBack();
    if (!written) {
        tell(u"The preference store \"%1\" could not be written (%2); what this run learned is not kept."_s
                 .arg(m_storePath, written.reason));
        return false;
    }
    return true;
}

bool BatchConverter::lockStore()
{
    const QString folder = QFileInfo(m_storePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        tell(u"The folder \"%1\" of the preference store cannot be made."_s.arg(folder));
        return false;
    }
    // Held for the whole run: from the reading of the store to the writing of what was learned,
    // no other Tallyfox program writes it.
    m_storeLock = std::make_unique<FileLock>(ZuPrefs::lockPathFor(m_storePath));
    const FileResult locked = m_storeLock->acquire(storeLockWait, [this] {
        tell(u"The preference store \"%1\" is in use by another Tallyfox program; waiting for it…"_s.arg(
            m_storePath));
    });
    if (locked)
        return true;
    if (locked.error == EWOULDBLOCK)
        tell(u"The preference store \"%1\" is still in use by another Tallyfox program; nothing was "
             u"converted. Try again when it is free."_s.arg(m_storePath));
    else
        tell(u"The preference store \"%1\" cannot be locked for --learn: %2."_s.arg(m_storePath,
                                                                                    locked.reason));
    return false;
}

QString BatchConverter::whyNotForOutput(const QString& input) const
{
    for (const QString& other : m_options.inputs) {
        if (isSameFile(m_outputPath, other))
            return isSameFile(other, input) ? u"the output file would replace the input."_s
                                            : u"the output file would replace the input \"%1\"."_s.arg(other);
    }
    if (isSameFile(m_outputPath, m_storePath) || isSameFile(m_outputPath, ZuPrefs::lockPathFor(m_storePath)))
        return u"the output file would replace the preference store \"%1\"."_s.arg(m_storePath);
    return QString();
}

// ---- The run ----

int BatchConverter::run()
{
    if (!m_options.pdfPasswordFile.isEmpty()) {
        // The password is the file's first line; it is never printed.
        QFile file(m_options.pdfPasswordFile);
        if (!file.open(QIODevice::ReadOnly)) {
            tell(u"--pdf-password-file: \"%1\" could not be read: %2."_s.arg(m_options.pdfPasswordFile,
                                                                             file.errorString()));
            return exitBadInput;
        }
        QByteArray line = file.read(64 * 1024);
        const qsizetype end = line.indexOf('\n');
        if (end >= 0)
            line.truncate(end);
        if (line.endsWith('\r'))
            line.chop(1);
        m_pdfPassword = QString::fromUtf8(line);
        line.fill('\0');
    }
    if (!openStore())
        return exitBadInput;

    // The dates of the range, read as the main window reads them.
    if (!m_options.from.isEmpty() && !readDate(m_options.from)) {
        tell(u"--from: \"%1\" is not a date (give 2024-01-31, or %2)."_s.arg(
            m_options.from, gOutputDateLongFormat.format(QDate(2024, 1, 31))));
        return exitBadInput;
    }
    if (!m_options.to.isEmpty() && !readDate(m_options.to)) {
        tell(u"--to: \"%1\" is not a date (give 2024-01-31, or %2)."_s.arg(
            m_options.to, gOutputDateLongFormat.format(QDate(2024, 1, 31))));
        return exitBadInput;
    }
    const QString formatName = outputFormatName(m_options.outputFormat);
    if (formatName != outformat::qifName && !OutputFormats().formatForName(formatName)) {
        tell(u"There is no output format named \"%1\". The stored output formats: %2."_s.arg(
            formatName, quotedList(outputFormatNames())));
        return exitBadInput;
    }
    if (!m_options.inputFormat.isEmpty() && !Formats().formatForName(m_options.inputFormat)) {
        tell(u"There is no input format named \"%1\". The stored input formats: %2."_s.arg(
            m_options.inputFormat, quotedList(inputFormatNames())));
        return exitBadInput;
    }

    if (!instructionFiles()) {
        m_storeLock.reset();
        return exitBadInput;
    }

    int code = exitDone;
    m_inputsLeft = m_options.inputs.size();
    for (const QString& input : std::as_const(m_options.inputs)) {
        --m_inputsLeft;
        code = std::max(code, convert(input));
    }
    if (!saveStore())
        code = exitBadInput;
    m_storeLock.reset();
    return code;
}

bool BatchConverter::instructionFiles()
{
    if (const QString& path = m_options.importInstructions; !path.isEmpty()) {
        const instructionfile::Read read = instructionfile::readFile(path);
        if (!read.ok()) {
            tell(instructionfile::refusalText(path, read));
            return false;
        }
        const QVariantList stored = m_store->objectForKey(listKey::instructions).toList();
        m_store->setObject(instructionfile::merged(stored, read.instructions), listKey::instructions);
        const FileResult written = m_store->writeBack();
        if (!written) {
            tell(u"The preference store \"%1\" could not be written (%2); no instruction was imported."_s.arg(
                m_storePath, written.reason));
            return false;
        }
        const qsizetype imported = read.instructions.size();
        m_out << u"%1 instruction%2 imported from \"%3\"."_s.arg(QString::number(imported),
                                                                 imported == 1 ? QString() : u"s"_s, path)
              << Qt::endl;
    }
    if (const QString& path = m_options.exportInstructions; !path.isEmpty()) {
        if (const std::optional<QString> failed = instructionfile::exportTo(path)) {
            tell(u"The instructions could not be written to \"%1\" (%2)."_s.arg(path, *failed));
            return false;
        }
        const qsizetype exported = m_store->objectForKey(listKey::instructions).toList().size();
        m_out << u"%1 instruction%2 exported to \"%3\"."_s.arg(QString::number(exported),
                                                               exported == 1 ? QString() : u"s"_s, path)
              << Qt::endl;
    }
    if (const QString& path = m_options.instructions; !path.isEmpty()) {
        const instructionfile::Read read = instructionfile::readFile(path);
        if (!read.ok()) {
            tell(instructionfile::refusalText(path, read, true));
            return false;
        }
        // The run's instructions; the store's are put back before it is written.
        m_runEntries.insert(listKey::instructions, m_store->objectForKey(listKey::instructions));
        m_store->setObject(instructionfile::merged({}, read.instructions), listKey::instructions);
    }
    return true;
}

QString BatchConverter::defaultOutputPath(const QString& input, const QString& extension) const
{
    const QFileInfo info(input);
    const QString base = info.absolutePath() + u'/' + info.completeBaseName();
    const QString path = base + u'.' + extension;
    if (samePath(path, input))
        return base + u"-converted."_s + extension;
    return path;
}

int BatchConverter::convert(const QString& input)
{
    m_input = input;
    m_finished = false;
    m_failed = false;
    m_imported = false;
    m_summary.clear();
    m_undecided = 0;
    m_duplicatesRefused = false;
    m_proposals.clear();
    m_proposer.reset();

    const QFileInfo info(input);
    // Looked at before anything is opened: a pipe would hold the run up, a device never end.
    const inputfile::Look seen = inputfile::look(input);
    if (seen.kind != inputfile::Kind::Regular && seen.kind != inputfile::Kind::Missing) {
        tell(u"%1: is %2, not a file to convert."_s.arg(input, inputfile::kindText(seen.kind)));
        return exitBadInput;
    }
    // Continuation files and exported input formats have limits of their own.
    const bool archive = info.suffix() == continuation::extension || info.suffix() == lxef::extension;
    if (!archive && seen.size > settings::maximumInputBytes()) {
        tell(u"%1: is %2; tallyfox-convert reads inputs of at most %3 MB (the setting \"MaximumInputSize\" "
             u"of the preference store)."_s.arg(input, inputfile::sizeText(seen.size),
                                                QString::number(settings::maximumInputMegabytes())));
        return exitBadInput;
    }
    const QString formatName = outputFormatName(m_options.outputFormat);
    m_outputPath = m_options.output.isEmpty() ? defaultOutputPath(input, extensionFor(formatName))
                                              : QFileInfo(m_options.output).absoluteFilePath();
    if (samePath(m_outputPath, input)) {
        tell(u"%1: the output file would replace the input."_s.arg(input));
        return exitBadInput;
    }
    // Compared as files, not as names: a link or a second name of the store or of an input
    // is the same file.
    if (const QString refusal = whyNotForOutput(input); !refusal.isEmpty()) {
        tell(input + u": "_s + refusal);
        return exitBadInput;
    }
    m_panelsAnswered = 0;

    // The options that belong to the window's choices for this run.
    QVariantList optionList = m_runEntries.value(options::listKey).toList();
    optionList.removeIf([](const QVariant& item) {
        return item.toString() == options::runAutomatically || item.toString() == options::append;
    });
    // Appending QIF is the preference "append": the file names the account it belongs to. Other
    // output is appended to through the append switch alone.
    if (m_options.append && formatName == outformat::qifName)
        optionList.append(options::append);
    gPrefs->setObject(optionList, options::listKey);

    if (!Categories().exists()) {
        // The session's one-time warning about a store without categories, once for each run
        // (only --learn keeps the empty list that silences it).
        tell(oneLine(sessiontext::noCategoriesText));
        Categories().createEmpty();
    }

    // The session of one input is freed when the next one begins; the last is left for the
    // end of the process (see main).
    m_lastSession.reset();
    Prompts& prompts = *this;
    m_lastSession = std::make_unique<Session>(prompts);
    Session& session = *m_lastSession;
    session.bank.setConfirmationPresenter(this);
    session.bank.setNewInstructionPresenter(this);

    // As the application remembers the folder of what it opens.
    const QString path = info.absoluteFilePath();
    sessionfiles::rememberFolderOf(path);
    if (info.suffix() == lxef::extension) {
        QString refusedName;
        KeepNameWindow keepName(&refusedName);
        Formats formats;
        formats.setRenameFormatWindow(&keepName);
        formats.importFile(path, prompts);
        if (!refusedName.isEmpty())
            tell(u"%1: a stored input format is named \"%2\" already; it is kept, and this one is not "
                 u"imported."_s.arg(input, refusedName));
        return m_imported ? exitDone : exitBadInput;
    }

    m_pdfPasswordGiven = false;
    if (m_progress)
        m_progress->report(Progress::Stage::Reading, 0, seen.size);
    session.input.encodingGiven = m_options.inputEncoding;
    if (const std::optional<intake::Refusal> refused = intake::readFile(path, session.input, &m_pdf)) {
        tellRefusal(*refused);
        return exitBadInput;
    }
    if (session.input.mixedEncodings) // said as the window says it, and read all the same
        tellRefusal({encodingtext::mixedTitle,
                     QString(encodingtext::mixedText).replace(u"%2"_s, encodingTitle(session.input.encoding)),
                     session.input.source});
    if (m_options.dumpText) {
        dumpText(session.input);
        return exitDone;
    }
    intake::Result classified = intake::classify(session.input, prompts);
    if (m_progress)
        m_progress->report(Progress::Stage::Reading, seen.size, seen.size);
    if (const intake::Refusal* refused = std::get_if<intake::Refusal>(&classified)) {
        tellRefusal(*refused);
        return exitBadInput;
    }
    session.classification = std::get<intake::Classification>(classified);
    // Text that begins like QIF is taken for QIF, as the application takes it; there the window
    // offers to read it as text instead.
    const bool takenForQIF = session.classification.readAsTextOffered;

    RunSettings settings;
    bool chosenInSavePanel = true;
    if (!settingsFor(session, settings, chosenInSavePanel))
        return exitBadInput;
    session.run =
        std::make_unique<Run>(Run::Parts{m_ports, session.bank, session.outputFormats, &session.invest},
                              session.input, session.classification, settings);
    session.run->outputWanted = [this](qint64) { return m_undecided == 0; };
    // The store is written only with --learn; without it the history matters only to the
    // inputs still to come.
    session.run->historyKept = m_options.learn || m_inputsLeft > 0;
    session.run->duplicatesFound = [this](const Run::DuplicatesFound& found) {
        return duplicatesFound(found);
    };
    session.run->setOutputFile(m_outputPath, chosenInSavePanel);
    session.run->setOutputEncoding(m_options.outputEncoding);
    session.run->setProgress(m_progress.get());
    std::optional<Outcome> outcome;
    session.run->start([&outcome](const Outcome& ended) { outcome = ended; });
    drive();
    if (m_progress)
        m_progress->finished();
    if (outcome)
        tellOutcome(*outcome);

    int code = exitBadInput;
    if (takenForQIF && !m_finished && !m_failed && m_undecided == 0 && !m_duplicatesRefused)
        tell(u"%1: was read as QIF; to read it as text, name its input format with --input-format."_s.arg(input));
    if (m_duplicatesRefused) {
        tell(u"%1: transactions were output before (--duplicates=fail); nothing was written."_s.arg(input));
        code = exitUndecided;
    } else if (m_undecided > 0) {
        const QString what = session.run && m_lastSession->invest.transactions().isEmpty()
                                 ? u"matched no instruction"_s
                                 : u"needed an answer that the store does not hold"_s;
        tell(u"%1: %2 transaction%3 %4; nothing was written."_s.arg(
            input, QString::number(m_undecided), m_undecided == 1 ? QString() : u"s"_s, what));
        code = exitUndecided;
    } else if (m_finished && !m_failed) {
        m_out << m_summary << Qt::endl;
        code = writeProposals() ? exitDone : exitBadInput;
    }
    return code;
}

std::optional<QString> BatchConverter::askPassword(const QString&, const QString&)
{
    // The file's password is given once for each input: a wrong one is not tried again.
    if (m_pdfPasswordGiven)
        return std::nullopt;
    m_pdfPasswordGiven = true;
    if (!m_pdfPassword) {
        tell(u"%1: the password of an encrypted PDF file is read from a file: give it with "
             u"--pdf-password-file FILE."_s.arg(m_input));
        return std::nullopt;
    }
    return m_pdfPassword;
}

void BatchConverter::dumpText(const Input& input)
{
    // The input's bytes go out as they came in.
    m_out.flush();
    const QByteArrayView bytes = input.view();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void BatchConverter::tellRefusal(const intake::Refusal& refusal)
{
    const QString where = m_input.isEmpty() ? QString() : m_input + u": "_s;
    tell(where + oneLine(refusal.title) + u": "_s + oneLine(formatWithArgument(refusal.format, refusal.argument)));
}

void BatchConverter::tellOutcome(const Outcome& outcome)
{
    switch (outcome.kind) {
    case Outcome::Kind::Written:
    case Outcome::Kind::NothingOutput:
        m_finished = true;
        m_summary = oneLine(outcome.text);
        return;
    case Outcome::Kind::Discarded:
        m_failed = true; // what failed was told when it failed
        return;
    case Outcome::Kind::Ended:
        return;
    case Outcome::Kind::Refused:
    case Outcome::Kind::ContinuationSaved:
    case Outcome::Kind::ContinuationNotSaved:
        tellRefusal({outcome.title, outcome.text, std::nullopt});
        return;
    }
}

bool BatchConverter::settingsFor(Session& session, RunSettings& settings, bool& chosenInSavePanel)
{
    intake::Classification& classification = session.classification;
    const bool continuing = session.input.continuation.has_value();
    bool text = classification.kind == intake::Classification::Kind::Text;

    // The input format: the one named, or the one the intake chose for text.
    if (!m_options.inputFormat.isEmpty()) {
        if (!text) {
            if (!classification.readAsTextOffered) {
                tell(u"%1: --input-format reads text, and this input is OFX, which is read as it is."_s.arg(
                    m_input));
                return false;
            }
            intake::Result asText = intake::classifyAsText(session.input);
            if (const intake::Refusal* refused = std::get_if<intake::Refusal>(&asText)) {
                tellRefusal(*refused); // the text holds no date: refused in the session's words
                return false;
            }
            classification = std::get<intake::Classification>(asText);
            text = true;
        }
        settings.inputFormat = m_options.inputFormat;
        intake::applyInputFormat(classification, settings.inputFormat);
    } else if (text) {
        settings.inputFormat = classification.inputFormat;
    }
    if (text && !Formats().formatForName(settings.inputFormat)) {
        tell(u"%1: no stored input format matches this text. Name one with --input-format; the stored input "
             u"formats: %2."_s.arg(m_input, quotedList(inputFormatNames())));
        return false;
    }

    // The output format, among those offered for the input's account type.
    const QString formatName = outputFormatName(m_options.outputFormat);
    OutputFormats offered;
    offered.setOutputFormatText(formatName);
    if (offered.comboBoxIncludeOnly(classification.accountType)) {
        tell(u"%1: the output format \"%2\" is not one for %3 transactions."_s.arg(m_input, formatName,
                                                                                    classification.accountTypeLabel));
        return false;
    }
    settings.outputFormat = formatName;
    const bool qif = offered.producesQIF();
    const std::optional<OutputFormatRecord> format = offered.formatForName(formatName);

    // The account, where the output names one: from the list offered, or (for a delimited format
    // with an account column) any name. The field holds the input's own account number, or the
    // list's only account.
    Accounts accounts;
    accounts.comboBoxIncludeOnly(intake::accountListFilter(classification.accountType), QString());
    const QStringList items = accounts.filteredNames();
    const bool append = Preferences::isOn(options::append);
    const AccountOffer offer = accountOffer(qif, append, items.size(), format, classification.accountTypeLabel);
    QString field = offer.field && items.size() == 1 ? items.first() : QString();
    if (!classification.account.isEmpty())
        field = classification.account;
    settings.account = field;
    settings.shownAccount = offer.field ? field : offer.fixedText;
    if (continuing) {
        settings.shownAccount = tallyfox::text(*session.input.continuation, continuation::account);
    } else if (offer.field) {
        const QString name = m_options.account.isEmpty() ? field : m_options.account;
        const bool listed = items.contains(name) || (name.isEmpty() && items.size() == 1);
        if (!offer.anyName && !listed) {
            if (m_options.account.isEmpty())
                tell(u"%1: name the account with --account. The accounts: %2."_s.arg(m_input, quotedList(items)));
            else
                tell(u"%1: there is no account \"%2\" for these transactions. The accounts: %3."_s.arg(
                    m_input, name, quotedList(items)));
            return false;
        }
        settings.account = name;
        settings.shownAccount = name;
    }

    // Which transactions: a continuation goes on with those it holds.
    const QDate today = clock::today();
    if (!continuing) {
        if (m_options.lastMonth) {
            settings.whichTransactions = lastMonth;
        } else if (!m_options.from.isEmpty() || !m_options.to.isEmpty()) {
            settings.whichTransactions = dateRange;
            const QDate from = m_options.from.isEmpty() ? QDate(1900, 1, 1) : *readDate(m_options.from);
            const QDate to = m_options.to.isEmpty() ? runsettings::distantFuture.addDays(-1) : *readDate(m_options.to);
            settings.dateFromText = gOutputDateLongFormat.format(from);
            settings.dateToText = gOutputDateLongFormat.format(to);
            if (!settings.dateRangeValid()) {
                tell(u"The date range from %1 to %2 holds no day: --from is after --to."_s.arg(settings.dateFromText,
                                                                                               settings.dateToText));
                return false;
            }
        }
    }

    // One date and number for every transaction; a continuation keeps its own.
    if (continuing) {
        const QVariantMap& data = *session.input.continuation;
        settings.sameDate = data.value(continuation::sameDateSwitch).toBool();
        settings.outputDateText = tallyfox::text(data, continuation::outputDateString);
        settings.sameNumber = data.value(continuation::sameNumberSwitch).toBool();
        settings.outputNumberText = tallyfox::text(data, continuation::outputNumberString);
    } else {
        settings.sameDate = m_options.date.has_value();
        settings.outputDateText = gOutputDateLongFormat.format(today);
        if (m_options.date) {
            const std::optional<QDate> date = readDate(*m_options.date);
            settings.outputDateText = date ? gOutputDateLongFormat.format(*date) : *m_options.date;
        }
        settings.sameNumber = m_options.number.has_value();
        settings.outputNumberText = m_options.number.value_or(QString());
    }

    // Appending, to the output file as the window offers it.
    settings.previousOutputFile = m_outputPath;
    const AppendOffer appending = appendOffer(qif, append, items.size(), m_outputPath, format);
    if (m_options.append) {
        if (appending.switchShown) {
            settings.append = true;
            settings.appendToPrevious = true;
        } else if (QFileInfo::exists(m_outputPath)) {
            // QIF is appended to a file that begins with the account it belongs to, as this
            // program writes it when appending; any other file is not touched.
            tell(u"%1: cannot append to \"%2\": a QIF file is appended to only when it begins with an account "
                 u"header (\"!Account\"), as Tallyfox writes it when appending, and can be written."_s.arg(
                     m_input, m_outputPath));
            return false;
        }
    }
    chosenInSavePanel = !(appending.doAppend && settings.append);

    // What else the window's process button asks for.
    if (!continuing) {
        const RunCheck check = checkRunSettings(settings, text, items.size(), settings.dateRangeValid());
        if (!check.canStart()) {
            if (offer.field && settings.account.isEmpty())
                tell(u"%1: name the account with --account. The accounts: %2."_s.arg(m_input, quotedList(items)));
            else
                tell(u"%1: the run cannot start with these settings."_s.arg(m_input));
            return false;
        }
        // The input's dates may prove the order of month and day: read in the other, they would
        // lose their days after the 12th or become other days.
        settings.dateOrder = m_options.dateOrder;
        const intake::Classification::Kind kind = text ? intake::Classification::Kind::Text : classification.kind;
        const RunCheck dates = checkDateOrder(settings, session.input, kind);
        if (!dates.canStart()) {
            const QString proven = dateorder::orderText(dateOrderOf(settings, kind) == dateorder::Order::DayFirst
                                                            ? dateorder::Order::MonthFirst
                                                            : dateorder::Order::DayFirst);
            tell(u"%1: %2: its dates are written %3; give --date-order %4 to read them so."_s.arg(
                m_input, dates.text, proven, QString(proven).replace(u' ', u'-')));
            return false;
        }
    }
    return true;
}

void BatchConverter::drive()
{
    if (m_lastSession->invest.walking()) {
        driveInvestments();
        return;
    }
    BankingCreditCardQIF& bank = m_lastSession->bank;
    while (bank.walking()) {
        switch (bank.waiting()) {
        case BankingCreditCardQIF::Waiting::Confirmation:
            if (!bank.confirmOK(bank.confirmationState().input())) {
                tell(u"%1: transaction %2 left out: its category was refused."_s.arg(m_input,
                                                                                     transactionText()));
                bank.skipTransaction();
            }
            break;
        case BankingCreditCardQIF::Waiting::NewInstruction:
            unmatched();
            break;
        case BankingCreditCardQIF::Waiting::Nothing:
            return; // waits for no dialogue this converter answers
        }
    }
}

void BatchConverter::unmatched()
{
    BankingCreditCardQIF& bank = m_lastSession->bank;
    switch (m_options.unmatched) {
    case Unmatched::Pass:
        bank.passTransaction();
        return;
    case Unmatched::Skip:
        tell(u"%1: transaction %2 left out: it matches no instruction."_s.arg(m_input, transactionText()));
        bank.skipTransaction();
        return;
    case Unmatched::Propose: {
        if (!m_proposer)
            m_proposer =
                std::make_unique<proposal::Proposer>(m_store->objectForKey(listKey::instructions).toList());
        const qint64 index = bank.currentTransactionIndex;
        if (index >= 0 && index < bank.qif.size()) {
            const proposal::Proposal proposed =
                m_proposer->propose(bank.qif.text(bank.qif.at(index).description));
            const bool known =
                std::any_of(m_proposals.cbegin(), m_proposals.cend(), [&proposed](const QVariant& item) {
                    return QString::compare(item.toMap().value(instr::descriptionMatch).toString(),
                                            proposed.match, Qt::CaseInsensitive) == 0;
                });
            if (!known)
                m_proposals.append(QVariantMap{{instr::descriptionMatch, proposed.match},
                                               {instr::category, proposed.category}});
        }
        bank.passTransaction();
        return;
    }
    case Unmatched::Fail:
        ++m_undecided;
        tell(u"%1: transaction %2 matches no instruction."_s.arg(m_input, transactionText()));
        bank.skipTransaction();
        return;
    }
}

bool BatchConverter::writeProposals()
{
    if (m_proposals.isEmpty())
        return true;
    const QFileInfo output(m_outputPath);
    const QString path = output.absolutePath() + u'/' + output.completeBaseName() + u"-proposals."_s +
                         instructionfile::extension;
    QVariantList sorted = instructionfile::merged({}, m_proposals);
    const FileResult written = AtomicFile::write(path, instructionfile::write(sorted));
    if (!written) {
        tell(u"%1: the proposals could not be written to \"%2\" (%3)."_s.arg(m_input, path, written.reason));
        return false;
    }
    m_out << u"%1 proposed instruction%2 written to \"%3\"."_s.arg(
                 QString::number(sorted.size()), sorted.size() == 1 ? QString() : u"s"_s, path)
          << Qt::endl;
    return true;
}

Run::DuplicateChoice BatchConverter::duplicatesFound(const Run::DuplicatesFound& found)
{
    switch (m_options.duplicates) {
    case Duplicates::Keep:
        tell(u"%1: %2 of %3 transactions were output before; they are written again (--duplicates=keep)."_s
                 .arg(m_input, QString::number(found.indices.size()), QString::number(found.total)));
        return Run::DuplicateChoice::Keep;
    case Duplicates::Skip:
        for (const qsizetype index : found.indices)
            tell(u"%1: transaction %2 left out: it was output before."_s.arg(
                m_input, transactionText(found.list, index)));
        return Run::DuplicateChoice::LeaveOut;
    case Duplicates::Fail:
        for (const qsizetype index : found.indices)
            tell(u"%1: transaction %2 was output before."_s.arg(m_input, transactionText(found.list, index)));
        m_duplicatesRefused = true;
        return Run::DuplicateChoice::Stop;
    }
    return Run::DuplicateChoice::Keep;
}

QString BatchConverter::transactionText(const TransactionList& list, qsizetype index)
{
    const Transaction& record = list.at(index);
    return u"%1 (%2 \"%3\" %4)"_s.arg(QString::number(index + 1), list.text(record.date),
                                      list.text(record.description), list.text(record.amount));
}

QString BatchConverter::transactionText() const
{
    const BankingCreditCardQIF& bank = m_lastSession->bank;
    const qint64 index = bank.currentTransactionIndex;
    if (index < 0 || index >= bank.qif.size())
        return QString::number(index + 1);
    const TransactionList& list = bank.qif;
    const Transaction& record = list.at(index);
    return u"%1 (%2 \"%3\" %4)"_s.arg(QString::number(index + 1), list.text(record.date),
                                      list.text(record.description), list.text(record.amount));
}

void BatchConverter::driveInvestments()
{
    InvestmentQIF& invest = m_lastSession->invest;
    using View = InvestmentWindowState::View;
    while (invest.walking()) {
        const InvestmentWindowState& state = invest.state();
        switch (invest.waiting()) {
        case InvestmentQIF::Waiting::Nothing:
        case InvestmentQIF::Waiting::NewInstruction: // not here: no dialogue makes instructions
            return;
        case InvestmentQIF::Waiting::Confirmation:
            invest.extract(invest.shownFields());
            break;
        case InvestmentQIF::Waiting::NoInstruction:
            switch (m_options.unmatched) {
            case Unmatched::Pass:
                invest.passCashTransaction();
                break;
            case Unmatched::Skip:
                tell(u"%1: transaction %2 left out: it matches no instruction."_s.arg(m_input,
                                                                                      investmentText()));
                invest.skipTransaction();
                break;
            case Unmatched::Fail:
                ++m_undecided;
                tell(u"%1: transaction %2 matches no instruction."_s.arg(m_input, investmentText()));
                invest.skipTransaction();
                break;
            }
            break;
        case InvestmentQIF::Waiting::Question:
            if (state.view == View::Type) {
                investmentUndecided(
                    u"its type \"%1\" has no investment action in the input format \"%2\""_s.arg(
                        invest.transactions().at(invest.currentTransactionIndex()).type,
                        text(invest.format(), informat::name)));
            } else if (state.view == View::Security) {
                investmentUndecided(
                    u"its security \"%1\" is not among the securities"_s.arg(state.securityText));
            } else {
                QString why = u"it has neither an amount nor shares"_s;
                if (state.view == View::MissingField) {
                    if (state.missingFieldWord == investtext::badValueWord)
                        why = u"it holds a value that cannot be read"_s;
                    else if (state.missingFieldWord == investtext::quicken2003Word)
                        why = u"it is a cash transaction, which needs the preference to produce QIF for "
                              u"Quicken "
                              u"2003 or later"_s;
                    else
                        why =
                            u"it has no %1, which its type requires"_s.arg(state.missingFieldWord.toLower());
                }
                tell(u"%1: transaction %2 left out: %3."_s.arg(m_input, investmentText(), why));
                invest.skipTransaction();
            }
            break;
        }
    }
}

void BatchConverter::investmentUndecided(const QString& why)
{
    InvestmentQIF& invest = m_lastSession->invest;
    if (m_options.unmatched == Unmatched::Skip) {
        tell(u"%1: transaction %2 left out: %3."_s.arg(m_input, investmentText(), why));
    } else {
        ++m_undecided;
        tell(u"%1: transaction %2: %3; answer it once in Tallyfox."_s.arg(m_input, investmentText(), why));
    }
    invest.skipTransaction();
}

QString BatchConverter::investmentText() const
{
    const InvestmentQIF& invest = m_lastSession->invest;
    const qsizetype index = invest.currentTransactionIndex();
    if (index < 0 || index >= invest.transactions().size())
        return QString::number(index + 1);
    const InvestmentTransaction& t = invest.transactions().at(index);
    const QString amount = t.amount.isBad()
                               ? t.amount.error
                               : (t.amountWasNegative ? u"-"_s : QString()) + t.amount.value.toString();
    return u"%1 (%2 \"%3\" %4)"_s.arg(QString::number(index + 1), t.date.value_or(QString()), t.type, amount);
}

// ---- Prompts: the fixed policy ----

int BatchConverter::alert(const QString& message, const QString& informativeText, const QStringList& buttons)
{
    if (message == ImportQuickenExport::alertTitle && buttons.size() == 2)
        return m_options.importLists ? 0 : 1;
    if (message == settings::updatesMessage)
        return 1; // no checks for updates on the converter's account
    if (message == sessiontext::finishedTitle) {
        m_finished = true;
        m_summary = oneLine(informativeText);
        return 0;
    }
    if (message == lxef::importedTitle) {
        m_imported = true;
        m_out << oneLine(informativeText) << Qt::endl;
        return 0;
    }
    const QString where = m_input.isEmpty() ? QString() : m_input + u": "_s;
    if (message == sessiontext::outputNotWrittenTitle) {
        m_failed = true;
        // What failed and why; the advice to choose another file is the window's.
        tell(where + oneLine(informativeText.section(u"\r\r"_s, 0, 0)));
        return 1; // nowhere else to save them
    }
    if (message == settings::primaryUsageMessage)
        return 1; // a store without options: its instructions are meant to be used
    if (!buttons.isEmpty())
        return 0; // the default button
    if (message == sessiontext::outputDiscardedTitle)
        return 0; // the failure was told above
    tell(where + oneLine(message) + u": "_s + oneLine(informativeText));
    return 0;
}

TransactionWarningAnswer BatchConverter::transactionWarning(const TransactionWarningState& state)
{
    tell(u"%1: a transaction that cannot be read is left out: %2 %3"_s.arg(m_input, oneLine(state.message),
                                                                           oneLine(state.text)));
    return {true, false};
}

CancelSheetAnswer BatchConverter::cancelSheet()
{
    return {CancelAnswer::Stop, false, false};
}

void BatchConverter::informationalSheet(const QString& title, const QString& text)
{
    tell(oneLine(title) + u": "_s + oneLine(text));
}

// ---- File panels: the output file ----

// The output file is the answer once per input: a session that asks again (its choice
// refused) is answered with a cancel, never with the same file over and over.
std::optional<QString> BatchConverter::openFile(const OpenPanelRequest& request)
{
    if (request.accessory == PanelAccessory::AppendView && m_panelsAnswered++ == 0)
        return m_outputPath;
    return std::nullopt;
}

std::optional<QString> BatchConverter::saveFile(const SavePanelRequest& request)
{
    if (request.accessory == PanelAccessory::ContinuationView || m_panelsAnswered++ > 0)
        return std::nullopt;
    return m_outputPath;
}

} // namespace tallyfox::batch
