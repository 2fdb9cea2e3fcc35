/*
 * Sets up the module's database session and loads the grid texts. The constructor puts hooks on
 * Database1: a first connection prepares the session and selects the default company, a new thread
 * session gets the remembered company, and a reconnection replays role, language settings, company
 * and screen. SetEmpresa() feeds m_empresa, which the later hooks read back. The object
 * constructed last is the one instance() returns.
 */
#include "DataModule_Library.h"

#include "db/Query.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTextStream>
#include <QThread>

namespace {
TDataModule_Library *g_instance = nullptr;
}

TDataModule_Library::TDataModule_Library(const QString &folderOfHost, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule_Library"));
    g_instance = this;
    m_thread = QThread::currentThreadId();
    Database1.afterConnect = [this](db::Database &) { Database1AfterConnect(); };
    Database1.afterThreadSession = [this](db::Database &) {
        if (!m_empresa.isNull())
            SetEmpresa(m_empresa.toDouble());
    };
    Database1.afterReconnect = [this](db::Database &) { RestauraSessao(); };
    DataModuleCreate(folderOfHost);
}

TDataModule_Library::~TDataModule_Library()
{
    // The watch was built on Database1, so it goes before the database does.
    m_vigia.reset();
    if (g_instance == this)
        g_instance = nullptr;
}

db::ConnectionWatch &TDataModule_Library::vigiaConexao()
{
    // The old watch is destroyed before the new one is built, so two never watch Database1 at
    // once; a reference returned by an earlier call becomes invalid here.
    m_vigia.reset();
    m_vigia = std::make_unique<db::ConnectionWatch>(Database1);
    return *m_vigia;
}

TDataModule_Library *TDataModule_Library::instance()
{
    return g_instance;
}

void TDataModule_Library::DataModuleCreate(const QString &folderOfHost)
{
    // The localisation file holds one [section] per language, in the order of
    // its languages; the module uses the second (index 1), clamped to those present.
    const QString caminho = QDir(folderOfHost).filePath(QStringLiteral("traducaodevexpress.ini"));
    QFile arquivo(caminho);
    // Without the file the localizer stays inactive and textoGrade() answers with its default.
    if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QList<QHash<QString, QString>> idiomas;
    QTextStream in(&arquivo);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString linha = in.readLine().trimmed();
        if (linha.isEmpty() || linha.startsWith(u';'))
            continue;
        if (linha.startsWith(u'[') && linha.endsWith(u']')) {
            idiomas.append(QHash<QString, QString>());
            continue;
        }
        const qsizetype eq = linha.indexOf(u'=');
        // Needs a non-empty key and an open section. The key is trimmed but the value keeps its
        // leading space: "a = b" stores " b" under "a".
        if (eq > 0 && !idiomas.isEmpty())
            idiomas.last().insert(linha.left(eq).trimmed(), linha.mid(eq + 1));
    }
    // With three sections the index is 1; with a single one it is qMin(1, 0), so that one is used.
    if (!idiomas.isEmpty())
        m_textosGrade = idiomas.at(qMin<qsizetype>(1, idiomas.size() - 1));
    m_localizerActive = true;
}

QString TDataModule_Library::textoGrade(const QString &chave, const QString &padrao) const
{
    return m_localizerActive ? m_textosGrade.value(chave, padrao) : padrao;
}

void TDataModule_Library::Database1AfterConnect()
{
    PreparaSessao();
    bool ok = false;
    double empresa = Database1.param(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
    // A text that is no number, the empty one included, selects company 1.
    if (!ok)
        empresa = 1;
    SetEmpresa(empresa);
}

void TDataModule_Library::RestauraSessao()
{
    PreparaSessao();
    // The company in use before the loss wins over the default parameter, which may differ from
    // it.
    if (!m_empresa.isNull()) {
        SetEmpresa(m_empresa.toDouble());
    } else {
        bool ok = false;
        const double empresa = Database1.param(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
        SetEmpresa(ok ? empresa : 1);
    }
    if (!m_tela.isEmpty()) {
        db::Query tela(Database1.alias());
        tela.setSql(Database1.dialect().callStatement(QStringLiteral("VELKO.PKG_VELKO.SET_TELA"), QStringLiteral(":tela")));
        tela.paramByName(QStringLiteral("tela")).setString(m_tela);
        tela.open();
    }
}

void TDataModule_Library::PreparaSessao()
{
    // The role's password is an installation setting, never part of the
    // module; an installation without one works without the role.
    const QSettings settings;
    const QString senha = settings.value(QStringLiteral("Database/RolePassword")).toString();
    if (!senha.isEmpty()) {
        const QString papel = settings.value(QStringLiteral("Database/Role"), QStringLiteral("VELKO_USER")).toString();
        const QString sql = Database1.dialect().enableRole(papel, senha);
        if (!sql.isEmpty()) {
            db::Query role(Database1.alias());
            role.setSql(sql);
            role.execSql();
        }
    }
    db::Query nls(Database1.alias());
    nls.setSql(Database1.dialect().callStatement(QStringLiteral("VELKO.SET_NLS_PARAMETERS")));
    nls.open();
}

void TDataModule_Library::SetEmpresa(double empresa)
{
    db::Query q(Database1.alias());
    q.setSql(Database1.dialect().callStatement(QStringLiteral("VELKO.PKG_VELKO.SET_EMPRESA"), QStringLiteral(":empresa")));
    q.paramByName(QStringLiteral("empresa")).setFloat(empresa);
    q.open();
    // Only the creating thread writes m_empresa here, so sessions of other threads select their
    // company without touching the shared value. It changes after open() has returned, not before.
    if (QThread::currentThreadId() == m_thread)
        m_empresa = empresa;
}
