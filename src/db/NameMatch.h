#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace db {

// Whether two names of parameters or columns are the same without regard to
// case, with the outcome of QAnyStringView::compare(..., Qt::CaseInsensitive).
// Names are nearly always ASCII: those are told apart here without the general
// case-folding routine, which would cost more than the rest of a lookup.
bool sameName(QStringView a, QAnyStringView b) noexcept;

// Whether a name is spelled exactly like one given as a view of one kind
// (QStringView, QLatin1StringView or QUtf8StringView), for a lookup that
// tells the kind once for many names. See spelledAlike.
template <class View>
inline bool spelledAlikeView(QStringView a, View b) noexcept
{
    if (a.size() != b.size())
        return false;
    const auto *p = b.data();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if constexpr (sizeof(*p) == 1) {
            const auto c = static_cast<unsigned char>(p[i]);
            if (c >= 0x80 || a[i].unicode() != c)
                return false;
        } else if (a[i] != p[i]) {
            return false;
        }
    }
    return true;
}

// Whether two names are spelled exactly alike (then they are the same name).
// May say no for alike names beyond ASCII given as UTF-8; a lookup then asks
// sameName or a NameProbe.
inline bool spelledAlike(QStringView a, QAnyStringView b) noexcept
{
    return b.visit([a](auto v) { return spelledAlikeView(a, v); });
}

// The key a name is found by: an ASCII name in lower case; empty for any
// other name (compared with sameName instead).
QByteArray nameKey(QStringView name);

// A name looked up among names with keys: an ASCII name is folded once and
// then compared with each key as bytes.
class NameProbe {
public:
    explicit NameProbe(QAnyStringView name) noexcept;
    QAnyStringView name() const { return m_name; }
    // Whether `name`, whose key is `key`, is the one looked up.
    bool matches(QStringView name, const QByteArray &key) const noexcept
    {
        if (m_size < 0 || key.isEmpty())
            return sameName(name, m_name);
        if (key.size() != m_size)
            return false;
        const char *k = key.constData();
        for (qsizetype i = 0; i < m_size; ++i)
            if (k[i] != m_folded[i])
                return false;
        return true;
    }

private:
    static constexpr qsizetype kFoldedMax = 64;
    QAnyStringView m_name;
    qsizetype m_size = -1;  // -1: not ASCII or longer than kFoldedMax
    char m_folded[kFoldedMax];
};

} // namespace db
