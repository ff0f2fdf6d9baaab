/*
 * Checks that dates and hours are shown in Kinshasa time, one hour ahead of UTC, whatever zone the
 * device is in and however the instant is expressed. The data functions cross the device zones
 * with fixed instants, and the tests switch the device zone before they convert or format. The
 * zone is state shared by the whole run, so a test that depends on it sets it first. Invalid times
 * are checked apart.
 */
#include "core/utils/date_formatter.h"
#include "core/time_zones.h"
#include "support/test_support.h"

#include <QtTest>

using namespace tavrin;
using tavrin::test::utc;

class TestDateFormatter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the slots in the order declared here, so the check of the zone switch comes
    // before the tests that rely on it.
    void deviceZoneSwitchWorks();
    void formats_data();
    void formats();
    void toKinshasaKeepsTheInstant_data();
    void toKinshasaKeepsTheInstant();
    void invalidTimeGivesEmptyText();
};

// Guards the fixture: the zone switch must change the device's offset, or the other tests prove nothing.
void TestDateFormatter::deviceZoneSwitchWorks() {
    // A January instant keeps summer time out of the figures: Paris is then one hour ahead of UTC
    // (3600 s) and New York five hours behind.
    const QDateTime winter = utc(2024, 1, 15, 12);
    test::setDeviceTimeZone("Europe/Paris");
    QCOMPARE(test::deviceOffsetAt(winter), 3600);
    test::setDeviceTimeZone("America/New_York");
    QCOMPARE(test::deviceOffsetAt(winter), -5 * 3600);
    test::setDeviceTimeZone("UTC");
    QCOMPARE(test::deviceOffsetAt(winter), 0);
}

// Every case under every device zone, with the instant given in UTC and at +05:30, each also as device-local time.
void TestDateFormatter::formats_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("input");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("heure");

    struct Case {
        const char* name;
        QDateTime time;
        const char* date;
        const char* heure;
    };
    // The expected texts are the UTC time plus one hour: 23:30 on 31 December 2024 becomes 00h30
    // on 01/01/2025, while 22:59 stays in the old year as 23h59. In June and July the shift is
    // still one hour, unlike in Paris. Day, month, hour and minute are padded to two digits, but
    // the year is written without padding, so year 5 gives "5".
    const QList<Case> cases{
        {"new year in Kinshasa first", utc(2024, 12, 31, 23, 30), "01/01/2025", "00h30"},
        {"last minute of the year", utc(2024, 12, 31, 22, 59), "31/12/2024", "23h59"},
        {"morning hour padded", utc(2024, 3, 4, 8, 5), "04/03/2024", "09h05"},
        {"afternoon", utc(2024, 7, 14, 13, 5), "14/07/2024", "14h05"},
        {"summer day in Paris", utc(2024, 6, 30, 22, 45), "30/06/2024", "23h45"},
        {"three-digit year", utc(999, 3, 4, 10, 0), "04/03/999", "11h00"},
        {"one-digit year", utc(5, 11, 2, 23, 15), "03/11/5", "00h15"},
    };
    // The zone is part of the row name, which keeps the names distinct: every zone gets each case
    // twice.
    for (const QByteArray& zone : test::deviceTimeZones()) {
        for (const Case& c : cases) {
            const QByteArray base = zone + ": " + c.name;
            QTest::newRow(base + " (utc)") << zone << c.time << QString::fromUtf8(c.date) << QString::fromUtf8(c.heure);
            // 5 * 3600 + 1800 is 19800 s, or +05:30. toOffsetFromUtc changes how the time is
            // expressed but not the instant, so the expected texts are the same.
            QTest::newRow(base + " (+05:30)")
                << zone << c.time.toOffsetFromUtc(5 * 3600 + 1800) << QString::fromUtf8(c.date)
                << QString::fromUtf8(c.heure);
        }
    }
}

void TestDateFormatter::formats() {
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, input);
    QFETCH(QString, date);
    QFETCH(QString, heure);
    // This has to come before toLocalTime() below, which converts with the zone in force at that
    // moment.
    test::setDeviceTimeZone(zone);
    QCOMPARE(DateFormatter::formatDate(input), date);
    QCOMPARE(DateFormatter::formatHeure(input), heure);
    // The same instant as a device-local time, built after the zone switch.
    const QDateTime local = input.toLocalTime();
    QCOMPARE(DateFormatter::formatDate(local), date);
    QCOMPARE(DateFormatter::formatHeure(local), heure);
}

void TestDateFormatter::toKinshasaKeepsTheInstant_data() {
    QTest::addColumn<QByteArray>("zone");
    for (const QByteArray& zone : test::deviceTimeZones()) QTest::newRow(zone.constData()) << zone;
}

void TestDateFormatter::toKinshasaKeepsTheInstant() {
    QFETCH(QByteArray, zone);
    test::setDeviceTimeZone(zone);
    // 23:30 UTC on Saturday 28 December is 00:30 on Sunday 29 December in Kinshasa, so the date,
    // the weekday (7 is Sunday in Qt) and the hour all change while the epoch value must not.
    const QDateTime instant = utc(2024, 12, 28, 23, 30).toLocalTime();  // a Saturday in UTC
    const QDateTime k = DateFormatter::toKinshasa(instant);
    QCOMPARE(k.toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
    QCOMPARE(k.offsetFromUtc(), 3600);
    QCOMPARE(k.date(), QDate(2024, 12, 29));
    QCOMPARE(k.date().dayOfWeek(), 7);
    QCOMPARE(k.time(), QTime(0, 30));
}

// A default-made QDateTime is invalid. The conversion keeps it invalid, and the formatters give an
// empty text for it rather than some made-up date.
void TestDateFormatter::invalidTimeGivesEmptyText() {
    QVERIFY(!DateFormatter::toKinshasa(QDateTime()).isValid());
    QCOMPARE(DateFormatter::formatDate(QDateTime()), QString());
    QCOMPARE(DateFormatter::formatHeure(QDateTime()), QString());
}

QTEST_GUILESS_MAIN(TestDateFormatter)
#include "tst_date_formatter.moc"
