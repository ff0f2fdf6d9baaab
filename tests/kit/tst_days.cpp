// The day writer and the bare-day reader under several device time zones: a calendar day written or read
// is the same day in every zone; the device's today follows the zone, near midnight and across a
// daylight-saving change.
#include "core/clock.h"
#include "core/days.h"
#include "core/time_zones.h"
#include "support/test_support.h"

#include <QTest>
#include <optional>

using namespace tavrin;

Q_DECLARE_METATYPE(std::optional<QDate>)

class TestDays : public QObject {
    Q_OBJECT

    QByteArray m_savedZone;

    // Every row of `add` once per device time zone.
    template <typename Add>
    static void perZone(const char* name, Add add) {
        for (const QByteArray& zone : test::deviceTimeZones()) {
            const QByteArray label = '"' + QByteArray(name) + "\", TZ=" + zone;
            add(QTest::newRow(label.constData()), zone);
        }
    }
    static void useZone(const QByteArray& zone) {
        test::setDeviceTimeZone(zone);
        // The switch took effect: Kinshasa is UTC+1, Lubumbashi UTC+2, Paris +1 in winter, New York -5.
        static const QHash<QByteArray, int> winterOffsets{{"Africa/Kinshasa", 3600}, {"UTC", 0}, {"Africa/Lubumbashi", 7200},
                                                           {"Europe/Paris", 3600}, {"America/New_York", -5 * 3600}};
        QCOMPARE(test::deviceOffsetAt(test::utc(2025, 1, 15, 12)), winterOffsets.value(zone));
    }

private Q_SLOTS:
    void initTestCase() { m_savedZone = qgetenv("TZ"); }
    void cleanupTestCase() {
        if (m_savedZone.isNull()) qunsetenv("TZ"); else qputenv("TZ", m_savedZone);
        tzset();
    }

    // Written and read back, whatever the zone.
    void writtenAndRead_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("padded");
        const struct { const char* name; QDate day; const char* written; const char* padded; } cases[] = {
            {"ordinary day", QDate(2025, 3, 7), "2025-03-07", "2025-03-07"},
            {"Paris moves to summer time", QDate(2025, 3, 30), "2025-03-30", "2025-03-30"},
            {"New York leaves summer time", QDate(2025, 11, 2), "2025-11-02", "2025-11-02"},
            {"new year", QDate(2024, 12, 31), "2024-12-31", "2024-12-31"},
            {"leap day", QDate(2024, 2, 29), "2024-02-29", "2024-02-29"},
            {"year 999", QDate(999, 1, 2), "999-01-02", "0999-01-02"},
            {"year 1000", QDate(1000, 10, 20), "1000-10-20", "1000-10-20"},
        };
        for (const auto& c : cases)
            perZone(c.name, [&c](QTestData& row, const QByteArray& zone) {
                row << zone << c.day << QString::fromLatin1(c.written) << QString::fromLatin1(c.padded);
            });
    }
    void writtenAndRead() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(QString, written);
        QFETCH(QString, padded);
        useZone(zone);
        QCOMPARE(days::dayText(day), written);
        QCOMPARE(days::isoDayText(day), padded);
        QCOMPARE(days::readBareDay(written), std::optional<QDate>(day));
        QCOMPARE(days::readBareDay(padded), std::optional<QDate>(day));
    }

    // Texts that are not only a day give nothing, in every zone.
    void notADay_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        const char* texts[] = {"2025-02-30", "2025-13-01", "2025-00-10", "2025-3-07", "2025-03-7", " 2025-03-07",
                               "2025-03-07 ", "2025-03-07T00:00:00Z", "2025-03-07T00:00:00+01:00", "2025/03/07",
                               "+2025-03-07", "-2025-03-07", "2025-O3-07", "", "--", "20250307"};
        for (const char* text : texts)
            perZone(text, [text](QTestData& row, const QByteArray& zone) { row << zone << QString::fromLatin1(text); });
        QTest::addRow("invalid date written") << QByteArray("UTC") << QString();
    }
    void notADay() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        useZone(zone);
        QCOMPARE(days::readBareDay(text), std::nullopt);
        if (text.isEmpty()) {
            QCOMPARE(days::dayText(QDate()), QString());
            QCOMPARE(days::isoDayText(QDate()), QString());
        }
    }

    // The device's today is the local date of the app clock: half an hour before or after midnight it
    // differs from zone to zone, and follows summer time.
    void localTodayNearMidnight_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QDate>("today");
        const QDateTime lateUtc = test::utc(2025, 3, 7, 22, 30);
        QTest::addRow("22:30Z, Kinshasa 23:30") << QByteArray("Africa/Kinshasa") << lateUtc << QDate(2025, 3, 7);
        QTest::addRow("22:30Z, UTC") << QByteArray("UTC") << lateUtc << QDate(2025, 3, 7);
        QTest::addRow("22:30Z, Lubumbashi 00:30") << QByteArray("Africa/Lubumbashi") << lateUtc << QDate(2025, 3, 8);
        QTest::addRow("22:30Z, Paris 23:30") << QByteArray("Europe/Paris") << lateUtc << QDate(2025, 3, 7);
        QTest::addRow("22:30Z, New York 17:30") << QByteArray("America/New_York") << lateUtc << QDate(2025, 3, 7);
        // The night Paris moved to summer time (UTC+2): 22:30Z is already the next day there, not in Kinshasa.
        const QDateTime afterParisChange = test::utc(2025, 3, 30, 22, 30);
        QTest::addRow("Paris summer time, 00:30") << QByteArray("Europe/Paris") << afterParisChange << QDate(2025, 3, 31);
        QTest::addRow("same instant, Kinshasa") << QByteArray("Africa/Kinshasa") << afterParisChange << QDate(2025, 3, 30);
        // New York is still on summer time (UTC-4) until 06:00Z on 2 November.
        const QDateTime beforeNyChange = test::utc(2025, 11, 2, 4, 30);
        QTest::addRow("New York summer time, 00:30") << QByteArray("America/New_York") << beforeNyChange << QDate(2025, 11, 2);
        QTest::addRow("New York winter time, 23:30")
            << QByteArray("America/New_York") << test::utc(2025, 11, 3, 4, 30) << QDate(2025, 11, 2);
        QTest::addRow("00:30 Kinshasa") << QByteArray("Africa/Kinshasa") << test::utc(2025, 3, 6, 23, 30) << QDate(2025, 3, 7);
    }
    void localTodayNearMidnight() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, instant);
        QFETCH(QDate, today);
        useZone(zone);
        test::FakeClockScope clock(instant);
        QCOMPARE(days::localToday(), today);
        // Written and read back, the day does not move.
        QCOMPARE(days::readBareDay(days::dayText(days::localToday())), std::optional<QDate>(today));
    }
};

QTEST_GUILESS_MAIN(TestDays)
#include "tst_days.moc"
