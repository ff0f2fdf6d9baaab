/*
 * Checks how ISO 8601 text is read into an instant, turned into a calendar day at a fixed offset,
 * refused, and written back as local time. Each `_data` function supplies rows whose expected
 * values are fixed UTC instants, dates or texts, and the test of the same name runs once per row.
 * The device's zone is process-wide state that stays as the last setZone() left it, so tests whose
 * result depends on it set it before they parse or format. Text that carries its own zone is read
 * under several device zones and has to give the same instant in each.
 */
#include "core/iso_time.h"
#include "support/test_support.h"

#include <QTest>
#include <ctime>

using namespace tavrin;
using tavrin::test::utc;

namespace {
// Changing the environment is not enough: tzset() makes the C library read TZ again, without which
// local conversions could keep the earlier zone.
void setZone(const QByteArray& tz) {
    qputenv("TZ", tz);
    ::tzset();
}
}  // namespace

// The device zones the app meets; each case says what local noon on the day is in UTC.
class TestIsoTime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Puts the process in a known zone at the end, whichever zone the last row used.
    void cleanupTestCase() { setZone("UTC"); }

    void readsTimesWithZones_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("Z") << "2024-03-01T10:15:30Z" << utc(2024, 3, 1, 10, 15, 30);
        QTest::newRow("lower z, blank separator") << "2024-03-01 10:15:30z" << utc(2024, 3, 1, 10, 15, 30);
        QTest::newRow("+01:00 is one hour earlier") << "2024-03-01T10:15:30+01:00" << utc(2024, 3, 1, 9, 15, 30);
        QTest::newRow("+0100") << "2024-03-01T10:15:30+0100" << utc(2024, 3, 1, 9, 15, 30);
        QTest::newRow("+01") << "2024-03-01T10:15:30+01" << utc(2024, 3, 1, 9, 15, 30);
        // West of UTC the offset is added: 22:00 plus 5:30 is 27:30, so 03:30 on the next day.
        QTest::newRow("-05:30 crosses the day") << "2024-03-01T22:00:00-05:30" << utc(2024, 3, 2, 3, 30);
        // Digits beyond the millisecond are cut off, as QDateTime holds no more: .123456 becomes
        // 123 ms.
        QTest::newRow("+00:00 with micros") << "2024-03-01T10:15:30.123456+00:00" << utc(2024, 3, 1, 10, 15, 30, 123);
        // The digits are a fraction of a second, not a count of milliseconds: .5 is 500 ms, and
        // ,25 in the next row is 250 ms.
        QTest::newRow("one fraction digit") << "2024-03-01T10:15:30.5Z" << utc(2024, 3, 1, 10, 15, 30, 500);
        QTest::newRow("comma fraction") << "2024-03-01T10:15:30,25Z" << utc(2024, 3, 1, 10, 15, 30, 250);
        QTest::newRow("basic form") << "20240301T101530Z" << utc(2024, 3, 1, 10, 15, 30);
        QTest::newRow("minutes only") << "2024-03-01T10:15Z" << utc(2024, 3, 1, 10, 15);
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << utc(2024, 2, 29);
    }
    void readsTimesWithZones() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        // The same text is read under four device zones, so a parser that let the device's offset
        // slip into zoned text would fail in at least one of them.
        for (const char* zone : {"UTC", "Africa/Kinshasa", "Europe/Paris", "Africa/Lubumbashi"}) {
            setZone(zone);
            auto t = parseIso8601(text);
            // The zone is the failure message, because the row's name does not tell which turn of
            // the loop failed.
            QVERIFY2(t.has_value(), zone);
            QCOMPARE(t->toUTC(), expected);
        }
    }

    // Without a zone designator the text is the device's local time.
    void readsLocalTimes_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("UTC") << QByteArray("UTC") << "2024-01-15T12:00:00" << utc(2024, 1, 15, 12);
        QTest::newRow("Kinshasa") << QByteArray("Africa/Kinshasa") << "2024-01-15T12:00:00" << utc(2024, 1, 15, 11);
        // Lubumbashi is two hours ahead of UTC, so noon is 10:00, and the 250 ms are kept.
        QTest::newRow("Lubumbashi") << QByteArray("Africa/Lubumbashi") << "2024-01-15T12:00:00.250"
                                    << utc(2024, 1, 15, 10, 0, 0, 250);
        QTest::newRow("Paris winter") << QByteArray("Europe/Paris") << "2024-01-15T12:00:00" << utc(2024, 1, 15, 11);
        // The offset is the one in force on the text's own date: Paris is one hour ahead in
        // January, giving 11:00, and two in July, giving 10:00.
        QTest::newRow("Paris summer") << QByteArray("Europe/Paris") << "2024-07-15T12:00:00" << utc(2024, 7, 15, 10);
        // A date alone means local midnight: 00:00 on 15 July, one hour ahead of UTC, is 23:00 on
        // 14 July.
        QTest::newRow("date only, Kinshasa") << QByteArray("Africa/Kinshasa") << "2024-07-15" << utc(2024, 7, 14, 23);
    }
    void readsLocalTimes() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        // Must come before the parse, which is where the local zone is applied.
        setZone(zone);
        auto t = parseIso8601(text);
        QVERIFY(t.has_value());
        QCOMPARE(t->toUTC(), expected);
    }

    // The day at a fixed offset (Kinshasa's, and others) from the text's own fields: the day of the instant
    // read, moved to that offset, in every device zone; across midnight, a month, a year and a leap day.
    void readsTheDayAtAnOffset_data() {
        // Offsets are seconds east of UTC. With 3600, 22:59:59Z becomes 23:59:59 on the same day,
        // and one second more starts the next.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("a second before midnight") << "2025-03-04T22:59:59Z" << 3600 << QDate(2025, 3, 4);
        QTest::newRow("midnight in Kinshasa") << "2025-03-04T23:00:00Z" << 3600 << QDate(2025, 3, 5);
        QTest::newRow("micros, +00:00") << "2025-03-04T23:30:00.123456+00:00" << 3600 << QDate(2025, 3, 5);
        // 00:59 at +02:00 is 22:59 UTC the day before, hence 23:59 at +01:00, still on 4 March.
        QTest::newRow("east of Kinshasa, a day back") << "2025-03-05T00:59:00+02:00" << 3600 << QDate(2025, 3, 4);
        QTest::newRow("east, the same day") << "2025-03-05T01:00:00+02:00" << 3600 << QDate(2025, 3, 5);
        // 18:00 at -05:30 is 23:30 UTC, which is 00:30 on 5 March at +01:00.
        QTest::newRow("west, a day on") << "2025-03-04T18:00:00-05:30" << 3600 << QDate(2025, 3, 5);
        QTest::newRow("new year") << "2024-12-31T23:15:00Z" << 3600 << QDate(2025, 1, 1);
        QTest::newRow("leap day") << "2024-02-28T23:00:00Z" << 3600 << QDate(2024, 2, 29);
        QTest::newRow("back over a month") << "2025-03-01T00:10:00+01:00" << -3600 << QDate(2025, 2, 28);
        // 00:10 at +14:00 is 10:10 UTC on 28 February; ten hours back gives 00:10, still that day.
        QTest::newRow("far east, two zones apart") << "2025-03-01T00:10:00+14:00" << -36000 << QDate(2025, 2, 28);
        QTest::newRow("basic form") << "20250304T2330Z" << 3600 << QDate(2025, 3, 5);
        // No zone: the device's local time (its day at the offset follows the device's zone).
        QTest::newRow("local time") << "2025-03-05T23:30:00" << 3600 << QDate();
        // An invalid date marks a row whose day depends on the device's zone. Such a row checks
        // only that the two ways of finding the day agree.
        QTest::newRow("local date only") << "2025-03-04" << 3600 << QDate();
    }
    void readsTheDayAtAnOffset() {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(QDate, expected);
        // Kept in a variable for the whole loop, because the string_view below only points into
        // its bytes.
        const QByteArray utf8 = text.toUtf8();
        for (const char* zone : {"UTC", "Africa/Kinshasa", "America/New_York", "Asia/Tokyo"}) {
            setZone(zone);
            // The longer way round, a full parse moved to the offset, gives the day that
            // dayAtUtcOffset() has to match in every zone of the loop.
            const QDate read = parseIso8601(text)->toOffsetFromUtc(offset).date();
            if (expected.isValid()) QCOMPARE(read, expected);
            QCOMPARE(dayAtUtcOffset(std::string_view(utf8.constData(), std::size_t(utf8.size())), offset),
                     std::optional<QDate>(read));
        }
    }

    void refusesNonTimes_data() {
        QTest::addColumn<QString>("text");
        // Among these are a leap day in a common year, hour 24, an offset sign without digits,
        // text after a complete time, and digits that are not ASCII.
        for (const char* bad : {"", "yesterday", "2024-13-01T00:00:00Z", "2023-02-29", "2024-03-01T24:00:00Z",
                                "2024-03-01T10:61:00Z", "2024-03-01T10:00:00+", "2024-03-01T10:00:00 Z",
                                "2024-03-01T10:00:00.Z", "24-03-01", "2024-03-01T", "2024-03-01T10:00:00Zjunk",
                                "2024-3-1", "2024-03-01T10:00:00+25:00", "2024-03-01T10:00:00Zé", "٢٠٢٤-03-01"})
            QTest::newRow(*bad ? bad : "empty") << QString::fromUtf8(bad);
    }
    void refusesNonTimes() {
        QFETCH(QString, text);
        QVERIFY(!parseIso8601(text).has_value());
        // Both readers must refuse the same texts, or a caller could get a day from text that has
        // no instant.
        QCOMPARE(dayAtUtcOffset(text.toStdString(), 3600), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(FormatError, parseIso8601OrThrow(text));
    }

    // The "_date" form: local time, milliseconds always, microseconds only when not zero.
    void writesTheDateForm_data() {
        // Microseconds travel beside the QDateTime, which stops at milliseconds: 42 ms and 7 µs
        // are written as .042007, each part padded to three digits.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UTC") << QByteArray("UTC") << utc(2024, 3, 1, 9, 5, 7, 42) << 0 << "2024-03-01T09:05:07.042";
        // One hour ahead, 23:05:07 UTC is already 00:05:07 on the next day, so the date has to
        // move with the hour.
        QTest::newRow("Kinshasa") << QByteArray("Africa/Kinshasa") << utc(2024, 3, 1, 23, 5, 7) << 0
                                  << "2024-03-02T00:05:07.000";
        QTest::newRow("Lubumbashi, micros") << QByteArray("Africa/Lubumbashi") << utc(2024, 3, 1, 9, 5, 7, 42) << 7
                                            << "2024-03-01T11:05:07.042007";
        QTest::newRow("Paris summer") << QByteArray("Europe/Paris") << utc(2024, 7, 1, 9, 0, 0, 999) << 500
                                      << "2024-07-01T11:00:00.999500";
        QTest::newRow("small year padded") << QByteArray("UTC") << utc(987, 1, 2, 3, 4, 5, 6) << 0
                                           << "0987-01-02T03:04:05.006";
    }
    void writesTheDateForm() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, time);
        QFETCH(int, micros);
        QFETCH(QString, expected);
        setZone(zone);
        // Text and read-back share the zone set above. Parsing drops the microseconds again, so
        // the rows that have some still return to `time`.
        const QString text = formatLocalIsoMicros(time, micros);
        QCOMPARE(text, expected);
        // Read back as local time, it is the same instant (to the millisecond).
        QCOMPARE(parseIso8601(text)->toUTC(), time);
    }
};

QTEST_GUILESS_MAIN(TestIsoTime)
#include "tst_iso_time.moc"
