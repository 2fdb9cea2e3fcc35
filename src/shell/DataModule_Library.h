#pragma once

#include "db/ConnectionWatch.h"
#include "db/Database.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// The module's data module: the one connection "Data_Base" and the grid
// localisation texts. Created once when the module loads.
class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    // folderOfHost: where the host's executable lives (the localisation file sits beside it).
    explicit TDataModule_Library(const QString &folderOfHost, QObject *parent = nullptr);
    ~TDataModule_Library() override;

    db::Database Database1{QStringLiteral("Data_Base")};

    // Grid localisation: active once the file was found and loaded.
    bool cxLocalizerActive() const { return m_localizerActive; }
    QString textoGrade(const QString &chave, const QString &padrao) const;

    // Runs after Database1 connected by itself (never after attaching to the host).
    void Database1AfterConnect();
    void SetEmpresa(double empresa);
    // The company a new session of another thread gets (the host's, after attaching).
    void LembraEmpresa(const QVariant &empresa) { m_empresa = empresa; }
    // The screen the session was told last (its permissions are read for it).
    void LembraTela(const QString &tela) { m_tela = tela; }

    // Watches Database1's session from now on and reopens it when the server
    // comes back; replaces an earlier watch.
    db::ConnectionWatch &vigiaConexao();
    db::ConnectionWatch *vigia() const { return m_vigia.get(); }

    static TDataModule_Library *instance();

private:
    void DataModuleCreate(const QString &folderOfHost);
    // The role and the language settings of a session that connected.
    void PreparaSessao();
    // A session opened again after the server was lost gets back what the
    // lost one was told: role, language settings, company and screen.
    void RestauraSessao();

    QVariant m_empresa;
    QString m_tela;
    std::unique_ptr<db::ConnectionWatch> m_vigia;
    Qt::HANDLE m_thread = nullptr;
    bool m_localizerActive = false;
    QHash<QString, QString> m_textosGrade;
};
