// The environment file and the backend configuration read from it.
#include "config/env_file.h"
#include "config/supabase_config.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;

// Loads environment text from a temporary file or straight from a string, then reads it back
// through Env and through SupabaseConfig, which takes its values from the same store. That store
// is static, so it is emptied before each test, and reading it before a load throws.
class TestEnvFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without this, values loaded by one test would remain for the next, and the checks for an
    // unloaded state would depend on the order of the tests.
    void init() { Env::resetForTesting(); }

    void readingBeforeLoadingFails() {
        QVERIFY_THROWS_EXCEPTION(NotInitialised, SupabaseConfig::url());
        QVERIFY_THROWS_EXCEPTION(NotInitialised, SupabaseConfig::anonKey());
        QVERIFY_THROWS_EXCEPTION(NotInitialised, Env::get(QStringLiteral("SUPABASE_URL")));
    }

    void readsTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral(".env"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Mixes CRLF and LF endings, a comment, an empty line, blanks around "=", both kinds of
        // quotes and a line without "=", which must not spoil the pairs before it.
        f.write("# backend\r\n"
                "SUPABASE_URL=https://demo.example.co\r\n"
                "\r\n"
                "SUPABASE_ANON_KEY = \"eyJ.a=b.c\" \r\n"
                "FIREBASE_API_KEY_WINDOWS='k'\n"
                "not a pair\n");
        f.close();
        Env::load(path);
        QCOMPARE(SupabaseConfig::url(), QStringLiteral("https://demo.example.co"));
        // Blanks and one pair of quotes go; an "=" inside the value stays.
        QCOMPARE(SupabaseConfig::anonKey(), QStringLiteral("eyJ.a=b.c"));
        QCOMPARE(Env::get(QStringLiteral("FIREBASE_API_KEY_WINDOWS")), QStringLiteral("k"));
    }

    void missingKeyIsEmpty() {
        Env::loadFromText(QStringLiteral("SUPABASE_URL=http://127.0.0.1:54321\n"));
        // Once something is loaded, an absent key gives an empty string; only reading before a
        // load throws.
        QCOMPARE(SupabaseConfig::anonKey(), QString());
        QCOMPARE(SupabaseConfig::url(), QStringLiteral("http://127.0.0.1:54321"));
    }

    void missingFileFails() {
        QVERIFY_THROWS_EXCEPTION(EnvFileError, Env::load(QStringLiteral("/nonexistent/assets/.env")));
        // A failed load must not count as loaded, or later reads would return empty values instead
        // of throwing.
        QVERIFY(!Env::isLoaded());
    }

    void laterLoadReplaces() {
        Env::loadFromText(QStringLiteral("SUPABASE_URL=a\nSUPABASE_ANON_KEY=k"));
        Env::loadFromText(QStringLiteral("SUPABASE_URL=b"));
        QCOMPARE(SupabaseConfig::url(), QStringLiteral("b"));
        // The second text replaces the first as a whole: the key it lacks is gone, not kept from
        // the earlier load.
        QCOMPARE(SupabaseConfig::anonKey(), QString());
    }
};

QTEST_GUILESS_MAIN(TestEnvFile)
#include "tst_env_file.moc"
