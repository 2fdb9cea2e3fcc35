#include "NameMatch.h"

#include <QString>
#include <algorithm>

namespace db {

namespace {

// One unit of a name as given: UTF-16, or UTF-8 or Latin-1 (where ASCII is
// the same bytes in both).
char16_t unitOf(QChar c) { return c.unicode(); }
char16_t unitOf(char c) { return char16_t(static_cast<unsigned char>(c)); }

enum class Outcome { Same, Different, Undecided };

// Compares unit by unit while both sides are ASCII, where one unit is one
// character on either side; the first character beyond ASCII leaves it to the
// general rule.
template <class Unit>
Outcome compareAscii(QStringView a, const Unit *b, qsizetype bSize)
{
    const qsizetype n = std::min(a.size(), bSize);
    const QChar *p = a.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = p[i].unicode();
        const char16_t y = unitOf(b[i]);
        if (x >= 0x80 || y >= 0x80)
            return Outcome::Undecided;
        if (x == y)
            continue;
        const char16_t lower = x | 0x20;
        if (lower != (y | 0x20) || lower < u'a' || lower > u'z')
            return Outcome::Different;
    }
    // Every character so far was one unit on both sides: the one with units
    // left has characters left.
    return a.size() == bSize ? Outcome::Same : Outcome::Different;
}

} // namespace

bool sameName(QStringView a, QAnyStringView b) noexcept
{
    // UTF-16, or UTF-8 or Latin-1 (where ASCII is the same bytes in both).
    const Outcome o = b.visit([a](auto v) { return compareAscii(a, v.data(), v.size()); });
    if (o != Outcome::Undecided)
        return o == Outcome::Same;
    return QAnyStringView::compare(a, b, Qt::CaseInsensitive) == 0;
}

namespace {

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c;
}

} // namespace

QByteArray nameKey(QStringView name)
{
    QByteArray key(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80)
            return {};
        key[i] = char(asciiLower(c));
    }
    return key;
}

NameProbe::NameProbe(QAnyStringView name) noexcept : m_name(name)
{
    name.visit([this](auto v) {
        if (v.size() > kFoldedMax)
            return;
        const auto *p = v.data();
        for (qsizetype i = 0; i < v.size(); ++i) {
            const char16_t c = unitOf(p[i]);
            if (c >= 0x80)
                return;
            m_folded[i] = char(asciiLower(c));
        }
        m_size = v.size();
    });
}

} // namespace db
