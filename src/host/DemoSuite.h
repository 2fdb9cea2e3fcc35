#pragma once

#include <QString>

// A demo suite for a folder that has none, made by the suitedb program: the
// schema builder and the demo data stay out of the station's process.
// False with the reason when it could not be made.
bool createDemoSuite(const QString &sqliteDir, QString *why);
