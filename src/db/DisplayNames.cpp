#include "DisplayNames.h"

#include <QRegularExpression>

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

QString DisplayNames::search(const QString &engineName) const
{
    const QString word = QRegularExpression::escape(engineName);
    const QRegularExpression asAlias(QStringLiteral("\\bAS\\s+(%1)(?![A-Za-z0-9_$#])").arg(word),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = asAlias.match(m_text);
    if (m.hasMatch())
        return m.captured(1);
    const QRegularExpression any(QStringLiteral("(?<![A-Za-z0-9_$#])(%1)(?![A-Za-z0-9_$#])").arg(word),
                                 QRegularExpression::CaseInsensitiveOption);
    QString last;
    for (QRegularExpressionMatchIterator it = any.globalMatch(m_text); it.hasNext();) {
        const QString spelled = it.next().captured(1);
        if (spelled == engineName)
            return engineName;
        last = spelled;
    }
    return last.isEmpty() ? engineName : last;
}

} // namespace db
