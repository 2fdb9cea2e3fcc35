#include "DisplayNames.h"


namespace db {

namespace {

// Texts built with values in them would grow the cache without end.
constexpr qsizetype kTextsKept = 1024;

QMutex g_textsMutex;
QHash<QString, std::shared_ptr<DisplayNames>> &texts()
{
    static QHash<QString, std::shared_ptr<DisplayNames>> t;
    return t;
}

} // namespace

std::shared_ptr<DisplayNames> DisplayNames::of(const QString &text)
{
    QMutexLocker lock(&g_textsMutex);
    const auto it = texts().constFind(text);
    if (it != texts().constEnd())
        return it.value();
    if (texts().size() >= kTextsKept)
        texts().clear();
    auto names = std::make_shared<DisplayNames>(text);
    texts().insert(text, names);
    return names;
}

QString DisplayNames::spelling(const QString &engineName)
{
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_names.constFind(engineName);
        if (it != m_names.constEnd())
            return it.value();
    }
    const QString shown = search(engineName);
    QMutexLocker lock(&m_mutex);
    m_names.insert(engineName, shown);
    return shown;
}

namespace {

// A name's characters, besides which another cannot start or end.
bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'$'
           || u == u'#';
}

bool isWordChar(QChar c)
{
    return isNameChar(c) && c != u'$' && c != u'#';
}

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

// Whether the name found at i is written as an alias: "AS", a whole word, then
// blanks right before it.
bool afterAs(const QString &text, qsizetype i)
{
    qsizetype k = i;
    while (k > 0 && isBlank(text.at(k - 1)))
        --k;
    if (k == i || k < 2 || QStringView(text).mid(k - 2, 2).compare(QLatin1String("AS"), Qt::CaseInsensitive) != 0)
        return false;
    return k == 2 || !isWordChar(text.at(k - 3));
}

} // namespace

// Plain scans of the text, no pattern compiled: a process that opens a screen
// finds the spellings of a few hundred columns, each once.
QString DisplayNames::search(const QString &engineName) const
{
    const qsizetype n = engineName.size();
    if (n == 0)
        return engineName;
    QString alias, last;
    for (qsizetype i = m_text.indexOf(engineName, 0, Qt::CaseInsensitive); i >= 0;
         i = m_text.indexOf(engineName, i + 1, Qt::CaseInsensitive)) {
        const bool whole = (i == 0 || !isNameChar(m_text.at(i - 1)))
                           && (i + n == m_text.size() || !isNameChar(m_text.at(i + n)));
        if (!whole)
            continue;
        const QString spelled = m_text.mid(i, n);
        if (afterAs(m_text, i))
            return spelled;
        if (alias.isNull() && spelled == engineName)
            alias = spelled;  // the same spelling, unless an alias comes later
        last = spelled;
        i += n - 1;
    }
    if (!alias.isNull())
        return alias;
    return last.isEmpty() ? engineName : last;
}

} // namespace db
