// The packages as a plant installs them: built with cpack, extracted into an
// empty root, their programs run from there with nothing from the build tree
// on any path.
#include "TestSuiteDb.h"
#include "suite/PgConnection.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The code stays -1 unless the program ended by itself, so a comparison with 0 also catches a
// program that could not start, hung or crashed.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Build and source trees: no path of the installed programs may lead there.
const QStringList &treePaths()
{
    // Canonical because /proc/<pid>/maps names files with symbolic links resolved; a path through
    // a link would not match there.
    static const QStringList paths{QDir(QStringLiteral(BUILD_DIR)).canonicalPath(),
                                   QDir(QStringLiteral(SOURCE_DIR)).canonicalPath()};
    return paths;
}

// Returns the first tree path found anywhere in the text, or an empty text when there is none. It
// is a plain substring search, so it takes a single path as well as the output of ldd or of the
// host. The temporary directory must therefore lie outside both trees, or the installed files
// themselves would match.
QString inTree(const QString &text)
{
    for (const QString &tree : treePaths())
        if (text.contains(tree))
            return tree;
    return {};
}

// Decides by the first four bytes, not by name or permissions; a file that cannot be opened counts
// as not ELF. The literal is in two parts because the hexadecimal escape would otherwise take the
// E as a further digit.
bool isElf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("\x7f" "ELF");
}

} // namespace

// Builds the packages once in initTestCase, which fills m_debs, m_contents and the extracted tree
// under m_root; the other tests read these and depend on it having passed. The checks go from file
// lists and symbols, through declared dependencies and library resolution, to a real run of the
// host. Programs are started with environment(), mostly through run(), which waits for the end and
// collects the output.
class TestPackage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void stationAndToolsApart();
    void dependsOnDebianPackagesOnly();
    void nothingFromTheBuildTree();
    void hostShowsStation_data();
    void hostShowsStation();

private:
    // A clean environment: the system's paths, offscreen, no library path.
    QProcessEnvironment environment() const
    {
        // Starts empty instead of copying the test's own environment, so an LD_LIBRARY_PATH set by
        // the developer cannot hide a wrong RUNPATH. With no LANG or LC_ALL either, the tools
        // print the untranslated messages that the tests search for.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), m_work.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_work.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    // Runs a program to its end and returns both output streams apart. The working directory is
    // the temporary one, so relative paths do not reach the build directory.
    Run run(const QString &program, const QStringList &args, int timeoutMs = 120000) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setWorkingDirectory(m_work.path());
        p.start(program, args);
        Run r;
        // False on a timeout and also when the program could not be started. The second wait lets
        // the killed process end before the QProcess is destroyed.
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            r.err = QStringLiteral("%1 did not end").arg(program);
            return r;
        }
        // The exit code means nothing after a crash, so a crash is reported as -1.
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    // The path must be given without a leading slash: QDir::filePath returns an absolute path
    // unchanged, so "/usr/bin/x" would name the system's file instead of the extracted one.
    QString root(const QString &relative) const { return m_root.filePath(relative); }

    // Holds the packages, the extracted root, the runtime directory and the SQLite suites; all of
    // it is removed with the test object.
    QTemporaryDir m_work;
    QDir m_root;
    QHash<QString, QString> m_debs;            // package name -> .deb file
    QHash<QString, QStringList> m_contents;    // package name -> files
};

void TestPackage::initTestCase()
{
    QVERIFY(m_work.isValid());
    QVERIFY(QDir().mkpath(m_work.filePath(QStringLiteral("run"))));
    // Qt expects the directory named by XDG_RUNTIME_DIR to be accessible to its owner only.
    QFile::setPermissions(m_work.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString out = m_work.filePath(QStringLiteral("packages"));
    // Started directly, not through run(): packaging gets the test's own environment and a longer
    // limit. The merged channels keep errors in their place in the log shown on failure.
    QProcess cpack;
    cpack.setProcessChannelMode(QProcess::MergedChannels);
    cpack.setWorkingDirectory(QStringLiteral(BUILD_DIR));
    cpack.start(QStringLiteral(CPACK_COMMAND), {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                               QStringLiteral(BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out});
    QVERIFY(cpack.waitForFinished(400000));
    const QString log = QString::fromUtf8(cpack.readAll());
    QVERIFY2(cpack.exitStatus() == QProcess::NormalExit && cpack.exitCode() == 0, qPrintable(log));

    m_root.setPath(m_work.filePath(QStringLiteral("root")));
    QVERIFY(QDir().mkpath(m_root.path()));
    for (const QString &deb : QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files)) {
        const QString file = QDir(out).filePath(deb);
        // The key is the Package field of the control data, not the file name, which may also
        // carry version and architecture.
        const Run name = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), file, QStringLiteral("Package")});
        QCOMPARE(name.code, 0);
        m_debs.insert(name.out.trimmed(), file);
        const Run list = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), file});
        QCOMPARE(list.code, 0);
        QStringList files;
        // The listing has one line per entry, with mode, owner, size and date before the path.
        // Directories end in a slash and are left out; the path is taken after the last space, so
        // packaged names must not contain spaces.
        for (const QString &line : list.out.split(u'\n', Qt::SkipEmptyParts))
            if (!line.endsWith(u'/'))
                files << line.section(u' ', -1).mid(1);  // "./usr/bin/x" -> "/usr/bin/x"
        m_contents.insert(name.out.trimmed(), files);
        // Both packages go into one root, as on a machine with both installed, so that the tools
        // can find the station's libraries.
        const Run x = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), file, m_root.path()});
        QVERIFY2(x.code == 0, qPrintable(x.err));
    }
    // Compares whole sets, so an unexpected third package fails as well as a missing one. The
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(QSet<QString>(m_debs.keyBegin(), m_debs.keyEnd()),
             (QSet<QString>{QStringLiteral("pesagemdif"), QStringLiteral("pesagemdif-tools")}));
}

// The station's package holds what the host's process runs; the suite builder,
// the demo data and the simulators are in the tools' package.
void TestPackage::stationAndToolsApart()
{
    const QStringList station = m_contents.value(QStringLiteral("pesagemdif"));
    const QStringList tools = m_contents.value(QStringLiteral("pesagemdif-tools"));
    for (const char *f : {"/usr/bin/pesagem-host", "/usr/lib/pesagemdif/libPesagemDIF.so", "/usr/lib/pesagemdif/libvelko_db.so",
                          "/usr/lib/pesagemdif/libvelko_db_postgres.so", "/usr/lib/pesagemdif/libvelko_suite.so",
                          "/usr/share/pesagemdif/sql/routines_postgres.sql"})
        QVERIFY2(station.contains(QLatin1String(f)), f);
    for (const char *f : {"/usr/bin/suitedb", "/usr/bin/plant-load", "/usr/lib/pesagemdif/libvelko_suite_admin.so",
                          "/usr/lib/pesagemdif/tools/scale-sim/scale-sim", "/usr/lib/pesagemdif/tools/scanner-sim/scanner-sim",
                          "/usr/lib/pesagemdif/tools/service-sim/service-sim",
                          "/usr/lib/pesagemdif/tools/service-sim/make-demo-cert.sh",
                          "/usr/lib/pesagemdif/tools/printer-sim/printer-sim"})
        QVERIFY2(tools.contains(QLatin1String(f)), f);
    // No file may be in both packages: dpkg refuses to unpack a file that another installed
    // package owns.
    QCOMPARE(QSet<QString>(station.cbegin(), station.cend()).intersect(QSet<QString>(tools.cbegin(), tools.cend())),
             QSet<QString>());
    // Neither the host nor the libraries it loads define the schema builder or the demo data.
    for (const char *f : {"usr/bin/pesagem-host", "usr/lib/pesagemdif/libPesagemDIF.so", "usr/lib/pesagemdif/libvelko_db.so",
                          "usr/lib/pesagemdif/libvelko_suite.so"}) {
        // Reads the dynamic symbol table, which remains after stripping, with C++ names demangled.
        // Symbols that are only imported are left out, so this finds definitions, not uses.
        const Run nm = run(QStringLiteral("nm"), {QStringLiteral("-DC"), QStringLiteral("--defined-only"), root(QLatin1String(f))});
        QVERIFY2(nm.code == 0, qPrintable(nm.err));
        for (const char *symbol : {"suite::demoScript", "suite::schemaScript", "suite::create"})
            QVERIFY2(!nm.out.contains(QLatin1String(symbol)), qPrintable(QStringLiteral("%1 defines %2").arg(f, symbol)));
    }
    // The counter-check: the same search must find the symbol where it belongs. Otherwise a
    // renamed function or another output format of nm would let the checks above pass without
    // testing anything.
    const Run admin = run(QStringLiteral("nm"), {QStringLiteral("-DC"), QStringLiteral("--defined-only"),
                                                 root(QStringLiteral("usr/lib/pesagemdif/libvelko_suite_admin.so"))});
    QVERIFY(admin.out.contains(QLatin1String("suite::demoScript")));
}

// Every dependency is a package of the system (installed here, as the build
// needed it); the tools go with the station of the same version.
void TestPackage::dependsOnDebianPackagesOnly()
{
    for (auto it = m_debs.cbegin(); it != m_debs.cend(); ++it) {
        const Run f = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), it.value(), QStringLiteral("Depends")});
        QCOMPARE(f.code, 0);
        const QStringList depends = f.out.trimmed().split(QStringLiteral(", "), Qt::SkipEmptyParts);
        QVERIFY2(!depends.isEmpty(), qPrintable(it.key()));
        for (const QString &d : depends) {
            // Cuts the version and then the architecture: "libfoo:any (>= 1.2)" becomes
            // "libfoo:any" and then "libfoo". Of alternatives such as "a | b" the first is looked
            // up.
            const QString name = d.section(u' ', 0, 0).section(u':', 0, 0);
            // The station's package is only extracted here, not installed, so dpkg-query is not
            // asked about it. Its version must be bound exactly: "(= " does not occur in "(>=
            // 1.0)".
            if (it.key() == QLatin1String("pesagemdif-tools") && name == QLatin1String("pesagemdif")) {
                QVERIFY2(d.contains(QStringLiteral("(= ")), qPrintable(d));
                continue;
            }
            // The status text decides, not the exit code: an unknown package prints no status, and
            // one removed with its configuration left behind prints a different one.
            const Run q = run(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), name});
            QVERIFY2(q.out.contains(QLatin1String("install ok installed")),
                     qPrintable(QStringLiteral("%1 depends on %2, not an installed Debian package").arg(it.key(), d)));
        }
        if (it.key() == QLatin1String("pesagemdif")) {
            // What the station loads by name at run time, and what it links.
            for (const char *needed : {"libqt6sql6-sqlite", "libqt6sql6-psql", "libqt6widgets6", "libpq5", "libcups2"})
                QVERIFY2(f.out.contains(QLatin1String(needed)), needed);
        }
    }
}

// No RUNPATH outside the installed tree and no library resolved from the build tree.
void TestPackage::nothingFromTheBuildTree()
{
    int elves = 0;
    QDirIterator it(m_root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!isElf(file))
            continue;
        ++elves;
        const Run d = run(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
        QCOMPARE(d.code, 0);
        // Matches the older RPATH as well as RUNPATH; the third group is the list between the
        // brackets. "[$ORIGIN/../lib:/opt/x]" gives two entries and fails on the second. An empty
        // entry fails too. A file without either tag passes here and is judged by ldd below.
        static const QRegularExpression runpath(QStringLiteral("R(UN)?PATH\\)\\s+Library r(un)?path: \\[([^\\]]*)\\]"));
        const QRegularExpressionMatch m = runpath.match(d.out);
        if (m.hasMatch())
            for (const QString &entry : m.captured(3).split(u':'))
                QVERIFY2(entry.startsWith(QLatin1String("$ORIGIN")), qPrintable(file + QStringLiteral(": ") + entry));
        const Run ldd = run(QStringLiteral("ldd"), {file});
        QVERIFY2(ldd.code == 0, qPrintable(file + ldd.err));
        // ldd names a missing library in its output and may still exit with 0, so the text is
        // searched too.
        QVERIFY2(!ldd.out.contains(QLatin1String("not found")), qPrintable(file + u'\n' + ldd.out));
        QVERIFY2(inTree(ldd.out).isEmpty(), qPrintable(file + u'\n' + ldd.out));
        // The project's own libraries must resolve inside the root; a copy installed on this
        // machine would otherwise satisfy the check above. Searching for the root's path accepts
        // unreduced forms such as "usr/bin/../lib".
        for (const QString &line : ldd.out.split(u'\n'))
            if (line.contains(QLatin1String("libvelko_")) || line.contains(QLatin1String("libPesagemDIF")))
                QVERIFY2(line.contains(m_root.path()), qPrintable(file + u'\n' + line));
    }
    // Keeps the loop from passing on an empty or partly read tree. A new installed program or
    // library must change this number.
    QCOMPARE(elves, 12);  // host, suitedb, plant-load, four simulators, module and four private libraries
}

void TestPackage::hostShowsStation_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("byHost");  // the host makes the missing demo suite with the installed suitedb
    QTest::newRow("sqlite") << int(db::Engine::SQLite) << false;
    QTest::newRow("sqlite, demo made by the host") << int(db::Engine::SQLite) << true;
    QTest::newRow("postgres") << int(db::Engine::PostgreSQL) << false;
}

// The installed host loads the installed module and shows the station in the
// language asked (its translations are in the module); what its process maps
// comes from the root or the system, never from the build tree, and never
// the suite builder.
void TestPackage::hostShowsStation()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, byHost);
    // Gives each row its own directory: "sqlite, demo made by the host" becomes
    // "sqlite_demo_made_by_the_host". In a shared one the host would find the suite of the row
    // before and have nothing to create.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_"));
    // The process id keeps test runs at the same time on one server apart.
    const QString pgName = QStringLiteral("velko_package_%1").arg(QCoreApplication::applicationPid());
    QString pgServer = qEnvironmentVariable("VELKO_TEST_PG");
    // Takes out the database name so that each use can append its own: "host=h dbname=a user=u"
    // keeps only host and user.
    pgServer.replace(QRegularExpression(QStringLiteral("\\bdbname=\\S+")), QString());
    // Connects to the "postgres" database because PostgreSQL does not drop the database a session
    // is connected to. FORCE ends sessions still open on the one to be dropped.
    const auto dropPg = [&] {
        suite::PgConnection admin(suite::connectionSettings({db::Engine::PostgreSQL, {}, pgServer + " dbname=postgres"}));
        QVERIFY2(admin.ok(), qPrintable(admin.error().text()));
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
    };
    QStringList where;
    if (dbEngine == db::Engine::SQLite) {
        where = {QStringLiteral("--sqlite"), m_work.filePath(tag)};
    } else {
        dropPg();
        where = {QStringLiteral("--postgres"), pgServer + QStringLiteral(" dbname=") + pgName};
    }
    if (!byHost) {
        const Run made = run(root(QStringLiteral("usr/bin/suitedb")), QStringList{QStringLiteral("create")} + where +
                                                                           QStringList{QStringLiteral("--demo")});
        QVERIFY2(made.code == 0, qPrintable(made.out + made.err));
    }

    // Not started through run(), because the process must still be alive when its maps are read.
    // Nothing here asks it to quit: --close-after has to leave time for that reading and then end
    // it.
    QProcess host;
    host.setProcessEnvironment(environment());
    host.setWorkingDirectory(m_work.path());
    host.start(root(QStringLiteral("usr/bin/pesagem-host")),
               QStringList{QStringLiteral("--close-after"), QStringLiteral("1500"), QStringLiteral("--language"),
                           QStringLiteral("3")} + where);
    QByteArray out;
    QStringList mapped;
    // Collects the output before searching it, as the marker may arrive split over two reads. The
    // loop also ends when the host exits or stays silent for the whole limit.
    while (!out.contains("screens shown: 1") && host.waitForReadyRead(120000))
        out += host.readAllStandardOutput();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(host.processId()));
    // Read only after the screen is shown, when the module and its libraries are loaded. Lines
    // without a slash, such as the heap and the stack, name no file; for the others the text from
    // the first slash is the path.
    if (out.contains("screens shown: 1") && maps.open(QIODevice::ReadOnly))
        for (const QByteArray &line : maps.readAll().split('\n'))
            if (line.contains('/'))
                mapped << QString::fromUtf8(line.mid(line.indexOf('/')));
    QVERIFY(host.waitForFinished(120000));
    out += host.readAllStandardOutput();
    const QString text = QString::fromUtf8(out) + QString::fromUtf8(host.readAllStandardError());
    QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0, qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("loaded ") + root(QStringLiteral("usr/lib/pesagemdif/libPesagemDIF.so"))),
             qPrintable(text));
    // Checked in both directions: the host must create the suite when it is missing and must not
    // when suitedb has already made it.
    QVERIFY2(text.contains(QStringLiteral("created demo database")) == byHost, qPrintable(text));
    // The English button text shows that the translation was in use.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("closing \"Pesagem DIF\" \\[&Exit, "))), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("unloaded")), qPrintable(text));
    QVERIFY2(inTree(text).isEmpty(), qPrintable(text));

    // Checked first so that a failed reading is reported as such and not as a missing library.
    QVERIFY2(!mapped.isEmpty(), "the host's mapped files were not read");
    for (const char *lib : {"usr/lib/pesagemdif/libPesagemDIF.so", "usr/lib/pesagemdif/libvelko_db.so",
                            "usr/lib/pesagemdif/libvelko_suite.so"})
        QVERIFY2(mapped.contains(root(QLatin1String(lib))), lib);
    for (const QString &file : std::as_const(mapped)) {
        QVERIFY2(inTree(file).isEmpty(), qPrintable(file));
        QVERIFY2(!file.contains(QLatin1String("velko_suite_admin")), qPrintable(file));
        // libcups waits for the first label sent to a queue, libpq for a
        // PostgreSQL session: neither is linked at start.
        QVERIFY2(!file.contains(QLatin1String("libcups.so")), qPrintable(file));
        if (dbEngine == db::Engine::SQLite)
            QVERIFY2(!file.contains(QLatin1String("libpq.so")) && !file.contains(QLatin1String("velko_db_postgres")),
                     qPrintable(file));
    }
    if (dbEngine == db::Engine::PostgreSQL)
        QVERIFY(mapped.contains(root(QStringLiteral("usr/lib/pesagemdif/libvelko_db_postgres.so"))));
    if (dbEngine == db::Engine::PostgreSQL)
        dropPg();
}

// No GUI application is needed in this process: the windows belong to the host, which runs with
// the offscreen platform.
QTEST_GUILESS_MAIN(TestPackage)
#include "test_package.moc"
