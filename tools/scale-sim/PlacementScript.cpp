#include "PlacementScript.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace {

bool number(const QString &s, double &v)
{
    bool ok = false;
    QString t = s;
    t.replace(u',', u'.');
    v = t.toDouble(&ok);
    return ok && std::isfinite(v);
}

} // namespace

bool parsePlacementScript(const QString &text, QList<PlacementStep> &steps, QString *error)
{
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\\n;]")));
    for (QString line : lines) {
        const qsizetype hash = line.indexOf(u'#');
        if (hash >= 0)
            line.truncate(hash);
        const QStringList w = line.simplified().split(u' ', Qt::SkipEmptyParts);
        if (w.isEmpty())
            continue;
        const QString verb = w[0].toLower();
        auto fail = [&](const QString &why) {
            if (error)
                *error = QStringLiteral("'%1': %2").arg(line.simplified(), why);
            return false;
        };
        PlacementStep s;
        double a = 0, b = 0;
        if (verb == u"ramp") {
            if (w.size() != 3 || !number(w[1], a) || !number(w[2], b) || b < 0)
                return fail(QStringLiteral("expected: ramp <kg> <seconds>"));
            s = {PlacementStep::Ramp, a, b};
            steps << s;
        } else if (verb == u"settle" || verb == u"hold" || verb == u"empty") {
            if (w.size() != 2 || !number(w[1], b) || b < 0)
                return fail(QStringLiteral("expected: %1 <seconds>").arg(verb));
            s.kind = verb == u"settle" ? PlacementStep::Settle : verb == u"hold" ? PlacementStep::Hold : PlacementStep::Empty;
            s.seconds = b;
            steps << s;
        } else if (verb == u"weigh") {
            if (w.size() != 2 || !number(w[1], a))
                return fail(QStringLiteral("expected: weigh <kg>"));
            steps << PlacementStep{PlacementStep::Ramp, a, 1.0} << PlacementStep{PlacementStep::Settle, 0, 0.6}
                  << PlacementStep{PlacementStep::Hold, 0, 3.0} << PlacementStep{PlacementStep::Empty, 0, 1.0}
                  << PlacementStep{PlacementStep::Hold, 0, 2.0};
        } else if (verb == u"loop") {
            steps << PlacementStep{PlacementStep::Loop, 0, 0};
        } else if (verb == u"quit") {
            steps << PlacementStep{PlacementStep::Quit, 0, 0};
        } else {
            return fail(QStringLiteral("unknown step"));
        }
    }
    return true;
}
