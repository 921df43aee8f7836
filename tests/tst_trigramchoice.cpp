// Which part of a keyword a trigram index looks up: the common trigrams a
// sample shows are left out only when a rarer run remains, and whatever the
// keyword matches, the narrower pattern matches too.

#include "store/likepattern.h"
#include "store/trigramchoice.h"

#include <QPair>
#include <QRandomGenerator>
#include <QTest>

using namespace zettors;

namespace
{

// Folds in UTF-32, so a character outside the basic plane is folded whole and not as two surrogate
// halves. The result is UTF-8, the form in which the sample holds its values.
std::string folded(const QString &text)
{
    std::u32string code = text.toStdU32String();
    for (char32_t &c : code)
        c = likeFold(c);
    return QString::fromStdU32String(code).toStdString();
}

// 2,000 rows drawn from a table of `tableRows`: the first rows hold the
// texts of `held`, as many rows as each says, the others only a number.
TextSample sample(const QList<QPair<QString, int>> &held, double tableRows = 1e7, int count = 2000)
{
    TextSample out;
    out.tableRows = tableRows;
    // Runs on across the entries, so no two rows are alike: 1500 of "quality" and 2 of "quasarite"
    // give "0 quality" to "1499 quality", "1500 quasarite", "1501 quasarite", then the bare
    // numbers 1502 to 1999.
    int next = 0;
    for (const auto &[text, rows] : held) {
        for (int i = 0; i < rows; ++i, ++next)
            out.values.push_back(folded(QStringLiteral("%1 %2").arg(next).arg(text)));
    }
    while (next < count)
        out.values.push_back(folded(QString::number(next++)));
    indexTextSample(out);
    return out;
}

bool likeMatches(const QString &pattern, const QString &value)
{
    // The string views below only borrow these bytes, so both arrays must outlive the match.
    // Neither text is folded here; ignoring case is left to LikePattern.
    const QByteArray p = pattern.toUtf8();
    const QByteArray v = value.toUtf8();
    return LikePattern(std::string_view(p.constData(), size_t(p.size())))
        .matches(std::string_view(v.constData(), size_t(v.size())));
}

} // namespace

class TestTrigramChoice : public QObject
{
    Q_OBJECT
private slots:
    // An empty expected text means that no narrower pattern is offered and the keyword stays as it
    // is.
    void narrower_data()
    {
        using Held = QList<QPair<QString, int>>;
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<Held>("held");
        QTest::addColumn<double>("tableRows");
        QTest::addColumn<QString>("expected");

        // "qua" in three rows of four, the rest of the word in one of a
        // thousand.
        const Held quality = {{"quality", 1500}, {"quasarite", 2}};
        // Of the word's trigrams only "qua" also occurs in "quality" (1502 of 2000 rows). Without
        // it the run starts one letter later, at "uas".
        QTest::newRow("a common trigram left out")
            << "%quasarite%" << quality << 1e7 << "%uasarite%";
        QTest::newRow("keyword in capitals") << "%QUASARITE%" << quality << 1e7 << "%uasarite%";
        QTest::newRow("common at the end")
            << "%zebraqua%" << Held{{"quality", 1500}, {"zebraqua", 2}} << 1e7 << "%zebraqu%";
        // "guasarite" shares every trigram but the first, so the remaining run is in 102 of 2000
        // rows, about 5 %, and leaving out "qua" is not worth it.
        QTest::newRow("the rest of the word in many rows")
            << "%quasarite%" << Held{{"quality", 1500}, {"guasarite", 100}, {"quasarite", 2}} << 1e7
            << "";
        // 20 of 2000 sampled rows stand for about 100,000 of the table's ten million.
        QTest::newRow("the keyword in more rows than a list holds")
            << "%quasarite%" << Held{{"quality", 1500}, {"quasarite", 20}} << 1e7 << "";
        QTest::newRow("nothing common")
            << "%zebra%" << Held{{"quality", 1500}, {"zebra", 2}} << 1e7 << "";
        QTest::newRow("every trigram common") << "%quali%" << quality << 1e7 << "";
        QTest::newRow("a common word beside a rare one")
            << "%quality%zebra%" << Held{{"quality", 1500}, {"zebra", 3}} << 1e7 << "%zebra%";
        // A trigram cannot span the wildcard, so "qua" and "sarite" are separate runs and the
        // common one is dropped whole.
        QTest::newRow("a common word split off by a wildcard")
            << "%qua_sarite%" << Held{{"quality", 1500}, {"quaxsarite", 2}} << 1e7 << "%sarite%";
        QTest::newRow("a common word split off by punctuation")
            << "%qua-sarite%" << Held{{"quality", 1500}, {"qua-sarite", 2}} << 1e7 << "%sarite%";
        // The "te" behind the class is too short for a trigram, which leaves "uasar" from the
        // first run.
        QTest::newRow("a class ends the run") << "%quasar[ie]te%" << quality << 1e7 << "%uasar%";
        // Trigrams count characters, not UTF-8 bytes: the common first three go, and the run from
        // the second character on remains.
        QTest::newRow("Chinese") << "%笔记本电脑%" << Held{{"笔记本", 1500}, {"笔记本电脑", 2}}
                                 << 1e7 << "%记本电脑%";
        // Same sample and keyword as the first row; only the table size differs.
        QTest::newRow("a small table") << "%quasarite%" << quality << 50000.0 << "";
        QTest::newRow("too long to weigh")
            << "%qua" + QString(70, u'z') + "%" << quality << 1e7 << "";
    }

    void narrower()
    {
        using Held = QList<QPair<QString, int>>;
        QFETCH(QString, pattern);
        // The alias is needed here: the comma in QPair<QString, int> would split the macro's
        // argument in two.
        QFETCH(Held, held);
        QFETCH(double, tableRows);
        QFETCH(QString, expected);
        QCOMPARE(narrowerTrigramPattern(pattern, sample(held, tableRows)), expected);
    }

    void tooFewRowsDrawn()
    {
        // "qua" is in 301 of 400 rows, the same three quarters as above, so only the small number
        // of rows drawn can stop the narrowing.
        QCOMPARE(narrowerTrigramPattern("%quasarite%",
                                        sample({{"quality", 300}, {"quasarite", 1}}, 1e7, 400)),
                 QString());
    }

    // Random keywords over few letters, where some trigrams are common:
    // every value a keyword matches, its narrower pattern matches too.
    void narrowerMatchesEverythingTheKeywordMatches()
    {
        // The fixed seed gives the same keywords on every run, so a failure can be repeated.
        QRandomGenerator random(20270103);
        const QStringList pieces = {"q", "u", "a", "s", "r", "i", "t",    "e",
                                    "Q", "A", "%", "_", " ", "-", "[ae]", "ſ"};
        const QStringList letters = {"q", "u", "a", "s", "r", "i", "t", "e", " "};
        auto randomFrom = [&random](const QStringList &from, int length) {
            QString out;
            for (int i = 0; i < length; ++i)
                out += from.at(int(random.bounded(int(from.size()))));
            return out;
        };
        int narrowed = 0;
        for (int round = 0; round < 300; ++round) {
            // Values that share a few common words.
            TextSample values;
            values.tableRows = 1e7;
            const QStringList words = {randomFrom(letters, 4), randomFrom(letters, 5)};
            for (int i = 0; i < 600; ++i) {
                QString text = randomFrom(letters, 12);
                // One word ends about three rows in four and the other starts about two in three,
                // which makes their trigrams common.
                if (random.bounded(4) != 0)
                    text += words.at(0);
                if (random.bounded(3) != 0)
                    text = words.at(1) + text;
                values.values.push_back(folded(text));
            }
            indexTextSample(values);
            for (int k = 0; k < 20; ++k) {
                // Two pieces, a common word, then three to eight pieces; a piece such as "[ae]"
                // counts as one.
                const QString keyword = randomFrom(pieces, 2) + words.at(int(random.bounded(2))) +
                                        randomFrom(pieces, 3 + int(random.bounded(6)));
                const QString pattern = "%" + keyword + "%";
                const QString narrower = narrowerTrigramPattern(pattern, values);
                if (narrower.isEmpty())
                    continue;
                ++narrowed;
                for (int t = 0; t < 30; ++t) {
                    // Texts that hold the keyword's own letters now and then.
                    QString text = randomFrom(letters, 6) + keyword.toUpper().remove('%') +
                                   randomFrom(letters, 6);
                    if (t % 2)
                        text = randomFrom(letters, 20);
                    // Checked in one direction only: the narrower pattern may match more texts,
                    // but one it missed would be a lost search result.
                    if (likeMatches(pattern, text)) {
                        QVERIFY2(likeMatches(narrower, text),
                                 qPrintable(QStringLiteral("%1 matches '%2', %3 does not")
                                                .arg(pattern, text, narrower)));
                    }
                }
            }
        }
        // The comparison ran on many narrowed keywords.
        QVERIFY2(narrowed > 200, qPrintable(QString::number(narrowed)));
    }
};

// Nothing here needs a window, so the test runs without a display.
QTEST_GUILESS_MAIN(TestTrigramChoice)
#include "tst_trigramchoice.moc"
