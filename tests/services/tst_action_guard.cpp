/*
 * Table-driven Qt tests pin down three decisions of ActionGuard: whether the current moment falls
 * on a Sunday one hour ahead of UTC, which exact role strings may post which kind of action, and
 * which role is read back from the stored session. Each test slot takes its rows from the slot of
 * the same name ending in _data. The Sunday test sets the device zone and a fake clock before it
 * asks, and the session test swaps in an in-memory store first, so the answers depend on the row
 * alone.
 */
#include "core/time_zones.h"
#include "platform/secure_store.h"
#include "services/action_guard.h"
#include "services/secure_storage_service.h"
#include "support/await.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include <QtTest>

using namespace tavrin;
using tavrin::test::utc;

class TestActionGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void isSundayInKinshasa_data();
    void isSundayInKinshasa();
    void roles_data();
    void roles();
    void currentRoleFromTheStoredSession_data();
    void currentRoleFromTheStoredSession();
};

// Midnight at UTC+1 is 23:00 UTC, so the rows at 22:59 and 23:30 lie on either side of the day
// change, once going into Sunday and once going out of it.
void TestActionGuard::isSundayInKinshasa_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("sunday");
    struct Case {
        const char* name;
        QDateTime now;
        bool sunday;
    };
    // 28 December 2024 is a Saturday.
    const QList<Case> cases{
        {"saturday 22:59 UTC is still saturday", utc(2024, 12, 28, 22, 59), false},
        {"saturday 23:30 UTC is sunday", utc(2024, 12, 28, 23, 30), true},
        {"sunday noon", utc(2024, 12, 29, 12, 0), true},
        {"sunday 22:59 UTC is still sunday", utc(2024, 12, 29, 22, 59), true},
        {"sunday 23:30 UTC is monday", utc(2024, 12, 29, 23, 30), false},
        {"wednesday", utc(2024, 12, 25, 9, 0), false},
    };
    // The expected value is the same in each device zone, so an answer taken from the device's own
    // local date fails wherever that date differs.
    for (const QByteArray& zone : test::deviceTimeZones())
        for (const Case& c : cases) QTest::newRow(zone + ": " + c.name) << zone << c.now << c.sunday;
}

void TestActionGuard::isSundayInKinshasa() {
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, now);
    QFETCH(bool, sunday);
    test::setDeviceTimeZone(zone);
    // The scope needs a name: an unnamed temporary would be destroyed before isSunday() runs.
    test::FakeClockScope clock(now);
    QCOMPARE(ActionGuard::isSunday(), sunday);
}

// Matching is exact: a change of case, a leading blank or an accent makes a known role an unknown
// one, which gets neither right.
void TestActionGuard::roles_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("pedagogic");
    QTest::addColumn<bool>("discipline");
    QTest::newRow("Professeur") << "Professeur" << true << false;
    QTest::newRow("Surveillant") << "Surveillant" << false << true;
    QTest::newRow("Directeur_Discipline") << "Directeur_Discipline" << false << true;
    QTest::newRow("Secretaire_Prefet") << "Secretaire_Prefet" << false << true;
    QTest::newRow("Caissier") << "Caissier" << false << false;
    QTest::newRow("Parent") << "Parent" << false << false;
    QTest::newRow("lower-case professeur") << "professeur" << false << false;
    QTest::newRow("lower-case surveillant") << "surveillant" << false << false;
    QTest::newRow("upper-case") << "SECRETAIRE_PREFET" << false << false;
    QTest::newRow("blank around") << " Professeur" << false << false;
    QTest::newRow("accented") << QStringLiteral("Secrétaire_Prefet") << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestActionGuard::roles() {
    QFETCH(QString, role);
    QFETCH(bool, pedagogic);
    QFETCH(bool, discipline);
    QCOMPARE(ActionGuard::canPostPedagogic(role), pedagogic);
    QCOMPARE(ActionGuard::canPostDiscipline(role), discipline);
}

void TestActionGuard::currentRoleFromTheStoredSession_data() {
    QTest::addColumn<QString>("stored");  // empty: no entry
    QTest::addColumn<bool>("failing");
    QTest::addColumn<QString>("role");   // empty: nothing
    QTest::newRow("a session") << R"({"userId":"u","role":"Surveillant","schoolId":"s","fullName":"F","schoolName":"E","matricule":null})"
                               << false << "Surveillant";
    QTest::newRow("no session") << "" << false << "";
    QTest::newRow("damaged entry") << "{not json" << false << "";
    QTest::newRow("store failing") << "" << true << "";
}

void TestActionGuard::currentRoleFromTheStoredSession() {
    QFETCH(QString, stored);
    QFETCH(bool, failing);
    QFETCH(QString, role);
    auto store = std::make_shared<InMemorySecureStore>();
    // An empty row value leaves the entry out altogether, so that row tests a missing session and
    // not an empty text.
    if (!stored.isEmpty()) store->entries.insert(QStringLiteral("user_session"), stored);
    store->failReads = failing;
    SecureStorageService::instance().setStoreForTesting(store);
    const std::optional<QString> got = test::await(ActionGuard::getCurrentRole());
    // Damaged JSON and a failing read must both end like a missing session, with no value and no
    // exception.
    QCOMPARE(got, role.isEmpty() ? std::nullopt : std::optional<QString>(role));
}

QTEST_GUILESS_MAIN(TestActionGuard)
#include "tst_action_guard.moc"
