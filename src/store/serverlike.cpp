/*
 * Translates the program's LIKE patterns, which ignore case by a fixed folding, into forms that
 * PostgreSQL's case-sensitive matching can run. LikePattern splits a pattern into folded pieces,
 * and expand turns folded characters back into every character that folds to them.
 * likeToServerRegex writes these sets as a regular expression, which can express all kinds of
 * pieces. The two LIKE forms are narrower and return an empty string when a piece does not fit;
 * the folded one must be compared with the expression from serverFoldedColumn.
 */
#include "store/serverlike.h"

#include "store/likepattern.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zettors
{

namespace
{

using Ranges = std::vector<std::pair<char32_t, char32_t>>;

constexpr char32_t kLastCodePoint = 0x10FFFF;

// Every character whose folding differs from itself, with its folding.
const std::vector<std::pair<char32_t, char32_t>> &changedByFolding()
{
    // Built once, on first use; C++ makes the initialisation of a local static safe between
    // threads.
    static const std::vector<std::pair<char32_t, char32_t>> list = [] {
        std::vector<std::pair<char32_t, char32_t>> out; // (original, folded)
        for (char32_t c = 'A'; c <= 'Z'; ++c)
            out.emplace_back(c, c + 32);
        for (const auto &pair : likeFoldSources())
            out.emplace_back(pair.second, pair.first);
        return out;
    }();
    return list;
}

bool inRanges(const Ranges &ranges, char32_t c)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const auto &r) { return c >= r.first && c <= r.second; });
}

Ranges normalised(Ranges ranges)
{
    // Sorting puts each range next to the only one it can merge with. The + 1 also joins ranges
    // that merely touch: a-c and d-f become a-f.
    std::sort(ranges.begin(), ranges.end());
    Ranges out;
    for (const auto &r : ranges) {
        if (!out.empty() && r.first <= out.back().second + 1)
            out.back().second = std::max(out.back().second, r.second);
        else
            out.push_back(r);
    }
    return out;
}

// The characters whose folding lies in the folded ranges.
Ranges expand(const Ranges &folded)
{
    // Starts from the folded ranges and corrects the characters that folding changes. One inside
    // the ranges goes out if its folding is not in them, and one outside comes in if its folding
    // is. For the single character a, the A is added because it folds to a.
    Ranges result = normalised(folded);
    std::vector<char32_t> removed;
    Ranges added;
    for (const auto &[original, target] : changedByFolding()) {
        const bool targetIn = inRanges(result, target);
        const bool originalIn = inRanges(result, original);
        if (originalIn && !inRanges(folded, target))
            removed.push_back(original);
        else if (!originalIn && targetIn)
            added.emplace_back(original, original);
    }
    // The loop below moves lo upwards as it cuts, so the characters must come in ascending order.
    std::sort(removed.begin(), removed.end());
    Ranges cut;
    // Splits each range around the removed characters. The range @ to B loses A and B, which fold
    // to a and b outside it: A closes the piece @ to @, B only moves lo on to C, and since C lies
    // past the end nothing more is added.
    for (auto [lo, hi] : result) {
        for (char32_t c : removed) {
            if (c < lo || c > hi)
                continue;
            if (c > lo)
                cut.emplace_back(lo, c - 1);
            lo = c + 1;
        }
        if (lo <= hi)
            cut.emplace_back(lo, hi);
    }
    cut.insert(cut.end(), added.begin(), added.end());
    return normalised(cut);
}

void appendChar(QString &out, char32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        out += QChar(char16_t(c));
    } else if (c <= 0xFFFF) {
        out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    } else {
        out += QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
    }
}

void appendSet(QString &out, const Ranges &ranges, bool negated)
{
    if (!negated && ranges.size() == 1 && ranges.front().first == ranges.front().second) {
        appendChar(out, ranges.front().first);
        return;
    }
    if (ranges.empty()) {
        // No character at all, or any character. Stored text holds no NUL.
        out += negated ? QStringLiteral(".") : QStringLiteral("[^\\u0001-\\U0010ffff]");
        return;
    }
    out += negated ? QStringLiteral("[^") : QStringLiteral("[");
    for (const auto &[lo, hi] : ranges) {
        // Starts at 1 because the server's text cannot contain the character 0.
        appendChar(out, std::max<char32_t>(lo, 1));
        if (hi > lo) {
            out += QLatin1Char('-');
            appendChar(out, std::min(hi, kLastCodePoint));
        }
    }
    out += QLatin1Char(']');
}

} // namespace

QString likeToServerRegex(const QString &pattern)
{
    // A named variable, because the view passed to LikePattern points into its bytes.
    const QByteArray utf8 = pattern.toUtf8();
    const LikePattern compiled(std::string_view(utf8.constData(), size_t(utf8.size())));
    const std::vector<LikePattern::Piece> pieces = compiled.pieces();

    QString body;
    for (const LikePattern::Piece &piece : pieces) {
        switch (piece.kind) {
        case LikePattern::Piece::AnyRun:
            // In the server's regular expressions the dot matches line breaks too, so a run can
            // span lines.
            body += QStringLiteral(".*");
            break;
        case LikePattern::Piece::AnyOne:
            body += QLatin1Char('.');
            break;
        case LikePattern::Piece::Literal:
            appendSet(body, expand({{piece.ch, piece.ch}}), false);
            break;
        case LikePattern::Piece::Class:
            // The set is expanded before it is negated: a character is excluded exactly when its
            // folding lies in the class.
            appendSet(body, expand(piece.folded), piece.negated);
            break;
        }
    }
    // A LIKE pattern covers the whole value; a leading or trailing run
    // needs no anchor.
    QString regex = QLatin1Char('^') + body + QLatin1Char('$');
    // With X for any literal, %X% becomes the bare set for X, while X% keeps the leading ^.
    // Literal dots and stars are escaped, so the texts compared here can only come from a run.
    if (regex.startsWith(QLatin1String("^.*")))
        regex = regex.mid(3);
    if (regex.endsWith(QLatin1String(".*$")))
        regex.chop(3);
    // Two runs and nothing else lose both ends and leave an empty text, which is replaced by a
    // pattern that matches everything.
    return regex.isEmpty() ? QStringLiteral(".*") : regex;
}

namespace
{

// The pattern for the server's case-sensitive LIKE; with `folded`, for text
// folded by serverFoldedColumn, where every form of an ASCII letter is that
// letter in lower case.
QString serverLikeOf(const QString &pattern, bool folded)
{
    const QByteArray utf8 = pattern.toUtf8();
    const LikePattern compiled(std::string_view(utf8.constData(), size_t(utf8.size())));
    QString like;
    for (const LikePattern::Piece &piece : compiled.pieces()) {
        switch (piece.kind) {
        case LikePattern::Piece::AnyRun:
            like += QLatin1Char('%');
            break;
        case LikePattern::Piece::AnyOne:
            like += QLatin1Char('_');
            break;
        case LikePattern::Piece::Literal: {
            const bool asciiLetter = piece.ch >= U'a' && piece.ch <= U'z';
            const Ranges forms = expand({{piece.ch, piece.ch}});
            const bool single = forms.size() == 1 && forms.front().first == forms.front().second;
            // A case-sensitive LIKE can name only one form of a character. A plain a therefore
            // fails here, as A matches too, but passes with folded, where the column has only a.
            // Other letters with several forms fail either way, since the column's folding covers
            // just a to z.
            if (!single && !(folded && asciiLetter))
                return {};
            // Backslash is the server's default LIKE escape, so a literal % must become \% or it
            // would match any run.
            if (piece.ch == U'\\' || piece.ch == U'%' || piece.ch == U'_')
                like += QLatin1Char('\\');
            const char32_t ch = piece.ch;
            like += QString::fromUcs4(&ch, 1);
            break;
        }
        case LikePattern::Piece::Class:
            return {};
        }
    }
    return like;
}

// (from, to) of the folding that serverFoldedColumn spells out.
const std::pair<QString, QString> &asciiFolding()
{
    static const std::pair<QString, QString> strings = [] {
        QString from;
        QString to;
        // translate pairs the two strings by position, so both must grow by one character per
        // step; a character of from without a partner in to would be deleted from the text.
        for (const auto &[original, target] : changedByFolding()) {
            if (target < U'a' || target > U'z')
                continue;
            from += QString::fromUcs4(&original, 1);
            to += QChar(char16_t(target));
        }
        return std::make_pair(from, to);
    }();
    return strings;
}

} // namespace

QString likeToServerLike(const QString &pattern)
{
    return serverLikeOf(pattern, false);
}

QString likeToServerFoldedLike(const QString &pattern)
{
    return serverLikeOf(pattern, true);
}

QString serverFoldedColumn(const QString &quotedColumn)
{
    // Neither string holds a quote or a backslash.
    const auto &[from, to] = asciiFolding();
    // The three values are filled in by one call, so a %2 inside the column name is not taken for
    // a place to fill. The server uses an index on an expression only for queries with that same
    // expression, so a change to this text or to the folding would bypass indexes built on it.
    return QStringLiteral("translate(%1, '%2', '%3')").arg(quotedColumn, from, to);
}

} // namespace zettors
