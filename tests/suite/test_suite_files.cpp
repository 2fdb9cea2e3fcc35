// The SQLite suite folder: who may read it, and what is refused naming the file.
#include "SuiteTestHelpers.h"
#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/SqliteDialect.h"
#include "suite/SuiteBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace suite_tests;

namespace {

int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// Runs statements on a plain SQLite file of the test's own.
void sqliteFile(const QString &path, const char *sql)
{
    sqlite3 *h = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &h), SQLITE_OK);
    char *err = nullptr;
    const int rc = sqlite3_exec(h, sql, nullptr, nullptr, &err);
    const QString msg = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    sqlite3_close(h);
    QVERIFY2(rc == SQLITE_OK, qPrintable(msg));
}

// The message of opening the suite in dir; empty when it opened.
QString openError(const QString &dir)
{
    suite::Target target;
    target.sqliteDir = dir;
    db::Database d(QStringLiteral("Data_Base"));
    d.setSettings(suite::connectionSettings(target));
    try {
        d.open();
    } catch (const db::DatabaseError &e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestSuiteFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { suite::installRoutines(); }
    void onlyTheOwnerReads();
    void refusedFilesAreNamed_data();
    void refusedFilesAreNamed();
    void leftoversOfACutCreationGo();
    void openingCreatesNothing_data();
    void openingCreatesNothing();
};

void TestSuiteFiles::onlyTheOwnerReads()
{
    QTemporaryDir tmp;
    suite::Target target;
    target.sqliteDir = tmp.filePath(QStringLiteral("suite"));
    suite::create(target, suite::CreateOptions{true, QDate(2026, 12, 15), QStringLiteral("X")});
    QCOMPARE(modeOf(target.sqliteDir), 0700);
    const QDir dir(target.sqliteDir);
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden), (QStringList{"sequences.seq", "suite.db"}));
    for (const QString &f : dir.entryList(QDir::Files | QDir::Hidden))
        QCOMPARE(modeOf(dir.filePath(f)), 0600);

    // The log and shared-memory files a session makes, and the sequences.
    db::Database d(QStringLiteral("Data_Base"));
    d.setSettings(suite::connectionSettings(target));
    d.open();
    d.startTransaction();
    exec("INSERT INTO VELKO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (77, 'Privada')");
    QVERIFY(scalar("SELECT " + dialect().nextValue("VELKO_PEC.SQ_CARCACA_PESAGEM") + " AS N FROM DUAL").toLongLong() > 0);
    d.commit();
    QVERIFY(QFileInfo::exists(dir.filePath("suite.db-wal")));
    for (const QString &f : dir.entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(modeOf(dir.filePath(f)) == 0600, qPrintable(f));
}

void TestSuiteFiles::refusedFilesAreNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("named");     // file the message names
    QTest::addColumn<QString>("expected");  // and what it says of it
    QTest::newRow("empty") << "empty" << "suite.db" << "is empty";
    QTest::newRow("text file") << "text" << "suite.db" << "file is not a database";
    QTest::newRow("another program's database") << "foreign" << "suite.db" << "is not a suite database";
    QTest::newRow("another application id") << "other id" << "suite.db" << "is not a suite database";
    QTest::newRow("earlier layout") << "earlier" << "suite.db" << "older layout (one file per schema)";
    QTest::newRow("newer layout") << "newer" << "suite.db" << "layout 4";
    QTest::newRow("previous layout, weighings without their order") << "previous" << "suite.db" << "layout 2";
    QTest::newRow("sequences missing") << "no sequences" << "sequences.seq" << "is missing";
    QTest::newRow("sequences of random bytes") << "random sequences" << "sequences.seq" << "file is not a database";
    QTest::newRow("sequences empty") << "empty sequences" << "sequences.seq" << "is empty";
    QTest::newRow("sequences of another program") << "foreign sequences" << "sequences.seq" << "holds no sequences";
}

void TestSuiteFiles::refusedFilesAreNamed()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("suite"));
    const QString main = dir + QStringLiteral("/suite.db");
    if (kind.endsWith(QLatin1String("sequences")) || kind == QLatin1String("newer") || kind == QLatin1String("previous")) {
        suite::Target target;
        target.sqliteDir = dir;
        suite::create(target, {});
        const QString sequences = dir + QStringLiteral("/sequences.seq");
        if (kind == QLatin1String("newer"))
            sqliteFile(main, "PRAGMA user_version = 4");
        else if (kind == QLatin1String("previous"))
            sqliteFile(main, "PRAGMA user_version = 2");
        else
            QVERIFY(QFile::remove(sequences));
        if (kind != QLatin1String("no sequences")) {
            QFile f(sequences);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("random sequences")) {
                QRandomGenerator random(25);
                for (int i = 0; i < 4096; ++i)
                    f.putChar(char(random.bounded(256)));
            }
        }
        if (kind == QLatin1String("foreign sequences"))
            sqliteFile(sequences, "CREATE TABLE notas (id INTEGER)");
    } else {
        QVERIFY(QDir().mkpath(dir));
        QFile f(main);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("text"))
            f.write(QByteArray("nome;peso\n").repeated(100));
        f.close();
        if (kind == QLatin1String("foreign"))
            sqliteFile(main, "CREATE TABLE notas (id INTEGER)");
        if (kind == QLatin1String("other id"))
            sqliteFile(main, "PRAGMA application_id = 42; CREATE TABLE notas (id INTEGER)");
        if (kind == QLatin1String("earlier")) {
            sqliteFile(main, "CREATE TABLE DUAL (DUMMY VARCHAR(1))");
            sqliteFile(dir + QStringLiteral("/velko_pec.db"), "CREATE TABLE REGISTRO_ABATE (ID INTEGER)");
        }
    }
    const QByteArray before = QFile::exists(main) ? [&] {
        QFile f(main);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }() : QByteArray();
    const QString message = openError(dir);
    QVERIFY2(message.contains(QDir(dir).filePath(named)), qPrintable(message));
    QVERIFY2(message.contains(expected), qPrintable(message));
    // Refused before anything was written to it.
    QFile f(main);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

// A creation killed between its steps leaves files under its temporary names
// (and possibly the sequences already in place): the next one replaces them.
void TestSuiteFiles::leftoversOfACutCreationGo()
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("suite"));
    QVERIFY(QDir().mkpath(dir));
    for (const char *name : {"suite.db.creating", "suite.db.creating-wal", "sequences.seq.creating", "sequences.seq",
                             "sequences.seq-journal"}) {
        QFile f(dir + u'/' + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("left from a creation that was killed");
    }
    suite::Target target;
    target.sqliteDir = dir;
    QVERIFY(!suite::exists(target));
    suite::create(target, suite::CreateOptions{true, QDate(2026, 12, 15), QStringLiteral("X")});
    QCOMPARE(openError(dir), QString());
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), (QStringList{"sequences.seq", "suite.db"}));
}

void TestSuiteFiles::openingCreatesNothing_data()
{
    QTest::addColumn<bool>("folderThere");
    QTest::newRow("empty folder") << true;
    QTest::newRow("no folder") << false;
}

// Opening a folder without a suite database is refused naming its main file,
// and leaves the folder as it was: a creation afterwards makes the suite.
void TestSuiteFiles::openingCreatesNothing()
{
    QFETCH(bool, folderThere);
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("suite"));
    if (folderThere)
        QVERIFY(QDir().mkpath(dir));
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString message = openError(dir);
        QVERIFY2(message.contains(QDir(dir).filePath(QStringLiteral("suite.db"))), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("does not exist")), qPrintable(message));
    }
    QCOMPARE(QFileInfo::exists(dir), folderThere);
    if (folderThere)
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    suite::Target target;
    target.sqliteDir = dir;
    QVERIFY(!suite::exists(target));
    suite::create(target, {});
    QCOMPARE(openError(dir), QString());
}

QTEST_GUILESS_MAIN(TestSuiteFiles)
#include "test_suite_files.moc"
