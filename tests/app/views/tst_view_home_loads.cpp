// What every role's home asks the backend when it opens, on the real display against the demo school of the
// local stand-in: each load is sent once (the teacher's week twice: the timetable and the day each load it), each
// after its own context step.
#include "support/app_view_fixture.h"
#include "support/messaging_double.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <map>

using namespace tavrin;

namespace {

QString demoSession(const QString& userId, const QString& role, const QString& schoolId) {
    return QStringLiteral(R"({"userId":"%1","role":"%2","schoolId":"%3","fullName":"Démo","schoolName":"Complexe Scolaire Démo","matricule":null})")
        .arg(userId, role, schoolId);
}
const QString kPrimary = QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-000000000001");
const QString kSecondary = QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-000000000002");


}  // namespace

class TestHomeLoadsView : public QObject {
    Q_OBJECT

    test::AppViewFixture m_fx;

private Q_SLOTS:
    void initTestCase() {
        PushMessaging::setForTesting(std::make_shared<test::MessagingDouble>());
        m_fx.startBackend({});
    }
    void cleanupTestCase() { m_fx.stop(); }

    void eachLoadOnce_data() {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("route");
        const struct {
            const char* tag;
            const char* userId;
            const char* role;
            const char* route;
            const QString& school;
        } homes[] = {
            {"parent", "5c2e9f0a-0d6b-4e43-9a59-100000000001", "Parent", "/parent/home", kPrimary},
            {"teacher", "5c2e9f0a-0d6b-4e43-9a59-100000000002", "Professeur", "/professeur/home", kPrimary},
            {"supervisor", "5c2e9f0a-0d6b-4e43-9a59-100000000003", "Surveillant", "/surveillant/home", kPrimary},
            {"director", "5c2e9f0a-0d6b-4e43-9a59-100000000004", "Directeur_Discipline", "/directeur/home", kPrimary},
            {"secretary", "5c2e9f0a-0d6b-4e43-9a59-100000000005", "Secretaire_Prefet", "/secretaire/home", kPrimary},
            {"cashier", "5c2e9f0a-0d6b-4e43-9a59-100000000006", "Caissier", "/caissier/home", kPrimary},
            {"secondary secretary", "5c2e9f0a-0d6b-4e43-9a59-200000000001", "Secretaire_Prefet", "/secretaire/home", kSecondary},
        };
        for (const auto& home : homes)
            QTest::newRow(home.tag) << demoSession(QString::fromLatin1(home.userId), QString::fromLatin1(home.role), home.school)
                                    << QString::fromLatin1(home.route);
    }
    // The home opened in the window as it starts (1280 by 720); once nothing loads any more, each procedure was
    // sent once.
    void eachLoadOnce() {
        QFETCH(QString, session);
        QFETCH(QString, route);
        m_fx.engine.reset();
        m_fx.window = nullptr;
        QTest::qWait(300);  // what the last home had under way has ended
        m_fx.backend.clearRequests();
        m_fx.reopenSignedIn(session, route);
        QTRY_VERIFY_WITH_TIMEOUT(!m_fx.backend.procedures().empty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!test::anyBusy(m_fx.scene()), 15000);
        QTest::qWait(1500);  // a load started late (a second layout, a later context) would be sent by now

        std::map<std::string, int> sent;
        for (const std::string& name : m_fx.backend.procedures()) ++sent[name];
        QStringList twice;
        for (const auto& [name, count] : sent) {
            if (name == "set_app_context") continue;  // the context step before each load
            // Two screens each load these: the teacher's timetable and day the week, the cashier's payments and
            // follow-up by class the classes.
            const int expected = name == "query_my_schedules" || name == "query_classes" ? 2 : 1;
            if (count > expected) twice << QStringLiteral("%1 ×%2").arg(QString::fromStdString(name)).arg(count);
        }
        QVERIFY2(twice.isEmpty(), qPrintable(twice.join(QStringLiteral(", "))));
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestHomeLoadsView)
#include "tst_view_home_loads.moc"
