#include "store/titlesortkey.h"

#include <QLocale>

#include <unicode/ucol.h>

namespace zettors
{

TitleSortKeys::TitleSortKeys(const QLocale &locale)
    : m_localeName(locale.bcp47Name().replace(u'-', u'_').toLatin1())
{
}

TitleSortKeys::~TitleSortKeys()
{
    if (m_collator)
        ucol_close(m_collator);
}

bool TitleSortKeys::open()
{
    if (m_collator || m_failed)
        return m_collator;
    UErrorCode status = U_ZERO_ERROR;
    m_collator = ucol_open(m_localeName.constData(), &status);
    if (U_FAILURE(status)) {
        m_collator = nullptr;
        m_failed = true;
        return false;
    }
    // The attributes QCollator sets for a case-insensitive collator: the
    // secondary strength keeps accents and drops letter case; normalisation
    // on, digits one by one, punctuation counted.
    const std::pair<UColAttribute, UColAttributeValue> attributes[] = {
        {UCOL_NORMALIZATION_MODE, UCOL_ON},
        {UCOL_STRENGTH, UCOL_SECONDARY},
        {UCOL_NUMERIC_COLLATION, UCOL_OFF},
        {UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE},
    };
    for (const auto &[attribute, value] : attributes) {
        status = U_ZERO_ERROR;
        ucol_setAttribute(m_collator, attribute, value, &status);
    }
    return true;
}

bool TitleSortKeys::appendKey(QStringView title, QByteArray &out)
{
    if (title.isEmpty())
        return true;
    if (!open())
        return false;
    const auto *text = reinterpret_cast<const UChar *>(title.utf16());
    const auto length = int32_t(title.size());
    const qsizetype start = out.size();
    // Keys of short titles take about one and a half bytes per character.
    qsizetype room = 32 + 2 * title.size();
    for (int attempt = 0; attempt < 2; ++attempt) {
        out.resize(start + room);
        const int32_t size =
            ucol_getSortKey(m_collator, text, length,
                            reinterpret_cast<uint8_t *>(out.data() + start), int32_t(room));
        if (size <= 0)
            break;
        if (size <= room) {
            // The key ends in a zero byte that no other byte of a key is.
            out.resize(start + size - 1);
            return true;
        }
        room = size;
    }
    out.resize(start);
    return false;
}

} // namespace zettors
