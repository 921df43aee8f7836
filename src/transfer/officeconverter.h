#pragma once

// Reads the older office formats (.doc, .dot, .rtf, .xls, .xlsb) through
// LibreOffice running headless, when it is installed. Every job gets its own
// temporary folder and its own LibreOffice profile, so an office suite the
// user has open is neither disturbed nor asked to do the work; jobs run one
// at a time, and a job that runs out of time is killed with everything it
// started.

#include "transfer/documenttext.h"

#include <QString>

namespace zettors
{

class OfficeConverter final
{
public:
    static constexpr int kDefaultTimeoutMs = 120 * 1000;

    // The program run; empty (the default) finds "soffice" on the PATH.
    static void setProgram(const QString &program);
    static QString program();
    static bool isAvailable();
    static void setTimeout(int milliseconds);

    // Conversions do not block: while one runs, the thread's events are
    // handled (the window repaints and takes input). stop() ends the one
    // under way, which then fails with kReadConverterStopped.
    static void stop();
    static bool isConverting();

    // The document's plain text.
    static DocumentText documentText(const QString &path);
    // Every sheet, in workbook order, as tab-separated text with CR LF rows.
    static WorkbookText workbookText(const QString &path);

    // Whether the file's first bytes fit its extension (a binary compound
    // file, an RTF file, a zip package); LibreOffice would otherwise take
    // any bytes for plain text.
    static bool contentMatchesExtension(const QString &path, const QString &extension);
};

// A sheet exported by LibreOffice (tab-separated, '"' quoting, LF rows) in
// the form a Unicode text export has: CR LF rows, empty trailing cells
// dropped.
QString exportedSheetText(const QString &csv);

} // namespace zettors
