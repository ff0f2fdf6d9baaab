// The Linux launcher and the engine layer under it, driven with tiny code libraries of ours.
#include "tavrin_engine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Checks the launcher from outside and the engine from inside. The first two tests build a
// throwaway install folder with deploy, start the program there as a child process and steer the
// test library through environment variables. That library writes what it received to a record
// file, which record reads back as lines, so an absent file means its entry point never ran. The
// engine tests load the same library into this process and call the C interface directly: create,
// register handlers, run, destroy, in that order.
class LauncherTest : public QObject {
    Q_OBJECT

private:
    // A deployment: the program and the engine layer, and data/app.so when `library` is given.
    static void deploy(const QString& folder, const QString& library) {
        // QFile::copy does not create folders, so this one call makes both the install folder and
        // its data folder before anything is copied.
        QDir().mkpath(folder + "/data");
        QVERIFY(QFile::copy(LAUNCHER_PATH, folder + "/tavrinapp_ostra"));
        QVERIFY(QFile::copy(ENGINE_PATH, folder + "/" + QFileInfo(ENGINE_PATH).fileName()));
        if (!library.isEmpty()) QVERIFY(QFile::copy(library, folder + "/data/app.so"));
    }

    // Returns an empty list when the file cannot be opened. Blank lines are dropped, so an empty
    // argument would not show up in the result.
    static QStringList record(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void runsLibraryBesideProgram_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("none") << QStringList{} << 0;
        QTest::newRow("two with blank and accent") << QStringList{u"élève 1"_qs, u"--x=é"_qs} << 0;
        // The 42 travels through TAVRIN_TEST_APP_EXIT: the library returns it from its entry
        // point, and the launcher must pass it on as its own exit code.
        QTest::newRow("entry point result") << QStringList{"a"} << 42;
    }
    void runsLibraryBesideProgram() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QTemporaryDir root;
        const QString install = root.path() + "/install";
        deploy(install, TEST_APP_PATH);
        // A decoy data/app.so in the current directory must not be the one that runs.
        const QString cwd = root.path() + "/cwd";
        deploy(cwd, TEST_APP_PATH);

        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVRIN_TEST_APP_RECORD", root.path() + "/record.txt");
        env.insert("TAVRIN_TEST_APP_EXIT", QString::number(exitCode));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(cwd);
        // QFile::copy refuses to overwrite, so the working library is removed first. The
        // replacement has no entry point: if the launcher picked it, there would be no record and
        // the comparison below would fail.
        QFile::remove(cwd + "/data/app.so");
        QVERIFY(QFile::copy(TEST_NOENTRY_PATH, cwd + "/data/app.so"));
        p.start(install + "/tavrinapp_ostra", arguments);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);

        // The program path counts as an argument: for the row with two arguments the record is
        // argc=3, the path, the two arguments, then argv_end=null, which shows that the array ends
        // with a null pointer as C requires.
        const QStringList lines = record(root.path() + "/record.txt");
        QStringList expected{QString("argc=%1").arg(arguments.size() + 1), install + "/tavrinapp_ostra"};
        expected += arguments;
        expected << "argv_end=null";
        QCOMPARE(lines, expected);
    }

    void exitsWithOneWhenLibraryCannotLoad_data() {
        QTest::addColumn<QString>("library");
        QTest::newRow("missing") << QString();
        QTest::newRow("no entry point") << QString(TEST_NOENTRY_PATH);
        // "garbage" is a marker, not a path: the test body writes a text file as data/app.so for
        // it. The empty string of the first row makes deploy leave the library out.
        QTest::newRow("not a library") << QString("garbage");
    }
    void exitsWithOneWhenLibraryCannotLoad() {
        QFETCH(QString, library);
        QTemporaryDir root;
        const QString install = root.path() + "/install";
        if (library == "garbage") {
            deploy(install, QString());
            QFile f(install + "/data/app.so");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not an ELF file");
        } else {
            deploy(install, library);
        }
        // The current directory holds a working library: the launcher must not fall back on it.
        const QString cwd = root.path() + "/cwd";
        deploy(cwd, TEST_APP_PATH);
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVRIN_TEST_APP_RECORD", root.path() + "/record.txt");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(cwd);
        p.start(install + "/tavrinapp_ostra", {});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        // The library in the current directory creates this file whenever its entry point runs
        // with the variable set, so its absence rules out a fallback, which the exit code alone
        // would not tell as clearly.
        QVERIFY(!QFile::exists(root.path() + "/record.txt"));
    }

    // The engine layer in this process: ICU check, registrars by name, message channels.
    void engineChecksIcuDataFile_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("accepted");
        QByteArray header(32, '\0');
        header[0] = 32;
        header[2] = char(0xda);
        header[3] = char(0x27);
        QTest::newRow("ICU header") << header << true;
        QTest::newRow("wrong magic") << QByteArray(32, 'x') << false;
        // Keeps bytes 0 to 2 and cuts off header[3], so the check must cope with a file that ends
        // inside the bytes it needs.
        QTest::newRow("too short") << header.left(3) << false;
        QTest::newRow("missing") << QByteArray() << false;
    }
    void engineChecksIcuDataFile() {
        QFETCH(QByteArray, contents);
        QFETCH(bool, accepted);
        QTemporaryDir root;
        const QByteArray icu = (root.path() + "/icudtl.dat").toUtf8();
        // Empty contents stand for the missing file: nothing is written and the engine is given a
        // path that does not exist.
        if (!contents.isEmpty()) {
            QFile f(QString::fromUtf8(icu));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        TavrinEngineProject project{};
        project.code_library = TEST_APP_PATH;
        project.icu_data_file = icu.constData();
        TavrinEngine* engine = tavrin_engine_create(&project);
        QCOMPARE(engine != nullptr, accepted);
        tavrin_engine_destroy(engine);
    }

    void engineRegistrarsAndChannels() {
        QTemporaryDir root;
        const QByteArray recordPath = (root.path() + "/record.txt").toUtf8();
        qputenv("TAVRIN_TEST_APP_RECORD", recordPath);
        // The icu_data_file field stays null here, and creation is still expected to succeed
        // without it.
        TavrinEngineProject project{};
        project.code_library = TEST_APP_PATH;
        TavrinEngine* engine = tavrin_engine_create(&project);
        QVERIFY(engine);
        QCOMPARE(QString(tavrin_engine_code_library_path(engine)), QString(TEST_APP_PATH));

        TavrinRegistrar* a = tavrin_engine_get_registrar(engine, "tavrin.a");
        QCOMPARE(tavrin_engine_get_registrar(engine, "tavrin.a"), a);
        QVERIFY(tavrin_engine_get_registrar(engine, "tavrin.b") != a);
        QCOMPARE(QString(tavrin_registrar_name(a)), QString("tavrin.a"));

        // The handler captures nothing and reaches this object through the user data pointer, so
        // it must outlive the run below. QByteArray copies the bytes, which keeps the message
        // readable after the handler returns.
        struct Seen { QByteArray message; } seen;
        tavrin_registrar_set_message_handler(
            a, "tavrin/echo",
            [](const char*, const uint8_t* message, size_t size, TavrinResponder* responder, void* ud) {
                static_cast<Seen*>(ud)->message = QByteArray(reinterpret_cast<const char*>(message), int(size));
                const QByteArray answer = "pong";
                tavrin_responder_send(responder, reinterpret_cast<const uint8_t*>(answer.data()), 4);
                tavrin_responder_send(responder, reinterpret_cast<const uint8_t*>("twice"), 5);  // ignored
            },
            &seen);

        // The library reads this variable inside its entry point, in this same process, so it has
        // to be set before the run.
        qputenv("TAVRIN_TEST_APP_CHANNEL", "tavrin/echo");
        QCOMPARE(tavrin_engine_run_on_current_thread(engine), 0);
        QCOMPARE(tavrin_engine_run_on_current_thread(engine), -1);  // runs once
        QCOMPARE(seen.message, QByteArray("ping"));
        // The whole line must match, so this also proves that the first answer won: a second one
        // taken instead would have been recorded as "twice".
        QVERIFY(record(QString::fromUtf8(recordPath)).contains("reply=0:pong"));
        tavrin_engine_destroy(engine);

        // A channel without a handler fails; so does sending when no engine runs.
        engine = tavrin_engine_create(&project);
        QVERIFY(engine);
        qputenv("TAVRIN_TEST_APP_CHANNEL", "tavrin/nobody");
        QCOMPARE(tavrin_engine_run_on_current_thread(engine), 0);
        // The library reopens the record for writing from scratch on each run, so this line comes
        // from the second engine and not from the earlier exchange.
        QVERIFY(record(QString::fromUtf8(recordPath)).contains("reply=-1:"));
        tavrin_engine_destroy(engine);
        uint8_t* reply = nullptr;
        size_t size = 0;
        QCOMPARE(tavrin_app_send_message("tavrin/echo", nullptr, 0, &reply, &size), -1);
        qunsetenv("TAVRIN_TEST_APP_CHANNEL");
        qunsetenv("TAVRIN_TEST_APP_RECORD");
    }
};

QTEST_GUILESS_MAIN(LauncherTest)
#include "launcher_test.moc"
