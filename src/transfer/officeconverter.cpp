#include "transfer/officeconverter.h"

#include "startup/filehelpers.h"
#include "startup/textcodec.h"
#include "transfer/officecontent.h"
#include "transfer/officeprotection.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <unistd.h>

namespace zettors
{

namespace
{

QMutex s_jobLock; // one conversion at a time
QString s_program;
int s_timeoutMs = OfficeConverter::kDefaultTimeoutMs;
QEventLoop *s_running = nullptr; // the wait of the conversion under way
bool s_stopRequested = false;

struct Job {
    QTemporaryDir dir;
    QString input, outDir;
    QString output; // what the converter printed
    ReadError error;
};

ReadError missingConverter()
{
    return {kReadNoConverter,
            QStringLiteral("LibreOffice (soffice) is not installed; it is needed to read this "
                           "older office format.")};
}

// Copies the file under a plain name (LibreOffice chokes on some names and
// names its output after the input) and runs one conversion.
void runJob(Job &job, const QString &path, const QString &extension, const QString &filter)
{
    const QString program = OfficeConverter::program();
    if (program.isEmpty()) {
        job.error = missingConverter();
        return;
    }
    if (!job.dir.isValid()) {
        job.error = {kReadFileAccess, QStringLiteral("No temporary folder can be created.")};
        return;
    }
    job.input = job.dir.filePath(QStringLiteral("in.") + extension);
    job.outDir = job.dir.filePath(QStringLiteral("out"));
    if (!QFile::copy(path, job.input) || !QDir().mkpath(job.outDir)) {
        job.error = {kReadFileAccess, QStringLiteral("The file cannot be copied for conversion.")};
        return;
    }
    const QString profile = QUrl::fromLocalFile(job.dir.filePath(QStringLiteral("lo-profile")))
                                .toString(QUrl::FullyEncoded);

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group: soffice is a wrapper script, and on a time-out
    // the office process it starts must go too.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(program,
                  {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                   QStringLiteral("--norestore"), QStringLiteral("--convert-to"), filter,
                   QStringLiteral("--outdir"), job.outDir, job.input});
    if (!process.waitForStarted(30000)) {
        job.error = missingConverter();
        return;
    }
    const qint64 group = process.processId();
    // The window goes on while the converter works: its events are handled
    // here until the conversion ends, runs out of time or is stopped.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(s_timeoutMs);
    s_running = &loop;
    if (!s_stopRequested)
        loop.exec();
    s_running = nullptr;
    const bool stopped = s_stopRequested;
    s_stopRequested = false;
    if (process.state() != QProcess::NotRunning) {
        ::kill(-pid_t(group), SIGKILL);
        process.waitForFinished(5000);
        job.error = stopped ? ReadError{kReadConverterStopped,
                                        QStringLiteral("The conversion was stopped.")}
                            : ReadError{kReadConverterTimeout,
                                        QStringLiteral("LibreOffice did not finish within %1 "
                                                       "seconds.")
                                            .arg(s_timeoutMs / 1000)};
        return;
    }
    job.output = QString::fromLocal8Bit(process.readAll());
}

ReadError noOutput()
{
    return {kReadConverterFailed,
            QStringLiteral("LibreOffice could not convert the file (damaged, protected or not "
                           "of its format).")};
}

// Another conversion waits for its converter further down this thread's
// stack (a drop handled while the window went on during it).
ReadError busy()
{
    return {kReadConverterFailed, QStringLiteral("Another conversion is still running.")};
}

// A converter's output past what one record takes is not read.
bool outputTooLarge(const QString &file)
{
    return QFileInfo(file).size() > qint64(kSheetTextLimit) * 3;
}

ReadError wrongContent()
{
    return {kReadWrongContent, QStringLiteral("The file's content does not match its extension.")};
}

// Why the file cannot be handed to the converter; no error when it can.
ReadError inputProblem(const QString &path, const QString &extension)
{
    if (!QFile::exists(path))
        return {kReadFileMissing, QStringLiteral("The file does not exist.")};
    if (!isRegularFile(path))
        return notARegularFile();
    if (!OfficeConverter::contentMatchesExtension(path, extension))
        return wrongContent();
    // LibreOffice would only fail on it, after starting up.
    if (sniffOfficeContent(path) == OfficeContent::Compound &&
        compoundFileProtection(path) == Protection::Password)
        return passwordProtected();
    return {};
}

} // namespace

void OfficeConverter::stop()
{
    if (!s_running)
        return;
    s_stopRequested = true;
    s_running->quit();
}

bool OfficeConverter::isConverting()
{
    return s_running != nullptr;
}

void OfficeConverter::setProgram(const QString &program)
{
    s_program = program;
}

QString OfficeConverter::program()
{
    if (!s_program.isEmpty())
        return QFileInfo(s_program).isExecutable() ? s_program : QString();
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

bool OfficeConverter::isAvailable()
{
    return !program().isEmpty();
}

void OfficeConverter::setTimeout(int milliseconds)
{
    s_timeoutMs = milliseconds;
}

bool OfficeConverter::contentMatchesExtension(const QString &path, const QString &extension)
{
    if (!isRegularFile(path))
        return false;
    const OfficeContent content = sniffOfficeContent(path);
    const QString ext = extension.toLower();
    // Word processors save RTF under .doc as well, and web systems the XML
    // forms of Word and Excel (2003) under .doc and .xls; LibreOffice reads
    // both. HTML and plain text under those names are read by the program.
    if (ext == u"doc" || ext == u"dot")
        return content == OfficeContent::Compound || content == OfficeContent::Rtf ||
               content == OfficeContent::Xml;
    if (ext == u"rtf")
        return content == OfficeContent::Rtf;
    if (ext == u"xls")
        return content == OfficeContent::Compound || content == OfficeContent::Xml;
    if (ext == u"xlsb")
        return content == OfficeContent::Zip;
    return false;
}

DocumentText OfficeConverter::documentText(const QString &path)
{
    DocumentText result;
    const QString extension = QFileInfo(path).suffix().toLower();
    result.error = inputProblem(path, extension);
    if (result.error.isError())
        return result;
    if (s_running) {
        result.error = busy();
        return result;
    }
    QMutexLocker lock(&s_jobLock);
    Job job;
    runJob(job, path, extension, QStringLiteral("txt:Text"));
    if (job.error.isError()) {
        result.error = job.error;
        return result;
    }
    const QString output = job.outDir + QStringLiteral("/in.txt");
    if (!QFile::exists(output)) {
        result.error = noOutput();
        return result;
    }
    if (outputTooLarge(output)) {
        result.error = {kReadPartTooLarge,
                        QStringLiteral("The document's text is larger than one snippet holds.")};
        return result;
    }
    int encoding = EncodingDetect;
    result.text = readTextFile(output, encoding);
    return result;
}

WorkbookText OfficeConverter::workbookText(const QString &path)
{
    WorkbookText result;
    const QString extension = QFileInfo(path).suffix().toLower();
    result.error = inputProblem(path, extension);
    if (result.error.isError())
        return result;
    if (s_running) {
        result.error = busy();
        return result;
    }
    QMutexLocker lock(&s_jobLock);
    Job job;
    // Tab, '"' quoting, UTF-8, values as shown, every sheet to its own file.
    runJob(job, path, extension,
           QStringLiteral("csv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,true,false,"
                          "false,-1"));
    if (job.error.isError()) {
        result.error = job.error;
        return result;
    }
    // "Writing sheet <name> -> <file>" for each sheet, in workbook order.
    const QString marker = QStringLiteral(" -> ") + job.outDir + u'/';
    for (const QString &line : job.output.split(u'\n')) {
        if (!line.startsWith(QLatin1String("Writing sheet ")))
            continue;
        const qsizetype arrow = line.lastIndexOf(marker);
        if (arrow < 0)
            continue;
        const QString name = line.mid(14, arrow - 14);
        const QString file = line.mid(arrow + 4).trimmed();
        ++result.sheetCount;
        SheetText sheet{name, QString()};
        if (outputTooLarge(file)) {
            sheet.tooLarge = true;
        } else {
            int encoding = EncodingDetect;
            const QString csv = QFile::exists(file) ? readTextFile(file, encoding) : QString();
            sheet.text = exportedSheetText(csv);
            if (sheet.text.size() > kSheetTextLimit) {
                sheet.text.clear();
                sheet.tooLarge = true;
            }
        }
        result.sheets.append(sheet);
    }
    if (result.sheetCount == 0)
        result.error = noOutput();
    if (result.sheetCount > 32)
        result.sheets.clear();
    return result;
}

QString exportedSheetText(const QString &csv)
{
    // Walk the text once, knowing when a quote is open, so that TABs and line
    // breaks inside a quoted cell stay as they are.
    QString out;
    out.reserve(csv.size() + csv.size() / 16);
    qsizetype pendingTabs = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv.at(i);
        if (quoted) {
            out += c;
            if (c == u'"') {
                if (i + 1 < csv.size() && csv.at(i + 1) == u'"')
                    out += csv.at(++i);
                else
                    quoted = false;
            }
            continue;
        }
        if (c == u'\t') {
            ++pendingTabs; // written only when a cell follows on this row
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < csv.size() && csv.at(i + 1) == u'\n')
                ++i;
            pendingTabs = 0;
            out += QStringLiteral("\r\n");
            continue;
        }
        out += QString(pendingTabs, u'\t');
        pendingTabs = 0;
        if (c == u'"')
            quoted = true;
        out += c;
    }
    if (!out.isEmpty() && !out.endsWith(QStringLiteral("\r\n")))
        out += QStringLiteral("\r\n");
    return out;
}

} // namespace zettors
