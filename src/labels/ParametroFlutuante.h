#pragma once

#include "db/Param.h"

#include <QVariant>

namespace labels {

// A number of the job record that may be unassigned or null: a null float
// parameter then, so that it binds on every engine.
inline void flutuante(db::Param &p, const QVariant &v)
{
    if (v.isNull())
        p.setNull(db::ParamType::Float);
    else
        p.setFloat(v.toDouble());
}

} // namespace labels
