#include "transfer/importer.h"

#include "startup/bilingual.h"
#include "startup/filehelpers.h"
#include "startup/log.h"
#include "startup/settings.h"
#include "startup/settingskeys.h"
#include "startup/textcodec.h"
#include "startup/wholecharacters.h"
#include "store/engine.h"
#include "store/normaliser.h"
#include "store/records.h"
#include "store/searchindexbuilder.h"
#include "transfer/clsfolderscan.h"
#include "transfer/docxreader.h"
#include "transfer/htmltext.h"
#include "transfer/mhtreader.h"
#include "transfer/officecontent.h"
#include "transfer/officeconverter.h"
#include "transfer/xlsxreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <optional>

namespace zettors
{

namespace
{

const QString kCrLf = QStringLiteral("\r\n");
const QString kTab = QStringLiteral("\t");
constexpr int kTitleLimit = 100;
int s_sliceMilliseconds = 50;

QString largeFileQuestion()
{
    return L("Are you sure you want to load this large file?", "文件过大，请确认是否继续导入?");
}

// Size in KiB with the pattern "#,##0.00".
QString kibText(qint64 bytes)
{
    return QLocale(QLocale::English).toString(double(bytes) / 1024.0, 'f', 2);
}

QString extensionOf(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= 0)
        return {};
    return path.mid(dot + 1).toLower();
}

// A worksheet name counts as a default one when, without "Sheet", it is a
// number ("Sheet1", "12").
bool isNumericName(QString name)
{
    name.remove(QStringLiteral("Sheet"));
    name = name.trimmed();
    if (name.isEmpty())
        return false;
    name.remove(u',');
    bool ok = false;
    name.toDouble(&ok);
    return ok;
}

void logReadError(const char *operation, const ReadError &error, const QString &path)
{
    writeLog(QString::fromLatin1(operation) + QString::number(error.number) + kTab +
             error.description + kTab + path);
}

// A document's text as the tidyText setting wants it stored.
QString tidied(const QString &text)
{
    return tidyTextWhenStoring() ? trimText(text) : keepShape(text);
}

// The text of a .doc, .dot or .xls that a web system wrote as an HTML page
// or as plain text: the page's visible text (tables as TAB-separated rows),
// or the file read as a text file. Nothing for the real binary formats and
// XML, which go to the converter.
std::optional<DocumentText> exportedAsText(const QString &path, const QString &extension)
{
    if (extension != u"doc" && extension != u"dot" && extension != u"xls")
        return std::nullopt;
    const OfficeContent content = sniffOfficeContent(path);
    if (content != OfficeContent::Html && content != OfficeContent::PlainText)
        return std::nullopt;
    DocumentText document;
    if (getFileSize(path) > kRecordFileLimit) {
        document.error = {kReadPartTooLarge,
                          QStringLiteral("The file is larger than 256 MiB, the most one snippet "
                                         "holds.")};
        return document;
    }
    if (content == OfficeContent::PlainText) {
        int encoding = EncodingDetect;
        document.text = readTextFile(path, encoding);
        return document;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        document.error = {kReadFileAccess,
                          QStringLiteral("The file cannot be opened for reading.")};
        return document;
    }
    document.text = htmlToText(htmlFileText(file.readAll()));
    return document;
}

bool isOfficeOpenXml(const QString &extension)
{
    return extension == u"docx" || extension == u"docm" || extension == u"dotx" ||
           extension == u"dotm";
}

} // namespace

QString getTitleFromPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash)
        return {};
    QString title = path.mid(slash + 1, dot - slash - 1);
    title.remove(QStringLiteral("附件: "));
    title.replace(QStringLiteral("恒澄银行股份有限公司"), QStringLiteral("恒行"));
    title.replace(QStringLiteral("恒澄银行"), QStringLiteral("恒行"));
    title.replace(QStringLiteral("澄州分行"), QStringLiteral("分行"));
    title.replace(QStringLiteral("澄州市分行"), QStringLiteral("分行"));
    if (title.size() > kTitleLimit)
        title = leftWhole(title, kTitleLimit) + QStringLiteral("...");
    return title;
}

QString plainTextExtensions()
{
    // The Windows list, then the notes and sources Linux users keep.
    return QStringLiteral("txt,csv,ini,inf,cmd,bat,vbs,js,au3,asp,aspx,vbp,frm,nfo,vb,css,htm,html,"
                          "jsp,php,h,c,cs,nsi,cfg,bas,log,reg,mhtml,xml,htm,html,"
                          "md,markdown,rst,org,tex,py,sh,json,yaml,yml,toml,rs,go,cpp,hpp,cc,hh,"
                          "java,kt,ts,sql,lua,pl,rb");
}

QString documentExtensions()
{
    return QStringLiteral("doc,docx,docm,dotx,dotm,dot,rtf,mht");
}

QString workbookExtensions()
{
    return QStringLiteral("xls,xlsx,xlsb,xlsm");
}

QString dummyPasswordKey()
{
    return QStringLiteral("batchPassword");
}

QString dummyPasswordDefault()
{
    return QStringLiteral("@kqzmvt+");
}

QString dropFolderQuestion(const QString &folder)
{
    return L("Import from the following location recursively?", "是否自动导入指定路径下所有内容?") +
           kCrLf + kCrLf + folder;
}

QString chosenFolderQuestion(const QString &folder)
{
    return L("Import from the following location recursively?", "是否自动导入选定路径下所有内容?") +
           kCrLf + kCrLf + folder;
}

QString importBrowserTitle()
{
    return L("Import files from here:", "选择文件导入路径:");
}

QString cannotReadMessage(const QString &reason, const QString &path)
{
    return L("The file could not be read: ", "无法读取文件：") + reason + kCrLf + kCrLf + path;
}

QString tooLargeReason()
{
    return L("its text is larger than 256 MiB, the most one snippet can hold.",
             "其文本超过 256 MiB，一条记录容纳不下。");
}

QString outOfMemoryReason()
{
    return L("there is not enough memory to hold its text.", "内存不足，无法容纳其文本。");
}

QString cannotOpenReason()
{
    return L("it cannot be opened (no permission, or not a regular file).",
             "文件无法打开（没有权限，或不是普通文件）。");
}

QString protectedReason()
{
    return L("it is protected by a password.", "文件受密码保护。");
}

QString importStoppedText(int done, int total)
{
    return L(QStringLiteral("Import stopped: %1 of %2 files"),
             QStringLiteral("导入已停止：%1 / %2 个文件"))
        .arg(done)
        .arg(total);
}

QString nothingImportedText(int files, int ignored)
{
    if (files == 0)
        return L("Nothing imported: the folder holds no files.",
                 "未导入任何内容：文件夹中没有文件。");
    if (ignored == files)
        return L(QStringLiteral("Nothing imported: none of the %1 files is of a kind that can be "
                                "imported."),
                 QStringLiteral("未导入任何内容：%1 个文件均不是可导入的类型。"))
            .arg(files);
    return L(QStringLiteral("Nothing imported from %1 files; the log file says why."),
             QStringLiteral("%1 个文件均未导入；原因见日志文件。"))
        .arg(files);
}

QString getTxtFile(const QString &path)
{
    TextReadProblem problem = TextReadProblem::None;
    return getTxtFile(path, problem);
}

QString getTxtFile(const QString &path, TextReadProblem &problem)
{
    int encoding = EncodingDetect;
    QString text = readTextFile(path, encoding, problem);
    if (text.size() > kRecordTextLimit) {
        // Refused before any copy of it is made.
        problem = TextReadProblem::TooLarge;
        return {};
    }
    if (!tidyTextWhenStoring())
        return cleanCtrlChars(text); // its shape stays: blank lines, indentation
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    text = cleanCtrlChars(text.mid(begin, end - begin));
    const QString three = kCrLf + kCrLf + kCrLf;
    const QString two = kCrLf + kCrLf;
    while (text.contains(three))
        text.replace(three, two);
    return text;
}

qint64 exportedTextSize(const QString &text)
{
    return 2 + 2 * qint64(text.size());
}

Importer::Importer(const ConnectionState &conn, const QString &settingsFile,
                   ImportCallbacks callbacks, QString *handOverLink)
    : m_conn(conn), m_settingsFile(settingsFile), m_callbacks(std::move(callbacks)),
      m_handOverLink(handOverLink ? handOverLink : &m_ownLink)
{
}

void Importer::abort()
{
    m_abort = true;
    if (m_scan)
        m_scan->Abort();
    // A conversion under way is ended at once, not waited for.
    OfficeConverter::stop();
}

QString Importer::batchPassword() const
{
    return getPrefValue(m_settingsFile, settingsSection(), dummyPasswordKey(),
                        dummyPasswordDefault());
}

QString Importer::progressText(int done, int total)
{
    return L(QStringLiteral("%1 of %2 files"), QStringLiteral("%1 / %2 个文件"))
        .arg(done)
        .arg(total);
}

void Importer::reportEngineError(const EngineError &error)
{
    if (!m_callbacks.insertFailed)
        return;
    InsertResult failed;
    failed.error = error;
    m_callbacks.insertFailed(failed.messageText());
}

bool Importer::askLarge(const QString &text)
{
    return m_callbacks.ask && m_callbacks.ask(text);
}

void Importer::setSliceMilliseconds(int milliseconds)
{
    s_sliceMilliseconds = milliseconds;
}

int Importer::sliceMilliseconds()
{
    return s_sliceMilliseconds;
}

QString Importer::failureText(const ImportFailure &failure)
{
    InsertResult failed;
    failed.error = failure.error;
    return failed.messageText() + kCrLf + failure.path;
}

void Importer::reportFailure(const ImportFailure &failure)
{
    if (m_callbacks.insertFailed)
        m_callbacks.insertFailed(failureText(failure));
}

void Importer::insert(const QString &text, const QString &title, bool interactive,
                      const QString &path)
{
    if (m_batch) {
        // Stored with the rest of its slice.
        m_batch->add(path, text, title);
        return;
    }
    const InsertResult result = insertRecord(m_conn, text, title, path, *m_handOverLink);
    if (result.id == 0) {
        reportFailure({path, result.error});
        return;
    }
    if (interactive && m_callbacks.addTitle)
        m_callbacks.addTitle(result.id, result.title);
}

void Importer::cannotRead(const QString &path, const QString &reason, const char *logReason,
                          bool interactive)
{
    if (logReason)
        writeLog(QStringLiteral("Not Read:") + kTab + QString::fromLatin1(logReason) + kTab + path);
    if (interactive && m_callbacks.tell)
        m_callbacks.tell(cannotReadMessage(reason, path));
}

bool Importer::withinLimit(const QString &text, const QString &path, bool interactive)
{
    if (text.size() <= kRecordTextLimit)
        return true;
    cannotRead(path, tooLargeReason(), "larger than 256 MiB of text", interactive);
    return false;
}

void Importer::readProblem(const QString &path, TextReadProblem problem, bool interactive)
{
    switch (problem) {
    case TextReadProblem::TooLarge:
        cannotRead(path, tooLargeReason(), "larger than 256 MiB of text", interactive);
        break;
    case TextReadProblem::OutOfMemory:
        cannotRead(path, outOfMemoryReason(), "not enough memory", interactive);
        break;
    case TextReadProblem::CannotOpen:
        cannotRead(path, cannotOpenReason(), "cannot be opened", interactive);
        break;
    case TextReadProblem::None:
        break;
    }
}

void Importer::tellProtected(const ReadError &error, const QString &path, bool interactive)
{
    if (error.number != kReadEncrypted || !interactive || m_toldProtected)
        return;
    m_toldProtected = true;
    cannotRead(path, protectedReason(), nullptr, interactive);
}

void Importer::importFile(const QString &path, bool askLarge, bool interactive)
{
    // Whatever runs out of memory on the way ends this file, not the program.
    try {
        importOneFile(path, askLarge, interactive);
    } catch (const std::bad_alloc &) {
        readProblem(path, TextReadProblem::OutOfMemory, interactive);
    }
}

void Importer::importOneFile(const QString &path, bool askLarge, bool interactive)
{
    // A pipe, socket or device is never opened: reading a pipe without a
    // writer would block the window for good.
    if (!fileExists(path) || !isRegularFile(path)) {
        writeLog(QStringLiteral("File can't not be retrieved: ") + path);
        return;
    }
    const QString extension = extensionOf(path);
    if (extension.isEmpty()) {
        ++m_ignored;
        return;
    }
    const QString title = getTitleFromPath(path);

    if (isInList(plainTextExtensions(), extension, true)) {
        const qint64 size = getFileSize(path);
        if (size > kLargeTextFile) {
            const QString question = largeFileQuestion() + kCrLf + kCrLf + kCrLf + path +
                                     QStringLiteral(" (") + kibText(size) + QStringLiteral("KB)");
            if (!askLarge || !this->askLarge(question)) {
                writeLog(QStringLiteral("Over Sized:") + kTab + path);
                return;
            }
        }
        if (size > kRecordFileLimit) {
            readProblem(path, TextReadProblem::TooLarge, interactive);
            return;
        }
        TextReadProblem problem = TextReadProblem::None;
        const QString text = getTxtFile(path, problem);
        if (problem != TextReadProblem::None) {
            readProblem(path, problem, interactive);
            return;
        }
        if (withinLimit(text, path, interactive))
            insert(text, title, interactive, path);
    } else if (isInList(documentExtensions(), extension, true)) {
        const QString text = getWordFile(path, interactive);
        if (!text.isEmpty() && withinLimit(text, path, interactive))
            insert(text, title, interactive, path);
    } else if (isInList(workbookExtensions(), extension, true)) {
        const ExcelResult sheets = getExcelFile(path, askLarge && interactive, interactive);
        // Last sheet first: each new record goes to the top of the list, so
        // the first sheet ends up first.
        for (int i = sheets.count - 1; i >= 0; --i) {
            if (sheets.texts.value(i).isEmpty())
                continue;
            const QString name = sheets.names.value(i);
            const QString sheetTitle = isNumericName(name)
                                           ? title + QStringLiteral(" - ") + QString::number(i)
                                           : title + QStringLiteral(" - ") + name +
                                                 QStringLiteral(" - ") + QString::number(i);
            insert(sheets.texts.at(i), sheetTitle, interactive, path);
        }
    } else {
        ++m_ignored;
    }
}

QString Importer::getWordFile(const QString &path, bool interactive)
{
    // None of the readers can open a protected document, so it fails with
    // its log line whether or not the batch password is offered; an
    // interactive import also says so.
    const QString extension = extensionOf(path);
    DocumentText document;
    if (isOfficeOpenXml(extension))
        document = readDocx(path);
    else if (extension == u"mht")
        document = readMht(path);
    else if (const std::optional<DocumentText> exported = exportedAsText(path, extension))
        document = *exported;
    else
        document = OfficeConverter::documentText(path);
    if (document.error.isError()) {
        logReadError("getWordFile:", document.error, path);
        tellProtected(document.error, path, interactive);
        return {};
    }
    return tidied(cleanCtrlChars(document.text));
}

ExcelResult Importer::getExcelFile(const QString &path, bool askLarge, bool interactive)
{
    const QString extension = extensionOf(path);
    WorkbookText workbook;
    if (extension == u"xlsx" || extension == u"xlsm") {
        workbook = readXlsx(path);
    } else if (const std::optional<DocumentText> exported = exportedAsText(path, extension)) {
        // One table, as its text export would hold it: CR LF rows.
        workbook.error = exported->error;
        QString rows = keepShape(exported->text);
        if (!rows.isEmpty())
            rows += kCrLf;
        SheetText sheet{QStringLiteral("Sheet1"), QString()};
        sheet.tooLarge = rows.size() > kSheetTextLimit;
        if (!sheet.tooLarge)
            sheet.text = rows;
        workbook.sheetCount = 1;
        workbook.sheets.append(sheet);
    } else {
        workbook = OfficeConverter::workbookText(path);
    }
    ExcelResult result;
    if (workbook.error.isError()) {
        logReadError("getExcelFile:", workbook.error, path);
        tellProtected(workbook.error, path, interactive);
        return result;
    }
    if (workbook.sheetCount > kMaxWorksheets) {
        writeLog(QStringLiteral("Too Many Sheets (") + QString::number(workbook.sheetCount) +
                 QStringLiteral("):") + kTab + path);
        return result;
    }
    for (const SheetText &sheet : workbook.sheets) {
        result.names.append(sheet.name);
        QString text;
        const qint64 size = exportedTextSize(sheet.text);
        bool take = true;
        if (sheet.tooLarge) {
            // Past what one record holds: refused without a question.
            take = false;
            writeLog(QStringLiteral("Over Sized:") + kTab + path + QStringLiteral(" (") +
                     sheet.name + QStringLiteral(")"));
            if (interactive && m_callbacks.tell)
                m_callbacks.tell(cannotReadMessage(tooLargeReason(), path + kCrLf + sheet.name));
        } else if (size > kLargeWorksheet) {
            const QString question = largeFileQuestion() + kCrLf + kCrLf + path + kCrLf +
                                     sheet.name + QStringLiteral(" - ") + kibText(size) +
                                     QStringLiteral("KB");
            take = askLarge && this->askLarge(question);
            if (!take)
                writeLog(QStringLiteral("Over Sized:") + kTab + path + QStringLiteral(" (") +
                         sheet.name + QStringLiteral(")"));
        }
        if (take)
            text = tidied(cleanCtrlChars(sheet.text));
        result.texts.append(text);
        ++result.count;
    }
    return result;
}

FolderImportResult Importer::importFolder(const QString &folder)
{
    FolderImportResult result;
    if (m_running)
        return result; // a drop handled during this import's yields
    m_running = true;
    m_abort = false;
    QElapsedTimer total;
    total.start();

    clsFolderScan scan;
    scan.setEvents(false);
    scan.setFullPath(true);
    scan.setSubFolders(true);
    m_scan = &scan;
    scan.ScanFolder(folder);
    m_scan = nullptr;
    const QStringList files = scan.Files();
    result.files = int(files.size());
    result.scanNs = total.nsecsElapsed();

    // The search index keeps out of the way while the folder goes in and
    // takes the new rows afterwards; meanwhile searches scan them.
    std::optional<SearchIndexHold> holdIndex(std::in_place);
    {
        // A database that cannot be opened is one message, not one a file.
        Connection db(m_conn.connString);
        if (!db.isOpen()) {
            reportEngineError(db.error());
            m_running = false;
            return result;
        }
    }
    result.started = true;
    m_ignored = 0;

    // Files are read a slice at a time and the slice's records stored in one
    // short transaction: a commit per file would cost a disk flush each, one
    // transaction for the whole folder would lock everybody else out. Only
    // between slices, with nothing held, does the window get its turn.
    ImportBatch batch(m_conn, *m_handOverLink);
    m_batch = &batch;
    QElapsedTimer slice;
    int next = 0;
    // Storing takes longer than reading small files; a slice ends when what
    // was read, plus what storing it is expected to take, fills it.
    double storeNsPerFile = 150000;
    while (next < result.files) {
        if (m_callbacks.progress)
            m_callbacks.progress(next, result.files, progressText(next + 1, result.files));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (m_abort) {
            result.aborted = true;
            break;
        }
        slice.start();
        const qint64 budgetNs = qint64(s_sliceMilliseconds) * 1000000;
        do {
            importFile(files.at(next), false, false);
            ++next;
        } while (next < result.files &&
                 slice.nsecsElapsed() + qint64(batch.fileCount() * storeNsPerFile) < budgetNs &&
                 batch.pendingSize() < kSliceText);

        QElapsedTimer storing;
        storing.start();
        const int sliceFiles = batch.fileCount();
        const SliceResult stored = batch.store();
        const qint64 storeNs = storing.nsecsElapsed();
        result.databaseNs += storeNs;
        if (sliceFiles > 0)
            storeNsPerFile = (storeNsPerFile + double(storeNs) / sliceFiles) / 2;
        result.records += stored.records;
        // Reported once the slice is committed, before the window's turn.
        for (const ImportFailure &failure : stored.failures)
            reportFailure(failure);
        if (stored.stopped) {
            next -= stored.notStored;
            result.stopped = true;
            result.stop = stored.stop;
            reportFailure(stored.stop);
            break;
        }
    }
    m_batch = nullptr;
    result.imported = next;
    result.ignored = m_ignored;

    QElapsedTimer duplicates;
    duplicates.start();
    result.duplicates = delDupRec(m_conn);
    result.duplicatesNs = duplicates.nsecsElapsed();
    holdIndex.reset();
    requestSearchIndexBuild(m_conn.connString, m_conn.table);
    if (m_callbacks.duplicatesRemoved)
        m_callbacks.duplicatesRemoved(result.duplicates);
    // Nothing removed: the status pane keeps what it shows, unless the
    // import was stopped or stored nothing, which it says.
    QString text = result.duplicates.statusText();
    if (result.aborted || result.stopped)
        text = importStoppedText(result.imported, result.files) +
               (text.isEmpty() ? QString() : QStringLiteral(". ") + text);
    else if (result.records == 0)
        text = nothingImportedText(result.files, result.ignored);
    if (!text.isEmpty() && m_callbacks.status)
        m_callbacks.status(text);
    result.totalNs = total.nsecsElapsed();
    m_running = false;
    return result;
}

} // namespace zettors
