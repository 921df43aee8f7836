/*
 * Generates the same rows on each run: a small seeded generator drives the choices, word and
 * sentence turn its numbers into Latin or Chinese text, and fillWordRecords inserts the results in
 * batched transactions. The draws come from one Random passed by reference, so their order is part
 * of the data: adding, removing or moving a draw changes the records after it.
 */
#include "common/wordrecords.h"

#include "store/engine.h"

#include <QDateTime>
#include <QStringList>

namespace zettors::bench
{
namespace
{

class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint32 next()
    {
        // The unsigned arithmetic wraps modulo 2^64, which is part of the sequence. Only the upper
        // 31 bits are handed out, since the low bits of such a generator repeat after short
        // periods.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(m_state >> 33);
    }
    // Gives 0 to n - 1; n must be above zero, or the remainder divides by zero.
    int below(int n) { return int(next() % quint32(n)); }

private:
    quint64 m_state;
};

QString word(Random &random, bool chinese)
{
    // The 16 and 8 passed to below() are the lengths of these arrays and must change with them.
    static const char *latin[] = {"note",  "meeting", "plan",   "report", "budget", "draft",
                                  "memo",  "idea",    "review", "design", "travel", "recipe",
                                  "photo", "invoice", "letter", "summary"};
    static const char *han[] = {"会议", "计划", "报告", "预算", "草稿", "笔记", "想法", "设计"};
    if (chinese)
        return QString::fromUtf8(han[random.below(8)]);
    QString w = QString::fromLatin1(latin[random.below(16)]);
    if (random.below(4) == 0)
        w += QString::number(random.below(1000));
    return w;
}

QString sentence(Random &random, bool chinese, int words)
{
    QStringList parts;
    for (int i = 0; i < words; ++i)
        parts.append(word(random, chinese));
    return parts.join(chinese ? QString() : QStringLiteral(" "));
}

} // namespace

void fillWordRecords(Connection &db, const QString &table, int records,
                     const WordRecordShape &shape)
{
    Random random(20240101);
    db.begin();
    const QString sql = QStringLiteral("INSERT INTO %1 (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, "
                                       "ZTMD5) VALUES (?, ?, ?, ?, ?, ?)")
                            .arg(quoteIdentifier(table));
    const QDateTime start(QDate(2015, 1, 1), QTime(0, 0));
    for (int i = 0; i < records; ++i) {
        const bool chinese = random.below(5) == 0;
        QString body;
        // below(extraLines) stops one short of its bound: minLines 4 with extraLines 3 gives 4 to
        // 6 lines.
        const int lines =
            shape.minLines + (shape.extraLines > 0 ? random.below(shape.extraLines) : 0);
        for (int l = 0; l < lines; ++l)
            body += sentence(random, chinese, 8 + random.below(8)) + QStringLiteral("\r\n");
        const QString link = random.below(3) == 0
                                 ? QStringLiteral("/home/user/docs/%1.txt").arg(word(random, false))
                                 : QString();
        const bool pinned = shape.pinnedOneIn > 0 && random.below(shape.pinnedOneIn) == 0;
        // The title is drawn here, after body, link and pin. Dates lie 997 seconds apart, so no
        // two records share one, and the qint64 keeps the product from overflowing int beyond some
        // 2.15 million records.
        db.exec(sql, {sentence(random, chinese, 4), body,
                      pinned ? QStringLiteral("20240101120000") : QString(),
                      toStoredDate(start.addSecs(qint64(i) * 997)), link,
                      QStringLiteral("0123456789abcdef0123456789abcdef")});
        // A new transaction opens right after each commit, so the final commit has one to close
        // even when records is 0 or a multiple of 10,000.
        if (i % 10000 == 9999) {
            db.commit();
            db.begin();
        }
    }
    db.commit();
}

} // namespace zettors::bench
