/*
 * Checks how JSON rows become NotificationModel and ReportCard objects: which values are read,
 * which keys may be null or missing, and which error a bad row raises. Two builders supply a valid
 * row and edited() changes a copy of it, so each case states only how it departs from a good row.
 * Wrong types and missing required keys must raise std::invalid_argument, while a text that is not
 * a time must raise FormatError. The device's zone is shared by the whole process: it is Kinshasa
 * throughout, except where a test switches it and sets it back.
 */
#include "core/iso_time.h"
#include "models/notification_model.h"
#include "models/report_card.h"
#include "support/test_support.h"

#include <QTest>
#include <ctime>

using namespace tavrin;
using tavrin::test::utc;

namespace {
// The call to tzset() makes the C library take up the new TZ value, so times without a zone are
// read in it from here on.
void setZone(const QByteArray& tz) {
    qputenv("TZ", tz);
    ::tzset();
}

// The key "extra" is there to show that a key the model does not know is no reason to refuse a
// row.
Json notificationRow() {
    return Json::parse(R"({"id":"n1","title":"Réunion","body":"Demain à 8h","created_at":"2024-05-02T08:30:00+01:00", "notification_type":"info","received":false,"extra":12})");
}

// The values are chosen to tell cases apart. The two ids differ, so a test sees which one was
// taken; "png" and the true flags differ from the defaults "pdf" and false; and the numeric
// class_id passes only because class_name is present.
Json reportCardRow() {
    return Json::parse(R"({"report_card_id":"rc1","id":"x","term":"1er trimestre","file_url":"https://h/f.pdf", "file_format":"png","released":true,"parent_presence_validated":true, "uploaded_at":"2024-05-02T08:30:00Z","student_id":"s1","student_name":"Ada", "class_name":"6A","class_id":7,"file_name":"bulletin.png"})");
}

// Applies "key=JSON" edits; "key=" with nothing after it removes the key.
Json edited(Json row, const QStringList& edits) {
    // `row` is a copy, so edits never reach the caller's row, and they are applied in list order.
    for (const QString& e : edits) {
        // Splits at the first equals sign, so the value may contain others.
        const auto i = e.indexOf(u'=');
        const std::string key = e.left(i).toStdString();
        const QString value = e.mid(i + 1);
        // Removing a key and setting it to null are separate cases: "id=" erases it, "id=null"
        // keeps it with a JSON null. A value is parsed as JSON, so a text needs its own quotes:
        // received=true is a boolean, received="true" a text.
        if (value.isEmpty()) row.erase(key);
        else row[key] = Json::parse(value.toStdString());
    }
    return row;
}
}  // namespace

class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Kinshasa is one hour ahead of UTC all year, so a time wrongly taken as UTC comes out an hour
    // off and is noticed.
    void initTestCase() { setZone("Africa/Kinshasa"); }
    void cleanupTestCase() { setZone("UTC"); }

    void notificationReadsItsRow() {
        const NotificationModel n = NotificationModel::fromJson(notificationRow());
        QCOMPARE(n.title, QStringLiteral("Réunion"));
        QCOMPARE(n.body, QStringLiteral("Demain à 8h"));
        QCOMPARE(n.createdAt, utc(2024, 5, 2, 7, 30));  // +01:00 is one hour earlier in UTC
        // Checked separately because QDateTime's equality compares instants, so a local time for
        // the same moment would pass the line above.
        QCOMPARE(n.createdAt.timeSpec(), Qt::UTC);
    }

    // created_at without a zone is the device's local time, whatever that zone is.
    void notificationLocalCreatedAt_data() {
        // The same text, 08:30 on 10 January, is read in each zone: Lubumbashi, two hours ahead,
        // gives 06:30 UTC, and Paris, on winter time, gives 07:30.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("UTC") << QByteArray("UTC") << utc(2024, 1, 10, 8, 30);
        QTest::newRow("Kinshasa") << QByteArray("Africa/Kinshasa") << utc(2024, 1, 10, 7, 30);
        QTest::newRow("Lubumbashi") << QByteArray("Africa/Lubumbashi") << utc(2024, 1, 10, 6, 30);
        QTest::newRow("Paris") << QByteArray("Europe/Paris") << utc(2024, 1, 10, 7, 30);
    }
    void notificationLocalCreatedAt() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, expected);
        setZone(zone);
        Json row = notificationRow();
        row["created_at"] = "2024-01-10T08:30:00.000";
        const NotificationModel n = NotificationModel::fromJson(row);
        // Set back before the comparisons, because a failing QCOMPARE leaves the function at once
        // and later tests would then run in this row's zone.
        setZone("Africa/Kinshasa");
        QCOMPARE(n.createdAt, expected);
        QCOMPARE(n.createdAt.timeSpec(), Qt::UTC);
    }

    void notificationOptionalKeysMayBeNull_data() {
        QTest::addColumn<QStringList>("edits");
        // Null and missing are tried apart for each key, since a reader can easily accept one and
        // throw on the other.
        QTest::newRow("type null") << QStringList{"notification_type=null"};
        QTest::newRow("type missing") << QStringList{"notification_type="};
        QTest::newRow("received null") << QStringList{"received=null"};
        QTest::newRow("received missing") << QStringList{"received="};
        QTest::newRow("received true") << QStringList{"received=true"};
    }
    void notificationOptionalKeysMayBeNull() {
        QFETCH(QStringList, edits);
        // An exception here would fail the test; comparing the title shows as well that the rest
        // of the row was still read.
        QCOMPARE(NotificationModel::fromJson(edited(notificationRow(), edits)).title, QStringLiteral("Réunion"));
    }

    void notificationRefusesBadRows_data() {
        QTest::addColumn<QStringList>("edits");
        // False stands for std::invalid_argument, raised when a key is missing or holds the wrong
        // JSON type.
        QTest::addColumn<bool>("formatError");  // else a type error
        QTest::newRow("id missing") << QStringList{"id="} << false;
        QTest::newRow("id a number") << QStringList{"id=5"} << false;
        QTest::newRow("title null") << QStringList{"title=null"} << false;
        QTest::newRow("body missing") << QStringList{"body="} << false;
        // A number is refused for its type, not read as seconds since 1970.
        QTest::newRow("created_at a number") << QStringList{"created_at=1714636200"} << false;
        QTest::newRow("created_at missing") << QStringList{"created_at="} << false;
        QTest::newRow("type a number") << QStringList{"notification_type=3"} << false;
        // Optional does not mean unchecked: null or missing is accepted for this key, but a text
        // or a number is not turned into a boolean.
        QTest::newRow("received a text") << QStringList{"received=\"true\""} << false;
        QTest::newRow("received a number") << QStringList{"received=1"} << false;
        QTest::newRow("created_at not a time") << QStringList{"created_at=\"hier\""} << true;
        // Well formed, but February has no 30th day: it must be refused, not rolled over into
        // March.
        QTest::newRow("created_at impossible day") << QStringList{"created_at=\"2024-02-30T10:00:00Z\""} << true;
    }
    void notificationRefusesBadRows() {
        QFETCH(QStringList, edits);
        QFETCH(bool, formatError);
        const Json row = edited(notificationRow(), edits);
        // The macro needs the exception type when it is compiled, so a row can only choose between
        // two calls.
        if (formatError) QVERIFY_THROWS_EXCEPTION(FormatError, NotificationModel::fromJson(row));
        else QVERIFY_THROWS_EXCEPTION(std::invalid_argument, NotificationModel::fromJson(row));
    }

    void notificationRefusesNonMaps() {
        // A list, a text and null are all valid JSON without keys; they must raise the same error
        // as a badly typed key.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, NotificationModel::fromJson(Json::array()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, NotificationModel::fromJson(Json("text")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ReportCard::fromJson(Json(nullptr)));
    }

    void reportCardReadsItsRow() {
        const ReportCard c = ReportCard::fromJson(reportCardRow());
        // The row also has "id" set to "x", so this shows that report_card_id comes first.
        QCOMPARE(c.id, QStringLiteral("rc1"));
        QCOMPARE(c.term, QStringLiteral("1er trimestre"));
        QCOMPARE(c.fileUrl, QStringLiteral("https://h/f.pdf"));
        QCOMPARE(c.fileFormat, QStringLiteral("png"));
        QVERIFY(c.released);
        QVERIFY(c.parentPresenceValidated);
        QCOMPARE(c.uploadedAt, utc(2024, 5, 2, 8, 30));
    }

    void reportCardDefaultsAndFallbacks_data() {
        QTest::addColumn<QStringList>("edits");
        // Each row lists all six expected values, not just the edited one, so an edit that
        // disturbs another field is caught.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("fileUrl");
        QTest::addColumn<QString>("fileFormat");
        QTest::addColumn<bool>("released");
        QTest::addColumn<bool>("validated");
        QTest::addColumn<QDateTime>("uploadedAt");
        const QDateTime up = utc(2024, 5, 2, 8, 30);
        // With report_card_id null the id falls back to "x"; the next row expects the same when
        // the key is missing.
        QTest::newRow("report_card_id null takes id")
            << QStringList{"report_card_id=null"} << "x" << "https://h/f.pdf" << "png" << true << true << up;
        QTest::newRow("report_card_id missing takes id")
            << QStringList{"report_card_id="} << "x" << "https://h/f.pdf" << "png" << true << true << up;
        QTest::newRow("file_url null is empty") << QStringList{"file_url=null"} << "rc1" << "" << "png" << true << true
                                                << up;
        QTest::newRow("file_url missing is empty") << QStringList{"file_url="} << "rc1" << "" << "png" << true << true
                                                   << up;
        // The unedited row says "png", so "pdf" here can only come from the default.
        QTest::newRow("no file_format is pdf") << QStringList{"file_format="} << "rc1" << "https://h/f.pdf" << "pdf"
                                               << true << true << up;
        QTest::newRow("null file_format is pdf") << QStringList{"file_format=null"} << "rc1" << "https://h/f.pdf"
                                                 << "pdf" << true << true << up;
        QTest::newRow("no released is false") << QStringList{"released="} << "rc1" << "https://h/f.pdf" << "png"
                                              << false << true << up;
        QTest::newRow("null validation is false") << QStringList{"parent_presence_validated=null"} << "rc1"
                                                  << "https://h/f.pdf" << "png" << true << false << up;
        // 08:30 at +02:00 is 06:30 UTC; the device's zone plays no part.
        QTest::newRow("uploaded_at +02:00") << QStringList{"uploaded_at=\"2024-05-02T08:30:00+02:00\""} << "rc1"
                                            << "https://h/f.pdf" << "png" << true << true << utc(2024, 5, 2, 6, 30);
        // Without a zone the text is local time and depends on the zone set in initTestCase():
        // 08:30 in Kinshasa is 07:30 UTC, and .123456 is cut to 123 ms.
        QTest::newRow("uploaded_at local (Kinshasa)")
            << QStringList{"uploaded_at=\"2024-05-02T08:30:00.123456\""} << "rc1" << "https://h/f.pdf" << "png" << true
            << true << utc(2024, 5, 2, 7, 30, 0, 123);
        // class_id is checked only when class_name is absent.
        QTest::newRow("class_name null, class_id text")
            << QStringList{"class_name=null", "class_id=\"c7\""} << "rc1" << "https://h/f.pdf" << "png" << true << true
            << up;
        // Neither a class name nor a class id is needed for a row to be accepted.
        QTest::newRow("class_name missing, class_id null")
            << QStringList{"class_name=", "class_id=null"} << "rc1" << "https://h/f.pdf" << "png" << true << true << up;
        QTest::newRow("optional texts null")
            << QStringList{"student_name=null", "file_name=null"} << "rc1" << "https://h/f.pdf" << "png" << true
            << true << up;
    }
    void reportCardDefaultsAndFallbacks() {
        QFETCH(QStringList, edits);
        QFETCH(QString, id);
        QFETCH(QString, fileUrl);
        QFETCH(QString, fileFormat);
        QFETCH(bool, released);
        QFETCH(bool, validated);
        QFETCH(QDateTime, uploadedAt);
        // Every edit here must leave a readable row, so an exception from fromJson() fails the
        // case.
        const ReportCard c = ReportCard::fromJson(edited(reportCardRow(), edits));
        QCOMPARE(c.id, id);
        QCOMPARE(c.fileUrl, fileUrl);
        QCOMPARE(c.fileFormat, fileFormat);
        QCOMPARE(c.released, released);
        QCOMPARE(c.parentPresenceValidated, validated);
        QCOMPARE(c.uploadedAt, uploadedAt);
        // Holds for zoned and local texts alike: whatever form uploaded_at came in, the stored
        // time is in UTC.
        QCOMPARE(c.uploadedAt.timeSpec(), Qt::UTC);
    }

    void reportCardRefusesBadRows_data() {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<bool>("formatError");
        QTest::newRow("no report_card_id and no id") << QStringList{"report_card_id=", "id="} << false;
        // The fallback is held to the same type rule: with report_card_id null, a numeric id is
        // refused.
        QTest::newRow("null report_card_id, numeric id") << QStringList{"report_card_id=null", "id=4"} << false;
        // The row still has a usable "id" of "x", yet it is refused: only null or missing leads to
        // the fallback, not a wrong type.
        QTest::newRow("numeric report_card_id") << QStringList{"report_card_id=4"} << false;
        QTest::newRow("term missing") << QStringList{"term="} << false;
        QTest::newRow("term null") << QStringList{"term=null"} << false;
        // Null or missing gives an empty address, as tested above, but a number is an error and
        // not another way of saying "none".
        QTest::newRow("file_url a number") << QStringList{"file_url=1"} << false;
        QTest::newRow("file_format a number") << QStringList{"file_format=1"} << false;
        QTest::newRow("released a text") << QStringList{"released=\"yes\""} << false;
        // Zero is not taken for false; only null or a missing key stands in for it.
        QTest::newRow("validated a number") << QStringList{"parent_presence_validated=0"} << false;
        QTest::newRow("uploaded_at missing") << QStringList{"uploaded_at="} << false;
        QTest::newRow("student_id missing") << QStringList{"student_id="} << false;
        QTest::newRow("student_id null") << QStringList{"student_id=null"} << false;
        QTest::newRow("student_name a number") << QStringList{"student_name=3"} << false;
        QTest::newRow("class_name a number") << QStringList{"class_name=3"} << false;
        // The unedited row holds the same class_id of 7 and is accepted; the number matters only
        // once class_name is null.
        QTest::newRow("class_name null, class_id a number") << QStringList{"class_name=null", "class_id=7"} << false;
        QTest::newRow("file_name a list") << QStringList{"file_name=[]"} << false;
        // A text, so the type is right, but slashes are not an accepted date form: this is the one
        // row here that must raise FormatError.
        QTest::newRow("uploaded_at not a time") << QStringList{"uploaded_at=\"2024/05/02\""} << true;
    }
    void reportCardRefusesBadRows() {
        QFETCH(QStringList, edits);
        QFETCH(bool, formatError);
        const Json row = edited(reportCardRow(), edits);
        // The edited row is built before this line, so an error in the edit itself cannot pass for
        // the expected exception.
        if (formatError) QVERIFY_THROWS_EXCEPTION(FormatError, ReportCard::fromJson(row));
        else QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ReportCard::fromJson(row));
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
