#pragma once

#include "FieldType.h"
#include "NameMatch.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace db {

// A result column as the engine describes it.
struct ResultColumn {
    ResultColumn() = default;
    ResultColumn(QString n, FieldType d) : name(std::move(n)), key(nameKey(name)), declared(d) {}
    QString name;
    QByteArray key;  // the name's lookup key (see nameKey)
    FieldType declared = FieldType::Unknown;  // Unknown for an expression
    // No other column has this name (without regard to case): a field
    // spelled alike is then the one looked for.
    bool uniqueName = false;

    // Sets uniqueName on each column whose name no other column has,
    // without regard to case.
    static void markUniqueNames(std::vector<ResultColumn> &columns);
};

// What one execution returned.
struct StatementResult {
    std::shared_ptr<const std::vector<ResultColumn>> columns;  // shared by every run of a statement
    std::vector<std::vector<QVariant>> rows;
    qint64 affected = 0;
};

} // namespace db
