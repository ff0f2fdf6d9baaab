/*
 * Saves values through CacheService, then compares the raw entries in the preferences store with
 * what the service loads back. A save leaves two entries, the value under its key and the time
 * under the key plus _date, so tests can read or plant either one directly. The store set in
 * initTestCase is shared and its entries stay from test to test, which is why tests use different
 * keys. The process time zone is shared too, with Kinshasa as the baseline that saveDate must
 * restore.
 */
#include "core/iso_time.h"
#include "platform/preferences_store.h"
#include "services/cache_service.h"
#include "services/task_wait.h"
#include "support/in_memory_preferences_store.h"
#include "support/sqlite_commits.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <QTest>
#include <ctime>

using namespace tavrin;

namespace {
// Changing TZ alone may leave the C library on the zone it read earlier; tzset makes it read the
// variable again.
void setZone(const QByteArray& tz) {
    qputenv("TZ", tz);
    ::tzset();
}
}  // namespace

// Over the real SQLite store in a temporary folder.
class TestCacheService : public QObject {
    Q_OBJECT
private:
    // Declared before m_store so that it is destroyed after it: the folder goes once this object
    // has let go of the database.
    QTemporaryDir m_dir;
    std::shared_ptr<SqlitePreferencesStore> m_store;
    // Built before any store is set and used across the swap in failedValueWriteLeavesTheOldCopy,
    // so it has to look the store up when called, not keep one.
    CacheService m_cache;

private Q_SLOTS:
    void initTestCase() {
        // Kinshasa is one hour ahead of UTC all year, so mixing up local time and UTC shows as a
        // one-hour error.
        setZone("Africa/Kinshasa");
        m_store = std::make_shared<SqlitePreferencesStore>(m_dir.path() + QStringLiteral("/p.sqlite"));
        setPreferencesForTesting(m_store);
    }
    void cleanupTestCase() {
        // The process-wide setting must not go on holding a database whose folder is about to be
        // removed.
        setPreferencesForTesting(nullptr);
        setZone("UTC");
    }

    // How each kind of value is stored and what comes back.
    void kindsTable_data() {
        QTest::addColumn<CacheValue>("value");
        // The raw entry expected; its variant alternative counts as well as its content.
        QTest::addColumn<PrefValue>("stored");
        QTest::addColumn<QString>("loaded");  // the loaded value's compact JSON
        const QStringList texts{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("plain word") << CacheValue(QStringLiteral("bonjour")) << PrefValue(QStringLiteral("bonjour"))
                                    << R"("bonjour")";
        // Text is stored without any mark of its type, so the text 42 cannot be told from a number
        // when loaded: the result dumps as 42, not as a quoted string.
        QTest::newRow("text of digits decodes as a number")
            << CacheValue(QStringLiteral("42")) << PrefValue(QStringLiteral("42")) << "42";
        QTest::newRow("text that is a JSON object")
            << CacheValue(QStringLiteral(R"({"a":1})")) << PrefValue(QStringLiteral(R"({"a":1})")) << R"({"a":1})";
        // The quotes are stored as given and then read as JSON syntax, so the loaded value is the
        // bare x, which the dump quotes again.
        QTest::newRow("quoted text") << CacheValue(QStringLiteral(R"("x")")) << PrefValue(QStringLiteral(R"("x")"))
                                     << R"("x")";
        QTest::newRow("integer") << CacheValue(qint64(7)) << PrefValue(qint64(7)) << "7";
        QTest::newRow("real") << CacheValue(2.5) << PrefValue(2.5) << "2.5";
        QTest::newRow("flag") << CacheValue(true) << PrefValue(true) << "true";
        // A typed list of texts keeps the store's own list type, while the JSON array of the same
        // texts further down is stored as JSON text. Both load as the same array.
        QTest::newRow("list typed as texts") << CacheValue(texts) << PrefValue(texts) << R"(["a","b"])";
        QTest::newRow("list of rows")
            << CacheValue(Json::parse(R"([{"id":"1","nom":"6A"},{"id":"2","nom":null}])"))
            << PrefValue(QStringLiteral(R"([{"id":"1","nom":"6A"},{"id":"2","nom":null}])"))
            << R"([{"id":"1","nom":"6A"},{"id":"2","nom":null}])";
        QTest::newRow("list of any values holding texts")
            << CacheValue(Json::parse(R"(["a","b"])")) << PrefValue(QStringLiteral(R"(["a","b"])")) << R"(["a","b"])";
        // A JSON type that sorted its keys would put a before z here.
        QTest::newRow("map keeps key order")
            << CacheValue(Json::parse(R"({"z":1,"a":[1.5,"é"]})")) << PrefValue(QStringLiteral(R"({"z":1,"a":[1.5,"é"]})"))
            << R"({"z":1,"a":[1.5,"é"]})";
        // JSON scalars are unwrapped before storing: the word goes in without JSON quotes, and
        // numbers take the integer or real type of the store.
        QTest::newRow("JSON text scalar") << CacheValue(Json("mot")) << PrefValue(QStringLiteral("mot")) << R"("mot")";
        QTest::newRow("JSON integer") << CacheValue(Json(12)) << PrefValue(qint64(12)) << "12";
        QTest::newRow("JSON real") << CacheValue(Json(0.5)) << PrefValue(0.5) << "0.5";
        // Null is stored as the text null, so a saved null loads as a JSON null, unlike a missing
        // key, which gives no value at all.
        QTest::newRow("JSON null") << CacheValue(Json(nullptr)) << PrefValue(QStringLiteral("null")) << "null";
    }
    void kindsTable() {
        QFETCH(CacheValue, value);
        QFETCH(PrefValue, stored);
        QFETCH(QString, loaded);
        const QString key = QStringLiteral("offline_") + QString::fromLatin1(QTest::currentDataTag());
        test::wait(m_cache.saveToCache(key, value));
        auto raw = m_store->get(key);
        QVERIFY(raw.has_value());
        // Variant equality below covers the type too, but QVERIFY would only report false; this
        // prints both indexes when the type is wrong.
        QCOMPARE(raw->index(), stored.index());
        QVERIFY(*raw == stored);
        auto back = test::wait(m_cache.loadFromCache(key));
        QVERIFY(back.has_value());
        QCOMPARE(dumpCompact(*back), loaded);
    }

    void loadingKeepsTypes() {
        // A list of rows comes back as a list of maps; an integer as an integer, a real as a real.
        test::wait(m_cache.saveToCache(QStringLiteral("rows"), Json::parse(R"([{"n":1}])")));
        auto rows = *test::wait(m_cache.loadFromCache(QStringLiteral("rows")));
        QVERIFY(rows.is_array() && rows.at(0).is_object());
        test::wait(m_cache.saveToCache(QStringLiteral("i"), qint64(3)));
        QVERIFY(test::wait(m_cache.loadFromCache(QStringLiteral("i")))->is_number_integer());
        // A whole number on purpose: if the real were written as 3, it would come back as an
        // integer.
        test::wait(m_cache.saveToCache(QStringLiteral("d"), 3.0));
        QVERIFY(test::wait(m_cache.loadFromCache(QStringLiteral("d")))->is_number_float());
        QCOMPARE(test::wait(m_cache.loadFromCache(QStringLiteral("never saved"))), std::nullopt);
    }

    // The save's time is written as local time with milliseconds, and read back.
    void saveDate_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        // One hour ahead of UTC moves the save into the next day and month, and 5 ms must be
        // padded to .005.
        QTest::newRow("Kinshasa") << QByteArray("Africa/Kinshasa") << test::utc(2024, 6, 30, 23, 59, 59, 5)
                                  << "2024-07-01T00:59:59.005";
        QTest::newRow("UTC") << QByteArray("UTC") << test::utc(2024, 6, 30, 23, 59, 59, 5) << "2024-06-30T23:59:59.005";
        QTest::newRow("Lubumbashi") << QByteArray("Africa/Lubumbashi") << test::utc(2024, 1, 2, 3, 4, 5)
                                    << "2024-01-02T05:04:05.000";
        // August needs the summer offset of two hours; the winter offset would give 11:00.
        QTest::newRow("Paris summer") << QByteArray("Europe/Paris") << test::utc(2024, 8, 1, 10) << "2024-08-01T12:00:00.000";
    }
    void saveDate() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        setZone(zone);
        {
            // The fake time covers the save alone, so the date read later has to come from the
            // stored entry.
            test::FakeClockScope clock(now);
            test::wait(m_cache.saveToCache(QStringLiteral("dated"), QStringLiteral("v")));
        }
        QCOMPARE(m_store->getString(QStringLiteral("dated_date")), std::optional<QString>(text));
        auto date = test::wait(m_cache.getCacheDate(QStringLiteral("dated")));
        QVERIFY(date.has_value());
        QCOMPARE(date->toUTC(), now);
        // The comparison in UTC would also pass for a date marked as UTC, so the local marking is
        // checked separately.
        QCOMPARE(date->timeSpec(), Qt::LocalTime);
        setZone("Africa/Kinshasa");
    }

    void storedDates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");  // the UTC instant under Kinshasa time
        QTest::newRow("milliseconds") << "2024-03-01T10:00:00.250" << test::utc(2024, 3, 1, 9, 0, 0, 250);
        // Digits past the milliseconds are cut, not rounded: .250999 gives 250, not 251.
        QTest::newRow("microseconds") << "2024-03-01T10:00:00.250999" << test::utc(2024, 3, 1, 9, 0, 0, 250);
        QTest::newRow("no fraction") << "2024-03-01T10:00:00" << test::utc(2024, 3, 1, 9);
    }
    void storedDates() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        m_store->set(QStringLiteral("k_date"), PrefValue(text));
        QCOMPARE(test::wait(m_cache.getCacheDate(QStringLiteral("k")))->toUTC(), expected);
    }

    void badOrMissingDates() {
        QCOMPARE(test::wait(m_cache.getCacheDate(QStringLiteral("never saved"))), std::nullopt);
        // A date that is present but unreadable is an error, while a missing one is just no value.
        m_store->set(QStringLiteral("bad_date"), PrefValue(QStringLiteral("hier soir")));
        QVERIFY_THROWS_EXCEPTION(FormatError, test::wait(m_cache.getCacheDate(QStringLiteral("bad"))));
        m_store->set(QStringLiteral("num_date"), PrefValue(qint64(17)));
        QVERIFY_THROWS_EXCEPTION(FormatError, test::wait(m_cache.getCacheDate(QStringLiteral("num"))));
    }

    // A save is one commit of the store (the copy and its time together); saveJson stores what saveToCache
    // stores, and a large copy with every kind of character comes back whole.
    void saveIsOneCommitAndSaveJsonMatches() {
        Json rows = Json::array();
        for (int i = 0; i < 2000; ++i)
            rows.push_back({{"id", i}, {"nom", "Élève « " + std::to_string(i) + " » — 5 € \U0001F600"}, {"motif", nullptr}});
        {
            // The counter must be attached before its figures mean anything. It runs on across
            // both saves, so 2 after saveJson means one more commit.
            test::CommitCounter commits(m_store->filePath());
            QVERIFY(commits.attached());
            test::wait(m_cache.saveToCache(QStringLiteral("big"), rows));
            QCOMPARE(commits.count(), 1);
            // There is no task to wait for: the commit has to be done when saveJson returns, as
            // the next line counts it at once.
            m_cache.saveJson(QStringLiteral("big_json"), rows);
            QCOMPARE(commits.count(), 2);
        }
        QCOMPARE(m_store->get(QStringLiteral("big_json")), m_store->get(QStringLiteral("big")));
        QVERIFY(m_store->getString(QStringLiteral("big_json_date")).has_value());
        QCOMPARE(test::wait(m_cache.loadFromCache(QStringLiteral("big_json"))), std::optional<Json>(rows));
        m_cache.saveJson(QStringLiteral("scalar"), Json(12));
        QCOMPARE(m_store->get(QStringLiteral("scalar")), std::optional<PrefValue>(PrefValue(qint64(12))));
    }

    void failedValueWriteLeavesTheOldCopy() {
        auto memory = std::make_shared<InMemoryPreferencesStore>();
        setPreferencesForTesting(memory);
        test::wait(m_cache.saveToCache(QStringLiteral("k"), QStringLiteral("ancien")));
        // The date matters as much as the value: a new date beside the old copy would make it look
        // fresher than it is.
        const auto oldDate = memory->getString(QStringLiteral("k_date"));
        memory->setFailWrites(true);
        QVERIFY_THROWS_EXCEPTION(StoreError, test::wait(m_cache.saveToCache(QStringLiteral("k"), QStringLiteral("nouveau"))));
        QCOMPARE(memory->getString(QStringLiteral("k")), std::optional<QString>(QStringLiteral("ancien")));
        QCOMPARE(memory->getString(QStringLiteral("k_date")), oldDate);
        // m_cache uses whichever store is set, so the failing one must not stay in place.
        setPreferencesForTesting(m_store);
    }
};

// The waited tasks need an event loop but no windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestCacheService)
#include "tst_cache_service.moc"
