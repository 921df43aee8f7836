/*
 * Builds reproducible databases of snippet records for the benchmarks and keeps finished ones on
 * disk for reuse. cachedCorpus names a file after its parameters and calls writeCorpus only when
 * that file is absent or empty; copyCorpus then gives a benchmark its own copy to work on.
 * writeCorpus draws each record's fields from a Generator, whose single random sequence it also
 * uses for its own choices, so content depends on the seed and on the order of the draws. The
 * words planted in the text are the ones corpusKeywords hands out for searching.
 */
#include "common/corpus.h"

#include "store/clsmd5.h"
#include "store/engine.h"
#include "store/normaliser.h"
#include "store/tables.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zettors::bench
{

namespace
{

// Bump when the generated content or the way it is written changes, so stale
// cached files are not reused.
constexpr int kGeneratorVersion = 2;

// Built once on first use and shared by every Generator. The order matters: the common words stand
// first because englishWord favours low positions.
const QStringList &englishWords()
{
    static const QStringList words = [] {
        QStringList list = QString::fromLatin1(
                               "the of and to in is that for it as was with be by on not he this "
                               "are or his from at which but have an they you were her all she "
                               "there would their we him been has when who will more no if out so "
                               "said what up its about into than them can only other new some "
                               "could time these two may then do first any my now such like our "
                               "over man me even most made after also did many before must "
                               "through back years where much your way well down should because "
                               "each just those people how too little state good very make world "
                               "still own see men work long get here between both life being under "
                               "never day same another know while last might us great old year off "
                               "come since against go came right used take three system program "
                               "window record table search query index digest import export "
                               "folder file text title link date snippet notebook")
                               .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Invented words give the vocabulary a long tail of rarer terms.
        static const char *syllables[] = {"ka",  "lo",  "mi",  "ne",  "ru",  "ta", "vo", "si",
                                          "dra", "pel", "qua", "zen", "bor", "fi", "gu", "hy"};
        // Seeded with a constant of its own rather than the corpus seed, so the vocabulary is the
        // same for every corpus.
        QRandomGenerator fixed(7);
        for (int i = 0; i < 2000; ++i) {
            QString word;
            // Two to four syllables each. The same word may come up twice; nothing here removes
            // repeats.
            const int parts = 2 + int(fixed.bounded(3));
            for (int p = 0; p < parts; ++p)
                word += QLatin1String(syllables[fixed.bounded(16)]);
            list.append(word);
        }
        return list;
    }();
    return words;
}

const QString &chineseCharacters()
{
    static const QString characters = QString::fromUtf8(
        "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能"
        "下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量"
        "都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各"
        "重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代"
        "想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统"
        "接");
    return characters;
}

// Produces the fields of one record at a time from a single random sequence. Adding, removing or
// reordering a draw in any method shifts everything generated after it, which calls for a new
// kGeneratorVersion.
class Generator
{
public:
    Generator(quint32 seed, int maxBodyLength) : m_random(seed), m_maxBody(maxBodyLength) {}

    // Roughly log-normal: median about 1.2 KB, mean about 2 KB; one body in
    // two thousand is a pasted document of 50 to 200 KB.
    int bodyLength()
    {
        // With a cap above 40 the lengths are spread evenly from 40 to the cap inclusive: a cap of
        // 100 gives 40 + bounded(61), so 40 to 100.
        if (m_maxBody > 40)
            return 40 + int(m_random.bounded(m_maxBody - 39));
        if (m_random.bounded(2000) == 0)
            return 50000 + int(m_random.bounded(150001));
        // generateDouble can return 0 but not 1, so subtracting from 1 keeps u1 above zero and the
        // logarithm below finite.
        const double u1 = 1.0 - m_random.generateDouble();
        const double u2 = m_random.generateDouble();
        // The Box-Muller transform: two uniform draws become one normally distributed value with
        // mean 0 and deviation 1.
        const double normal =
            std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
        // A normal value of 0 gives exp(7.1), about 1,212 characters, and 1 gives about 3,294. At
        // -3.5 the result is about 37, which the clamp below lifts to 40.
        const double length = std::exp(7.1 + 1.0 * normal);
        return int(std::clamp(length, 40.0, 50000.0));
    }

    QString englishWord()
    {
        // Zipf-like: small indexes are much more frequent.
        const QStringList &words = englishWords();
        // Cubing an even draw pushes it towards zero: 0.5 becomes 0.125, so half of all picks come
        // from the first eighth of the list. The min below keeps the index inside the list
        // whatever the rounding.
        const double r = m_random.generateDouble();
        const int index = int(std::pow(r, 3.0) * double(words.size()));
        return words.at(std::min(index, int(words.size()) - 1));
    }

    // Adds whole words until the length is reached, so the text may end a little past it; the
    // length is a minimum. The spare 64 in the reserve covers that overshoot.
    QString englishText(int length, bool plant)
    {
        QString text;
        text.reserve(length + 64);
        int lineLength = 0;
        // Drawn once per text, from 50 to 119, so all lines of one body wrap at a similar width.
        const int lineTarget = 50 + int(m_random.bounded(70));
        while (text.size() < length) {
            QString word = englishWord();
            if (plant) {
                // About one word in 200 becomes the first planted word and one in 400 of the rest
                // the second. Both can occur in the same body, which gives the two-word keyword
                // something to match.
                if (m_random.bounded(200) == 0)
                    word = QLatin1String(CorpusWords::first);
                else if (m_random.bounded(400) == 0)
                    word = QLatin1String(CorpusWords::second);
            }
            if (lineLength > 0) {
                // The separating space is not counted in this test: with a target of 50, a line of
                // 45 takes a 5-letter word and ends at 51.
                if (lineLength + word.size() > lineTarget) {
                    // One break in eight leaves an empty line, so bodies fall into paragraphs.
                    text += m_random.bounded(8) == 0 ? QStringLiteral("\r\n\r\n")
                                                     : QStringLiteral("\r\n");
                    lineLength = 0;
                } else {
                    text += QLatin1Char(' ');
                    ++lineLength;
                }
            }
            text += word;
            lineLength += int(word.size());
        }
        return text;
    }

    QString chineseText(int length, bool plantWord)
    {
        const QString &characters = chineseCharacters();
        QString text;
        text.reserve(length + 8);
        int lineLength = 0;
        while (text.size() < length) {
            text += characters.at(int(m_random.bounded(int(characters.size()))));
            // Only characters are counted, not the punctuation added, so commas follow the 23rd,
            // 46th, 69th and 92nd character of a line.
            if (++lineLength % 23 == 0)
                text += QString::fromUtf8("，");
            // The limit is drawn afresh after each character, so a line can end from its 41st
            // character on and ends at the 100th at the latest.
            if (lineLength > 40 + int(m_random.bounded(60))) {
                text += QString::fromUtf8("。\r\n");
                lineLength = 0;
            }
        }
        if (plantWord) {
            // The text cannot be empty here, as bodyLength returns at least 40; the random range
            // therefore has at least one position. The word may land anywhere, even inside a line.
            const int at = int(m_random.bounded(int(text.size())));
            text.insert(at, QString::fromUtf8(CorpusWords::chinese));
        }
        return text;
    }

    QString title(bool chinese)
    {
        const int length = 10 + int(m_random.bounded(51)); // 10..60
        QString text;
        if (chinese) {
            const QString &characters = chineseCharacters();
            while (text.size() < length)
                text += characters.at(int(m_random.bounded(int(characters.size()))));
        } else {
            // The words run up to or past the chosen length and the final left() cuts them there,
            // so the last word may be incomplete.
            while (text.size() < length) {
                if (!text.isEmpty())
                    text += QLatin1Char(' ');
                text += englishWord();
            }
            // In about 15 of 100 English titles the first six characters, whatever they are, give
            // way to the common word, so a search can match titles as well as bodies.
            if (m_random.bounded(100) < 15)
                text.replace(0, 6, QLatin1String(CorpusWords::common));
        }
        return text.left(length);
    }

    QString body(bool chinese)
    {
        const int length = bodyLength();
        // Half of the Chinese bodies carry the Chinese keyword; English bodies go through the
        // per-word planting instead.
        QString text =
            chinese ? chineseText(length, m_random.bounded(2) == 0) : englishText(length, true);
        if (!chinese && m_random.bounded(100) < 35) {
            // Looks back from a random position to the nearest space, so the inserted word does
            // not split another. With no space before that position the search gives -1, which max
            // turns into the start of the text.
            const int at =
                int(text.lastIndexOf(QLatin1Char(' '), m_random.bounded(int(text.size()))));
            text.insert(std::max(at, 0), QLatin1String(" ") + QLatin1String(CorpusWords::common));
        }
        // The rare word goes into about one new body in a thousand, in either language. Duplicated
        // bodies carry it along with the rest of their text.
        if (m_random.bounded(1000) == 0)
            text.append(QStringLiteral(" ") + QLatin1String(CorpusWords::rare));
        return trimText(text);
    }

    QString link(int index)
    {
        // Each of the three forms is equally likely, so about a third of the records have no link.
        // The record index keeps the others distinct even when the word repeats.
        switch (m_random.bounded(3)) {
        case 0:
            return QStringLiteral("/home/user/documents/%1/%2.txt").arg(englishWord()).arg(index);
        case 1:
            return QStringLiteral("https://example.org/notes/%1?id=%2")
                .arg(englishWord())
                .arg(index);
        default:
            return QString();
        }
    }

    QDateTime date(int index, int count)
    {
        // Mostly in insertion order, spread over about ten years, with jitter.
        static const QDateTime start(QDate(2015, 1, 1), QTime(0, 0));
        // A 64-bit constant, because the product with the index outgrows 32 bits.
        const qint64 span = 10LL * 365 * 24 * 3600;
        const qint64 base = span * index / std::max(count, 1);
        // With 100,000 records the even step is about 53 minutes, while the jitter reaches almost
        // three days, so neighbouring records are often out of date order.
        return start.addSecs(base + qint64(m_random.bounded(86400 * 3)));
    }

    // Handed out by reference so that writeCorpus draws from the same sequence; a copy would
    // repeat the numbers the generator uses itself.
    QRandomGenerator &random() { return m_random; }

private:
    QRandomGenerator m_random;
    int m_maxBody = 0;
};

QString storedDate(const QDateTime &dateTime)
{
    // Year first and zero-padded, so comparing these strings as text also orders them by time.
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

QList<CorpusKeyword> corpusKeywords()
{
    return {{"empty keyword", QString()},
            {"rare word", QString::fromUtf8(CorpusWords::rare)},
            {"common word", QString::fromUtf8(CorpusWords::common)},
            {"two words", QString::fromUtf8(CorpusWords::first) + QLatin1Char(' ') +
                              QString::fromUtf8(CorpusWords::second)},
            {"chinese word", QString::fromUtf8(CorpusWords::chinese)}};
}

// Serves as the cache file's name, so whatever alters the content has to show up in it. Fractions
// are written in thousandths: 0.25 becomes 250.
QString CorpusParameters::key() const
{
    const QString key = QStringLiteral("corpus-v%1-n%2-s%3-d%4-p%5-c%6")
                            .arg(kGeneratorVersion)
                            .arg(records)
                            .arg(seed)
                            .arg(qRound(duplicateFraction * 1000))
                            .arg(qRound(pinnedFraction * 1000))
                            .arg(qRound(chineseFraction * 1000));
    return maxBodyLength > 0 ? key + QStringLiteral("-b%1").arg(maxBodyLength) : key;
}

QString connStringFor(const QString &path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
}

QString benchDataFolder()
{
    // The executables live somewhere below the build folder, which holds
    // CMakeCache.txt; fall back to the executable's own folder.
    QDir dir(QCoreApplication::applicationDirPath());
    // Looks in the executable's folder and the three above it. The last pass still moves up once
    // more, and that fourth parent is tested by the check after the loop, which also provides the
    // fallback.
    for (int up = 0; up < 4; ++up) {
        if (dir.exists(QStringLiteral("CMakeCache.txt")))
            break;
        if (!dir.cdUp()) {
            dir = QDir(QCoreApplication::applicationDirPath());
            break;
        }
    }
    if (!dir.exists(QStringLiteral("CMakeCache.txt")))
        dir = QDir(QCoreApplication::applicationDirPath());
    dir.mkpath(QStringLiteral("bench-data"));
    return dir.filePath(QStringLiteral("bench-data"));
}

bool writeCorpus(const CorpusParameters &params, const QString &path, QString &error)
{
    QFile::remove(path);
    // A rollback journal left by an interrupted run belongs to the file just removed and must not
    // be found beside the new one.
    QFile::remove(path + QStringLiteral("-journal"));
    const QString connString = connStringFor(path);
    {
        // The table as new databases get it, search indexes included.
        Connection created(connString, Connection::Mode::Create);
        // The steps run in order and stop at the first that fails, so the error read below belongs
        // to that step.
        if (!created.isOpen() ||
            !created.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                              .arg(quoteIdentifier(corpusTable()), snippetTableColumns())) ||
            !ensureSearchIndexes(created, corpusTable())) {
            error = created.error().description;
            return false;
        }
    }
    // Opened after the creating connection has gone out of scope. All inserts share one
    // transaction, which spares a commit per record and lets a failed insert undo the rows before
    // it.
    Connection db(connString);
    if (!db.isOpen() || !db.begin()) {
        error = db.error().description;
        return false;
    }
    Generator generator(params.seed, params.maxBodyLength);
    QRandomGenerator &random = generator.random();
    // Duplicates repeat a body drawn from a reservoir sample of the bodies so
    // far: every earlier body is equally likely without keeping them all.
    constexpr int kReservoir = 4096;
    QStringList reservoir;
    reservoir.reserve(kReservoir);
    const QString insert =
        QStringLiteral("INSERT INTO %1 (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) "
                       "VALUES (?, ?, ?, ?, ?, ?)")
            .arg(quoteIdentifier(corpusTable()));
    for (int i = 0; i < params.records; ++i) {
        // Decided before the body is chosen, and a duplicate is taken from the reservoir
        // regardless of it, so a Chinese title can stand over an English body.
        const bool chinese = random.generateDouble() < params.chineseFraction;
        QString body;
        // The reservoir is empty for the first record, which therefore always gets a new body, and
        // no draw is spent on the duplicate question.
        if (!reservoir.isEmpty() && random.generateDouble() < params.duplicateFraction)
            body = reservoir.at(int(random.bounded(int(reservoir.size()))));
        else
            body = generator.body(chinese);
        if (reservoir.size() < kReservoir) {
            reservoir.append(body);
        } else {
            // The slot ranges from 0 to i, and the body is kept only if it falls within the
            // reservoir. For i = 8191 that is 4096 chances in 8192, and the odds shrink as more
            // records are written.
            const int slot = int(random.bounded(i + 1));
            if (slot < kReservoir)
                reservoir[slot] = body;
        }
        const QDateTime date = generator.date(i, params.records);
        // A pinned record holds a time 30 days after its own date: 2015-01-01 00:00:00 becomes
        // 20150131000000. The others hold an empty string.
        const QString type = random.generateDouble() < params.pinnedFraction
                                 ? date.addDays(30).toString(QStringLiteral("yyyyMMddHHmmss"))
                                 : QString();
        // Values follow the column order of the INSERT. Braces evaluate their elements from left
        // to right, so the title always draws before the link; a plain function call would not
        // promise that order. The digest is taken from the same trimmed body that is stored.
        const QVariantList values{
            generator.title(chinese), body, type, storedDate(date), generator.link(i),
            clsMD5().MD5(body)};
        if (!db.exec(insert, values)) {
            error = db.error().description;
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        error = db.error().description;
        return false;
    }
    return true;
}

// Returns the path of a finished corpus, or an empty string with the reason in error.
QString cachedCorpus(const CorpusParameters &params, QString &error)
{
    const QString path = QDir(benchDataFolder()).filePath(params.key() + QStringLiteral(".mdb"));
    // The size of a missing file is 0, so this one test covers both an absent and an empty file.
    if (QFileInfo(path).size() > 0)
        return path;
    // Written under a temporary name first, so an interrupted run never leaves
    // a half-made file that later runs would take for a finished one.
    const QString partial = path + QStringLiteral(".part");
    if (!writeCorpus(params, partial, error))
        return {};
    if (!QFile::rename(partial, path)) {
        error = QStringLiteral("cannot rename %1").arg(partial);
        return {};
    }
    return path;
}

bool copyCorpus(const QString &cached, const QString &target, QString &error)
{
    // QFile::copy refuses to overwrite, so the previous run's copy has to go first, together with
    // its journal.
    QFile::remove(target);
    QFile::remove(target + QStringLiteral("-journal"));
    QFile source(cached);
    if (!source.copy(target)) {
        error = source.errorString();
        return false;
    }
    return true;
}

} // namespace zettors::bench
