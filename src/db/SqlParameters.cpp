/*
 * Rewrites a statement in one left-to-right pass, replacing named parameters with markers and
 * carrying the other text over, with doubled colons halved. Quoted runs and comments are stepped
 * over whole, so a colon inside one never reaches the parameter branch. Each parameter goes
 * through one lambda that records the name and writes its marker together, which keeps the
 * occurrences in step with the markers.
 */
#include "SqlParameters.h"

namespace db {

namespace {

// The first character has no stricter rule than the others, so :1 is a parameter named 1.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Copies a quoted run starting at i (the opening quote) into out; returns the
// index after the closing quote. A doubled quote inside stays part of the run.
qsizetype copyQuoted(const QString &sql, qsizetype i, QString &out)
{
    const QChar q = sql.at(i);
    out += q;
    ++i;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        out += c;
        ++i;
        if (c == q) {
            // In 'it''s' the two middle quotes are taken as a pair, so the run ends at the last
            // quote. An unclosed run ends with the text.
            if (i < sql.size() && sql.at(i) == q) {
                out += q;
                ++i;
                continue;
            }
            break;
        }
    }
    return i;
}

} // namespace

ParsedSql parseSqlParameters(const QString &sql, QChar numberingPrefix)
{
    ParsedSql r;
    r.text.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto addName = [&r, numberingPrefix](const QString &name) {
        r.occurrences << name;
        qsizetype number = 0;
        // A linear search: number ends as the index of the known name, or as the list's size for a
        // new one. With prefix '$', ":id, :ID" becomes "$1, $1", names keeps "id" and occurrences
        // holds both spellings.
        while (number < r.names.size() && r.names.at(number).compare(name, Qt::CaseInsensitive) != 0)
            ++number;
        if (number == r.names.size())
            r.names << name;
        if (numberingPrefix.isNull())
            r.text += u'?';
        else
            r.text += numberingPrefix + QString::number(number + 1);
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            i = copyQuoted(sql, i, r.text);
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            r.text += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            r.text += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == u':') {
            if (i + 1 < n && sql.at(i + 1) == u':') {
                r.text += u':';
                i += 2;
            } else if (i + 1 < n && sql.at(i + 1) == u'"') {
                const qsizetype close = sql.indexOf(u'"', i + 2);
                // Without a closing quote there is no name, so the rest is copied unchanged.
                if (close < 0) {
                    r.text += QStringView(sql).mid(i);
                    i = n;
                } else {
                    addName(sql.mid(i + 2, close - i - 2));
                    i = close + 1;
                }
            } else if (i + 1 < n && isNameChar(sql.at(i + 1))) {
                qsizetype j = i + 1;
                while (j < n && isNameChar(sql.at(j)))
                    ++j;
                addName(sql.mid(i + 1, j - i - 1));
                i = j;
            } else {
                r.text += c;
                ++i;
            }
        } else {
            r.text += c;
            ++i;
        }
    }
    return r;
}

} // namespace db
