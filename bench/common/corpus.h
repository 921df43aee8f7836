#pragma once

// A deterministic snippet corpus for the benchmarks: the same parameters give
// the same records, byte for byte, on every machine. Generated files are kept
// under <build>/bench-data/ named by their parameters, so reruns only copy.

#include <QList>
#include <QString>

namespace zettors::bench
{

struct CorpusParameters {
    int records = 10000;
    quint32 seed = 20261218;
    double duplicateFraction = 0.05; // share of records that repeat an earlier body
    double pinnedFraction = 0.002;   // share of records with a sticky stamp
    double chineseFraction = 0.2;
    int maxBodyLength = 0; // > 0: short bodies of 40 up to this many characters
    QString key() const;   // file-name-safe summary of the parameters
};

// Words the benchmarks search for, with how the generator plants them.
struct CorpusWords {
    static constexpr const char *rare = "quasarite"; // in about 1 of 1,000 bodies
    static constexpr const char *common = "report";  // in about 40% of bodies and titles
    static constexpr const char *first = "harbour";  // first of the two-word search
    static constexpr const char *second = "lantern"; // second of the two-word search
    static constexpr const char *chinese = "数据";   // in about half the Chinese bodies
};

// The store benchmark's searches, as typed in the search box.
struct CorpusKeyword {
    const char *label;
    QString text;
};
QList<CorpusKeyword> corpusKeywords();

inline const QString &corpusTable()
{
    static const QString table = QStringLiteral("Memo");
    return table;
}

// Connection string for a database file, in the program's own form.
QString connStringFor(const QString &path);

// The build folder's bench-data folder (found from the running executable).
QString benchDataFolder();

// Writes the corpus into a fresh database at path, in one transaction through
// the engine adapter. Returns false and sets error on failure.
bool writeCorpus(const CorpusParameters &params, const QString &path, QString &error);

// The cached corpus file for params, generated first when missing.
QString cachedCorpus(const CorpusParameters &params, QString &error);

// A working copy of a cached corpus that a benchmark may change.
bool copyCorpus(const QString &cached, const QString &target, QString &error);

} // namespace zettors::bench
