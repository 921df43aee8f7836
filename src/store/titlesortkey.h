#pragma once

// Sort keys for the title order. Comparing two keys byte by byte gives the
// order of QCollator::compare for the interface language with letter case
// ignored, so a query can compute each title's key once and let the engine
// sort the bytes, instead of running the collation for every comparison.

#include <QByteArray>
#include <QStringView>

class QLocale;
struct UCollator;

namespace zettors
{

class TitleSortKeys
{
public:
    // The collation QCollator(locale) uses with Qt::CaseInsensitive. Opened
    // on the first key, so a connection that never sorts by title pays nothing.
    explicit TitleSortKeys(const QLocale &locale);
    ~TitleSortKeys();
    TitleSortKeys(const TitleSortKeys &) = delete;
    TitleSortKeys &operator=(const TitleSortKeys &) = delete;

    // Appends the key of a title to out: nothing for an empty title (which
    // QCollator puts before every other), else the collation key without its
    // terminating zero byte. False when the collation cannot be opened.
    bool appendKey(QStringView title, QByteArray &out);

private:
    bool open();

    QByteArray m_localeName;
    UCollator *m_collator = nullptr;
    bool m_failed = false;
};

} // namespace zettors
