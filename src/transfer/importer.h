#pragma once

// Turns files and folders into snippet records: one record per file (per
// worksheet for a workbook), its text read and tidied, its title made from
// the file name, its source link the file's path. The window supplies what
// only it can do — asking, listing new titles, showing progress — through
// ImportCallbacks; without a callback the import takes the quiet choice
// (a large file is not loaded, nothing is listed or shown).

#include "startup/connstring.h"
#include "startup/textcodec.h"
#include "store/maintenance.h"
#include "transfer/documenttext.h"
#include "transfer/importbatch.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zettors
{

class clsFolderScan;

// The title made from a path's file name: the name without its extension,
// company names shortened, cut to 100 characters and "...". Empty when the
// path has no "." after its last separator.
QString getTitleFromPath(const QString &path);

// The extension lists, compared with the file's lower-cased extension.
QString plainTextExtensions();
QString documentExtensions();
QString workbookExtensions();

inline constexpr qint64 kLargeTextFile = 524288; // bytes; larger counts as large
// The most text one record takes: 128 Mi UTF-16 code units (256 MiB). Larger
// texts are refused, so an import never holds more than a few times that.
inline constexpr qint64 kRecordTextLimit = qint64(128) * 1024 * 1024;
// A text file larger than this (bytes) is refused before it is read.
inline constexpr qint64 kRecordFileLimit = qint64(256) * 1024 * 1024;
inline constexpr qint64 kLargeWorksheet = 1048576; // bytes of exported text
inline constexpr int kMaxWorksheets = 32;

// The settings key of the password given to protected documents in a batch
// import (it is never expected to match), and its default.
QString dummyPasswordKey();
QString dummyPasswordDefault();

// The question asked before a folder is imported: for a dropped folder, or
// for the folder chosen by the Import command (their Chinese texts differ).
QString dropFolderQuestion(const QString &folder);
QString chosenFolderQuestion(const QString &folder);
// The title of the Import command's folder browser.
QString importBrowserTitle();

// The text of a plain text file, tidied: outer spaces trimmed, control
// characters replaced, at most one empty line between paragraphs. With the
// tidyText setting off only the control characters are replaced.
QString getTxtFile(const QString &path);
// The same, saying why a file that is not empty gave no text.
QString getTxtFile(const QString &path, TextReadProblem &problem);

// What getExcelFile hands back: worksheet names and texts by index, and how
// many were handled. A worksheet whose text was not taken has empty text.
struct ExcelResult {
    QStringList names;
    QStringList texts;
    qint16 count = 0;
};

// The bytes a worksheet's text takes as a Unicode text export (UTF-16 with
// its mark), the measure of the large-worksheet test.
qint64 exportedTextSize(const QString &text);

struct ImportCallbacks {
    // A Yes/No question (information icon, default Yes, default title);
    // true for Yes.
    std::function<bool(const QString &text)> ask;
    // A record made by an interactive import, for the top of the title list.
    std::function<void(qint32 id, const QString &title)> addTitle;
    // Folder import: before file `done` + 1 of `total`, with the text to show.
    std::function<void(int done, int total, const QString &text)> progress;
    // A file's records could not be stored: the message box text
    // ("description (number)", then the file's path on a line of its own).
    std::function<void(const QString &message)> insertFailed;
    // The duplicate removal that ends a folder import has run; the window
    // refreshes the title list.
    std::function<void(const DupRemovalResult &result)> duplicatesRemoved;
    // A text for the left status pane (the duplicate removal's report).
    std::function<void(const QString &text)> status;
    // An interactive import could not read a file: a message (OK button,
    // information icon) with the reason.
    std::function<void(const QString &message)> tell;
};

// Why a file could not be read, for the user (both languages).
QString cannotReadMessage(const QString &reason, const QString &path);
QString tooLargeReason();
QString outOfMemoryReason();
QString cannotOpenReason();
QString protectedReason();
// The status text of a folder import that was stopped (Esc, closing the
// window) after `done` of `total` files.
QString importStoppedText(int done, int total);
// The status text of a folder import that stored nothing.
QString nothingImportedText(int files, int ignored);

struct FolderImportResult {
    int files = 0;    // files the scanner found
    int imported = 0; // files handled before the end, an abort or a stop
    int records = 0;  // records inserted (and committed)
    int ignored = 0;  // files of a kind that is not imported
    bool aborted = false;
    // A failure that every later file would meet as well (a full disk, say)
    // ended the import at `stop.path`; the files before it are stored.
    bool stopped = false;
    ImportFailure stop;
    bool started = false; // false: the database could not be opened, or another import ran
    // Where the time went, in nanoseconds: walking the folder, the database
    // statements of the inserts and the commit, the duplicate removal; the
    // rest is reading and tidying.
    qint64 scanNs = 0, databaseNs = 0, duplicatesNs = 0, totalNs = 0;
    DupRemovalResult duplicates;
};

class Importer final
{
public:
    // `handOverLink` is the window's hand-over link, which every insert
    // clears; null when there is none.
    Importer(const ConnectionState &conn, const QString &settingsFile, ImportCallbacks callbacks,
             QString *handOverLink = nullptr);

    // One file: by its extension a plain text file, a document or a
    // workbook; any other file is ignored.
    void importFile(const QString &path, bool askLarge, bool interactive);
    // Every file under the folder without questions, then the duplicate
    // removal. The records are stored a slice of files at a time, each slice
    // committed before the window gets its turn, so the window's own writes
    // and other programs never wait for more than one slice.
    FolderImportResult importFolder(const QString &folder);
    // Stops a running folder import: its folder walk at once, its import
    // before the next file. What was imported stays.
    void abort();
    bool isRunning() const { return m_running; }
    // abort() was called since this import began.
    bool stopped() const { return m_abort; }

    QString getWordFile(const QString &path, bool interactive);
    ExcelResult getExcelFile(const QString &path, bool askLarge, bool interactive);

    // The password handed to a reader for a batch import.
    QString batchPassword() const;

    static QString progressText(int done, int total);
    // The message about a file whose records could not be stored.
    static QString failureText(const ImportFailure &failure);

    // About how much reading and tidying goes into one slice of a folder
    // import (default 50 ms; 0: one file a slice), and the most text a slice
    // holds back before it is stored.
    static void setSliceMilliseconds(int milliseconds);
    static int sliceMilliseconds();
    static constexpr qint64 kSliceText = 16 * 1024 * 1024;

private:
    void importOneFile(const QString &path, bool askLarge, bool interactive);
    void insert(const QString &text, const QString &title, bool interactive, const QString &path);
    // A file whose text could not be taken: a message when interactive (a
    // protected document once per import), else, or as well, its log line.
    void cannotRead(const QString &path, const QString &reason, const char *logReason,
                    bool interactive);
    void readProblem(const QString &path, TextReadProblem problem, bool interactive);
    void tellProtected(const ReadError &error, const QString &path, bool interactive);
    bool withinLimit(const QString &text, const QString &path, bool interactive);
    bool askLarge(const QString &text);
    void reportEngineError(const EngineError &error);
    void reportFailure(const ImportFailure &failure);

    ConnectionState m_conn;
    QString m_settingsFile;
    ImportCallbacks m_callbacks;
    QString *m_handOverLink;
    QString m_ownLink;
    ImportBatch *m_batch = nullptr;  // the folder import's unstored records, while it runs
    clsFolderScan *m_scan = nullptr; // the folder import's walk, while it runs
    int m_ignored = 0;
    bool m_toldProtected = false; // this import has said that a document is protected
    bool m_abort = false;
    bool m_running = false;
};

} // namespace zettors
