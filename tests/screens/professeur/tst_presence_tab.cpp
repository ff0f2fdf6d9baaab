// The homeroom teacher's presence page against the local stand-in backend: what it asks and stores per term,
// ticks kept across reloads and dropped across terms, late answers of a term no longer chosen, a bad row over a
// good offline copy, a failed load of a new term that sets the selector back, validation refused while a load
// runs, the validation's count as it came and the reload after it.
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "core/clock.h"
#include "platform/preferences_store.h"
#include "screens/professeur/professeur_presence_tab.h"
#include "services/connectivity_service.h"
#include "services/secure_storage_service.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QTest>

using namespace tavrin;
using tavrin::professeur::PresenceTabState;
using J = dev::DevJson;

namespace {

QString operator""_q(const char* text, std::size_t size) { return QString::fromUtf8(text, qsizetype(size)); }

const QString kSession = QStringLiteral(
    R"({"userId":"u1","role":"Professeur","schoolId":"s1","fullName":"Kabila Jean","schoolName":"École","matricule":"PROF1"})");
const QString kKeyP1 = "s1_u1_homeroom_report_cards_Période 1"_q;
const QString kKeyS1 = "s1_u1_homeroom_report_cards_Semestre 1"_q;
const QString kCopyDate = QStringLiteral("2025-03-04T18:07:00.000");

J row(const char* cls, const char* name, const char* student, J card, bool validated = false) {
    return J{{"class_id", cls}, {"class_name", name}, {"student_id", student}, {"student_name", std::string("Élève ") + student},
             {"report_card_id", std::move(card)}, {"file_url", nullptr}, {"file_format", "pdf"}, {"released", true},
             {"parent_presence_validated", validated}, {"uploaded_at", nullptr}};
}

// "Période 1": 6e A with two open cards, one validated, one student without a card; 6e B with one open card.
J termOneRows(bool rc2Validated = false) {
    return J::array({row("c1", "6e A", "e1", "rc1"), row("c2", "6e B", "e5", "rc5"), row("c1", "6e A", "e2", "rc2", rc2Validated),
                     row("c1", "6e A", "e3", "rc3", true), row("c1", "6e A", "e4", nullptr)});
}
// "Semestre 1": other report cards of 6e A only.
J semesterRows() { return J::array({row("c1", "6e A", "e1", "rs1"), row("c1", "6e A", "e2", "rs2")}); }

J termReply(const char* term, J body, int delayMs = 0) {
    J reply{{"match", {{"p_term", term}}}, {"body", std::move(body)}};
    if (delayMs > 0) reply["delay_ms"] = delayMs;
    return reply;
}
J appError(const char* message) {
    return J{{"status", 400}, {"error", {{"code", "P0001"}, {"message", message}, {"details", nullptr}, {"hint", nullptr}}}};
}

QString notice() { return NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(); }

QStringList column(PresenceTabState& s, const char* role) {
    QStringList out;
    for (int i = 0; i < s.entries()->count(); ++i) out << s.entries()->value(i, role).toString();
    return out;
}

// The names of the class cards, in order.
QStringList classNames(PresenceTabState& s) {
    QStringList out;
    for (int i = 0; i < s.entries()->count(); ++i)
        if (s.entries()->value(i, "kind").toString() == QStringLiteral("class")) out << s.entries()->value(i, "className").toString();
    return out;
}

QStringList ticked(PresenceTabState& s, const QString& classId) {
    QStringList out = s.selection().value(classId).values();
    out.sort();
    return out;
}

}  // namespace

class TestPresenceTab : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    std::shared_ptr<InMemoryPreferencesStore> m_prefs;
    std::shared_ptr<InMemorySecureStore> m_secure;
    std::shared_ptr<FakeLinkMonitor> m_links;

    void answer(J replies) { m_backend.setProcedure("query_homeroom_report_cards", J{{"replies", std::move(replies)}}); }
    std::unique_ptr<PresenceTabState> openLoaded() {
        auto screen = std::make_unique<PresenceTabState>();
        screen->start();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000); }();
        return screen;
    }
    QString stored(const QString& key) const {
        auto it = m_prefs->entries.find(key);
        return it == m_prefs->entries.end() ? QString() : std::get<QString>(*it);
    }
    void storeCopy(const QString& key, const J& rows) {
        m_prefs->entries.insert(key, QString::fromStdString(rows.dump()));
        m_prefs->entries.insert(key + "_date"_q, kCopyDate);
    }
    std::vector<J> sent(const char* procedure) const {
        std::vector<J> out;
        for (const auto& r : m_backend.requests())
            if (r.procedure() == procedure) out.push_back(r.json());
        return out;
    }
    QStringList procedures() const {
        QStringList out;
        for (const auto& p : m_backend.procedures())
            if (p != "set_app_context") out << QString::fromStdString(p);
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
    }
    void init() {
        m_prefs = std::make_shared<InMemoryPreferencesStore>();
        setPreferencesForTesting(m_prefs);
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kSession);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_links = std::make_shared<FakeLinkMonitor>(LinkTypes{LinkType::Wifi});
        ConnectivityService::instance().setMonitorForTesting(m_links);
        m_backend.setScenario(J{{"procedures",
                                 {{"set_app_context", {{"body", nullptr}}},
                                  {"query_homeroom_report_cards",
                                   {{"replies", J::array({termReply("Période 1", termOneRows()), termReply("Semestre 1", semesterRows())})},
                                    {"default", {{"body", J::array()}}}}},
                                  {"bulk_validate_parent_presence", {{"body", 2}}}}}});
        m_backend.clearRequests();
        NoticeHost::instance().clear();
    }
    void cleanup() {
        Clock::instance().setReal();
        NoticeHost::instance().clear();
    }

    void chips_data() {
        QTest::addColumn<int>("students");
        QTest::addColumn<int>("selectable");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("chip");
        QTest::newRow("one student") << 1 << 1 << 0 << "1 élève"_q;
        QTest::newRow("two students") << 2 << 0 << 0 << "2 élèves"_q;
        QTest::newRow("two of five ticked") << 7 << 5 << 2 << "2/5 sélectionné(s)"_q;
    }
    void chips() {
        QFETCH(int, students);
        QFETCH(int, selectable);
        QFETCH(int, ticks);
        QFETCH(QString, chip);
        QCOMPARE(PresenceTabState::chipText(students, selectable, ticks), chip);
    }

    // The first load: what is asked, the copy stored as sent, the classes in the order of their first row,
    // a student's status, expanding one class then another.
    void firstLoad() {
        auto screen = openLoaded();
        QCOMPARE(screen->chosenTerm(), "Période 1"_q);
        QCOMPARE(procedures(), QStringList{"query_homeroom_report_cards"_q});
        QCOMPARE(QString::fromStdString(sent("query_homeroom_report_cards").front().dump()),
                 R"({"p_role":"Professeur","p_school_id":"s1","p_user_id":"u1","p_term":"Période 1"})"_q);
        QCOMPARE(stored(kKeyP1), QString::fromStdString(termOneRows().dump()));
        QVERIFY(m_prefs->entries.contains(kKeyP1 + "_date"_q));
        QVERIFY(!screen->offline());
        QCOMPARE(classNames(*screen), (QStringList{"6e A"_q, "6e B"_q}));
        QCOMPARE(column(*screen, "chip"), (QStringList{"4 élèves"_q, "1 élève"_q}));

        screen->toggleExpanded("c2"_q);
        screen->toggleExpanded("c1"_q);
        QCOMPARE(column(*screen, "kind"), (QStringList{"class"_q, "student"_q, "student"_q, "student"_q, "student"_q, "class"_q}));
        QCOMPARE(column(*screen, "status").mid(1, 4), (QStringList{"open"_q, "open"_q, "validated"_q, "none"_q}));
        QCOMPARE(column(*screen, "number").mid(1, 4), (QStringList{"1"_q, "2"_q, "3"_q, "4"_q}));
        // Not selectable: the validated card and the student without one; "Tout sélectionner" skips them.
        screen->toggleStudentSelection("c1"_q, "rc3"_q, false);
        QVERIFY(screen->selection().isEmpty());
        screen->selectAllInClass("c1"_q);
        QCOMPARE(ticked(*screen, "c1"_q), (QStringList{"rc1"_q, "rc2"_q}));
        QCOMPARE(screen->entries()->value(0, "chip").toString(), "2/2 sélectionné(s)"_q);
        QCOMPARE(screen->entries()->value(0, "validateLabel").toString(), "Valider (2)"_q);
        QVERIFY(screen->entries()->value(0, "showDeselectAll").toBool());
        screen->deselectAllInClass("c1"_q);
        QVERIFY(!screen->selection().contains("c1"_q));
        QVERIFY(!screen->entries()->value(0, "showValidate").toBool());
        QVERIFY(!NoticeHost::instance().showing());
    }

    // Ticks survive a reload as far as their cards stay selectable; a new term keeps only ticks of its own
    // cards (none here), and coming back does not bring the old ones back.
    void ticksAcrossReloadsAndTerms() {
        auto screen = openLoaded();
        screen->toggleExpanded("c1"_q);
        screen->toggleStudentSelection("c1"_q, "rc1"_q, true);
        screen->toggleStudentSelection("c1"_q, "rc2"_q, true);
        screen->toggleStudentSelection("c2"_q, "rc5"_q, true);
        QCOMPARE(ticked(*screen, "c1"_q), (QStringList{"rc1"_q, "rc2"_q}));

        screen->fetchHomeroomReportCards();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000);
        QCOMPARE(ticked(*screen, "c1"_q), (QStringList{"rc1"_q, "rc2"_q}));
        QCOMPARE(ticked(*screen, "c2"_q), QStringList{"rc5"_q});

        // rc2 validated elsewhere meanwhile: only rc1 stays ticked.
        answer(J::array({termReply("Période 1", termOneRows(true)), termReply("Semestre 1", semesterRows())}));
        screen->fetchHomeroomReportCards();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000);
        QCOMPARE(ticked(*screen, "c1"_q), QStringList{"rc1"_q});
        QCOMPARE(screen->expandedClass().value_or(QString()), "c1"_q);  // the expanded class stays across loads
        QCOMPARE(column(*screen, "status").mid(1, 4), (QStringList{"open"_q, "validated"_q, "validated"_q, "none"_q}));

        screen->chooseTerm("Semestre 1"_q);
        QCOMPARE(screen->chosenTerm(), "Semestre 1"_q);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000);
        QVERIFY(screen->selection().isEmpty());
        QCOMPARE(classNames(*screen), QStringList{"6e A"_q});
        QCOMPARE(QString::fromStdString(sent("query_homeroom_report_cards").back()["p_term"].get<std::string>()), "Semestre 1"_q);
        QCOMPARE(stored(kKeyS1), QString::fromStdString(semesterRows().dump()));

        screen->chooseTerm("Semestre 1"_q);  // the same term: nothing is asked
        screen->chooseTerm("Période 2"_q);   // no such term
        screen->chooseTerm("Période 1"_q);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000);
        QCOMPARE(sent("query_homeroom_report_cards").size(), std::size_t(5));
        QVERIFY(screen->selection().isEmpty());

        // Offline, each term reads its own copy.
        m_links->setLinks({LinkType::None});
        screen->chooseTerm("Semestre 1"_q);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000);
        QVERIFY(screen->offline());
        QCOMPARE(screen->entries()->value(0, "chip").toString(), "2 élèves"_q);
        QCOMPARE(sent("query_homeroom_report_cards").size(), std::size_t(5));
    }

    // Two quick term changes: the answer of a term no longer chosen comes late and is dropped (its copy is
    // saved all the same). Whatever order the answers arrive in, the last term chosen is shown.
    void lateAnswerOfAnotherTermDropped_data() {
        QTest::addColumn<QStringList>("choices");  // chosen in turn after the first load
        QTest::addColumn<QString>("slowTerm");
        QTest::addColumn<QString>("shownClasses");
        QTest::newRow("first load slow") << QStringList{"Semestre 1"_q} << "Période 1"_q << "6e A"_q;
        QTest::newRow("back before the answer") << QStringList{"Semestre 1"_q, "Période 1"_q} << "Semestre 1"_q << "6e A,6e B"_q;
    }
    void lateAnswerOfAnotherTermDropped() {
        QFETCH(QStringList, choices);
        QFETCH(QString, slowTerm);
        QFETCH(QString, shownClasses);
        const bool slowFirst = slowTerm == "Période 1"_q;
        answer(J::array({termReply("Période 1", termOneRows(), slowFirst ? 2000 : 0),
                         termReply("Semestre 1", semesterRows(), slowFirst ? 0 : 2000)}));
        auto screen = std::make_unique<PresenceTabState>();
        screen->start();
        if (!slowFirst) QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000);
        for (const QString& term : choices) screen->chooseTerm(term);
        const QString shownTerm = choices.last();
        const QString slowKey = slowFirst ? kKeyP1 : kKeyS1;
        m_prefs->entries.remove(slowKey);
        // Both answers in: the slow term's copy is written once its answer came.
        QTRY_VERIFY_WITH_TIMEOUT(!stored(slowKey).isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000);
        QTest::qWait(50);
        QCOMPARE(screen->chosenTerm(), shownTerm);
        QCOMPARE(classNames(*screen).join(u','), shownClasses);
        QVERIFY(!screen->loading());
        QVERIFY(!NoticeHost::instance().showing());
    }

    // A reply holding a bad row never replaces the good copy and never leaves the page loading: the copy shows,
    // offline, with its time. Without a copy the rows shown stay and the notice is "Erreur de chargement".
    void badRowOverGoodCopy_data() {
        QTest::addColumn<QString>("reply");
        QTest::newRow("no class id") << R"([{"class_name":"6e A","student_id":"e1","report_card_id":"rc9"}])"_q;
        QTest::newRow("number student id") << R"([{"class_id":"c1","student_id":7}])"_q;
        QTest::newRow("text flag") << R"([{"class_id":"c1","student_id":"e1","parent_presence_validated":"oui"}])"_q;
        QTest::newRow("number name") << R"([{"class_id":"c1","student_id":"e1","student_name":12}])"_q;
        QTest::newRow("not a list") << R"({"class_id":"c1"})"_q;
        QTest::newRow("a row that is no object") << R"([["c1","e1"]])"_q;
    }
    void badRowOverGoodCopy() {
        QFETCH(QString, reply);
        const J bad = J::parse(reply.toStdString());
        const J copy = J::array({row("c7", "5e C", "e70", "rc70")});
        storeCopy(kKeyP1, copy);
        answer(J::array({termReply("Période 1", bad)}));
        auto screen = openLoaded();
        QCOMPARE(stored(kKeyP1), QString::fromStdString(copy.dump()));
        QVERIFY(screen->offline());
        QCOMPARE(screen->lastUpdateText(), "04/03/2025 à 18h07"_q);
        QCOMPARE(classNames(*screen), QStringList{"5e C"_q});
        QVERIFY(!NoticeHost::instance().showing());

        // No copy: nothing new shows, the page stops loading, and the notice says why.
        m_prefs->entries.remove(kKeyP1);
        m_prefs->entries.remove(kKeyP1 + "_date"_q);
        screen->fetchHomeroomReportCards();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000);
        QTRY_COMPARE(notice(), "Erreur de chargement"_q);
        QVERIFY(!m_prefs->entries.contains(kKeyP1));
        QCOMPARE(classNames(*screen), QStringList{"5e C"_q});
    }

    // A new term that fails without a usable copy: the selector goes back to the term of the rows shown (the
    // notice stays), so "Valider" sends those rows' ids under their own term.
    void failedNewTermSetsSelectorBack_data() {
        QTest::addColumn<QString>("copy");  // "": none
        QTest::addColumn<QString>("expected");
        QTest::newRow("no copy") << QString() << "Base indisponible"_q;
        QTest::newRow("copy failing its check") << R"([{"class_id":5}])"_q << "Base indisponible"_q;
    }
    void failedNewTermSetsSelectorBack() {
        QFETCH(QString, copy);
        QFETCH(QString, expected);
        if (!copy.isEmpty()) storeCopy(kKeyS1, J::parse(copy.toStdString()));
        auto screen = openLoaded();
        answer(J::array({termReply("Période 1", termOneRows()), J{{"match", {{"p_term", "Semestre 1"}}}, {"status", 400},
                                                                  {"error", appError("Base indisponible")["error"]}}}));
        screen->toggleStudentSelection("c1"_q, "rc1"_q, true);
        screen->chooseTerm("Semestre 1"_q);
        QCOMPARE(screen->chosenTerm(), "Semestre 1"_q);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000);
        QCOMPARE(screen->chosenTerm(), "Période 1"_q);
        QCOMPARE(notice(), expected);
        QCOMPARE(classNames(*screen), (QStringList{"6e A"_q, "6e B"_q}));
        QCOMPARE(ticked(*screen, "c1"_q), QStringList{"rc1"_q});

        screen->validateSelectedStudents("c1"_q);
        QTRY_VERIFY_WITH_TIMEOUT(sent("bulk_validate_parent_presence").size() == 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000);
        const J validation = sent("bulk_validate_parent_presence").front();
        QCOMPARE(QString::fromStdString(validation["p_term"].get<std::string>()), "Période 1"_q);
        QCOMPARE(QString::fromStdString(validation["p_report_card_ids"].dump()), R"(["rc1"])"_q);
    }

    // Nothing is sent while a load runs, nor for a class without ticks.
    void validationRefusedWhileLoading() {
        auto screen = openLoaded();
        screen->validateSelectedStudents("c1"_q);  // no ticks
        screen->toggleStudentSelection("c1"_q, "rc1"_q, true);
        answer(J::array({termReply("Période 1", termOneRows(), 800)}));
        screen->fetchHomeroomReportCards();
        QVERIFY(screen->loading());
        screen->validateSelectedStudents("c1"_q);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000);
        QCOMPARE(procedures(), (QStringList{"query_homeroom_report_cards"_q, "query_homeroom_report_cards"_q}));
        QCOMPARE(ticked(*screen, "c1"_q), QStringList{"rc1"_q});
    }

    // A validation sends the class's ticked ids in the students' order with the term, shows the count as the
    // JSON reply wrote it, drops that class's ticks (the other class keeps its own) and reloads the list.
    void validationThenReload_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("number") << "3"_q << "3 élève(s) validé(s)"_q;
        QTest::newRow("text") << R"("3")"_q << "3 élève(s) validé(s)"_q;
        QTest::newRow("decimal") << "2.5"_q << "2.5 élève(s) validé(s)"_q;
    }
    void validationThenReload() {
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        m_backend.setProcedure("bulk_validate_parent_presence", J{{"body", J::parse(reply.toStdString())}});
        auto screen = openLoaded();
        screen->toggleExpanded("c1"_q);
        screen->toggleStudentSelection("c1"_q, "rc2"_q, true);
        screen->toggleStudentSelection("c1"_q, "rc1"_q, true);
        screen->toggleStudentSelection("c2"_q, "rc5"_q, true);
        m_backend.clearRequests();
        // What the backend answers once both are validated.
        J after = termOneRows(true);
        after[0]["parent_presence_validated"] = true;
        answer(J::array({termReply("Période 1", after)}));

        screen->validateSelectedStudents("c1"_q);
        QVERIFY(screen->loading());
        QTRY_COMPARE_WITH_TIMEOUT(notice(), shown, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000);
        QCOMPARE(procedures(), (QStringList{"bulk_validate_parent_presence"_q, "query_homeroom_report_cards"_q}));
        QCOMPARE(QString::fromStdString(sent("bulk_validate_parent_presence").front().dump()),
                 R"({"p_report_card_ids":["rc1","rc2"],"p_role":"Professeur","p_school_id":"s1","p_user_id":"u1","p_term":"Période 1"})"_q);
        QCOMPARE(NoticeHost::instance().background(), QColor::fromRgba(0xFF065F46));
        QVERIFY(!screen->selection().contains("c1"_q));
        QCOMPARE(ticked(*screen, "c2"_q), QStringList{"rc5"_q});
        QCOMPARE(column(*screen, "status").mid(1, 4), (QStringList{"validated"_q, "validated"_q, "validated"_q, "none"_q}));
        QCOMPARE(screen->entries()->value(0, "chip").toString(), "4 élèves"_q);
    }

    // A refused validation: its message, the ticks stay, nothing is reloaded.
    void validationRefused() {
        m_backend.setProcedure("bulk_validate_parent_presence", appError("Période close"));
        auto screen = openLoaded();
        screen->toggleStudentSelection("c1"_q, "rc1"_q, true);
        m_backend.clearRequests();
        screen->validateSelectedStudents("c1"_q);
        QTRY_COMPARE_WITH_TIMEOUT(notice(), "Période close"_q, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000);
        QCOMPARE(procedures(), QStringList{"bulk_validate_parent_presence"_q});
        QCOMPARE(ticked(*screen, "c1"_q), QStringList{"rc1"_q});
    }

    // Offline without a copy of the term: the offline empty state; online with no homeroom class: the other one.
    void emptyStates() {
        m_links->setLinks({LinkType::None});
        auto screen = openLoaded();
        QVERIFY(screen->empty());
        QVERIFY(screen->offline());
        QCOMPARE(screen->emptyIcon(), "cloud_off"_q);
        QCOMPARE(screen->emptyText(), "Aucune donnée disponible - connectez-vous une première fois pour activer le mode hors ligne"_q);
        QVERIFY(procedures().isEmpty());

        m_links->setLinks({LinkType::Wifi});
        answer(J::array({J{{"body", J::array()}}}));
        screen->fetchHomeroomReportCards();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 15000);
        QVERIFY(screen->empty());
        QVERIFY(!screen->offline());
        QCOMPARE(screen->emptyIcon(), "info_outline"_q);
        QCOMPARE(screen->emptyText(), "Vous n'êtes titulaire d'aucune classe.\nVous n'avez pas accès aux bulletins des élèves."_q);
    }
};

QTEST_MAIN(TestPresenceTab)
#include "tst_presence_tab.moc"
