#pragma once

#include "TestSuiteDb.h"
#include "shell/DataModule_Library.h"
#include "shell/Mensagens.h"
#include "suite/SuiteDatabase.h"

#include <QStringList>

// The module's connection ("Data_Base") on a test database of company 1, as
// the host hands it over, with every message box recorded instead of shown.
struct SessaoModulo {
    TDataModule_Library dm{QStringLiteral("/nonexistent")};
    QStringList mensagens;

    explicit SessaoModulo(const testing_support::TestSuiteDb &t)
    {
        dm.Database1.setSettings(suite::connectionSettings(t.target()));
        dm.Database1.params() = QStringList{QStringLiteral("DEFAULT COMPANY=1")};
        dm.Database1.open();
        shell::setMessageHandler([this](const shell::MessageRequest &m) {
            mensagens << m.text;
            return QMessageBox::Ok;
        });
    }
    ~SessaoModulo() { shell::setMessageHandler({}); }
    SessaoModulo(const SessaoModulo &) = delete;
    SessaoModulo &operator=(const SessaoModulo &) = delete;
};
