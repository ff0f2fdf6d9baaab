// The cashier's screens against the local stand-in backend over real HTTP: what each load, save and payment
// sends, in which order; nothing sent for a refused input; a payment never sent twice; a sheet or page
// closed during its request changes nothing.
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "platform/secure_store.h"
#include "routing/page_stack.h"
#include "screens/caissier/paiements/caissier_enregistrer_paiement_sheet.h"
#include "screens/caissier/tranches/caissier_tranche_form.h"
#include "screens/caissier/tranches/caissier_tranches_screen.h"
#include "services/secure_storage_service.h"
#include "support/await.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using namespace tavrin::caissier;

namespace {

// Two JSON values compared; the actual one shown on a mismatch.
#define JCOMPARE(actual, expected) \
    QVERIFY2((actual) == (expected), (std::string("got ") + Json(actual).dump()).c_str())

QString q(const char* text) { return QString::fromUtf8(text); }

const QString kSession = q(R"({"userId":"u6","role":"Caissier","schoolId":"s1","fullName":"Kasongo Paul","schoolName":"École","matricule":"CAIS001"})");

const char* kScenario = R"({"procedures": {
  "set_app_context": {"body": null},
  "query_active_school_year": {"body": [{"id": "y1", "label": "2024-2025"}]},
  "query_classes": {"body": [{"id": "c1", "nom": "1ère A"}, {"id": "c2", "nom": "2ème B"}, {"id": "c3", "name": "3ème A"}]},
  "get_fee_structures": {"body": [
     {"id": "t1", "label": "Minerval", "amount": 150, "has_payments": true, "class_ids": ["c1"]},
     {"id": "t2", "amount": "95.75", "start_date": "2025-03-03", "class_ids": ["c2", "c9"]}]},
  "update_fee_structure": {"body": null},
  "create_fee_structure": {"body": {"name": "Nouvelle"}},
  "set_class_annual_fee": {"replies": [
     {"match": {"p_class_id": "c2"}, "status": 400, "error": {"code": "P0001", "message": "refusé"}}],
     "default": {"body": null}},
  "get_student_payment_summary_with_context": {"body": [{"label": "T1", "amount_due": 300, "amount_paid": 100}]},
  "record_payment_with_context": {"body": {"repartition": [{"tranche_name": "T1", "amount_applied": 12.5, "tranche_soldee": false}]}}
}})";

const Json kYear = Json::parse(R"({"id": "y1", "label": "2024-2025"})");

}  // namespace

class TestCaissierTraces : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    std::shared_ptr<InMemorySecureStore> m_secure;
    QStringList m_notices;
    QMetaObject::Connection m_recording;

    QStringList procedures() const {
        QStringList out;
        for (const auto& p : m_backend.procedures())
            if (p != "set_app_context") out << QString::fromStdString(p);
        return out;
    }
    // The bodies of the requests of one procedure, in order.
    std::vector<Json> bodies(const char* procedure) const {
        std::vector<Json> out;
        for (const auto& r : m_backend.requests())
            if (r.procedure() == procedure) out.push_back(Json::parse(r.body));
        return out;
    }
    std::unique_ptr<TranchesScreenState> loadedList() {
        auto list = std::make_unique<TranchesScreenState>();
        list->start();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!list->loading(), 10000); }();
        return list;
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        PageStack::instance().setHostShown(true);  // pages are asked for; no view pushes them here
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
        m_recording = connect(&NoticeHost::instance(), &NoticeHost::currentChanged, this, [this] {
            if (NoticeHost::instance().showing()) m_notices << NoticeHost::instance().message();
        });
    }
    void init() {
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kSession);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_backend.setScenario(dev::DevJson::parse(kScenario));
        m_backend.clearRequests();
        NoticeHost::instance().clear();
        m_notices.clear();
    }

    // The list: the year, the classes, then the tranches of that year, each after its context step.
    void listLoads() {
        auto list = loadedList();
        QCOMPARE(procedures(), (QStringList{"query_active_school_year", "query_classes", "get_fee_structures"}));
        const auto all = m_backend.procedures();
        QCOMPARE(all.size(), std::size_t(6));
        for (std::size_t i = 0; i < all.size(); i += 2) QCOMPARE(all[i], std::string("set_app_context"));
        JCOMPARE(bodies("get_fee_structures").at(0), Json::parse(R"({"p_user_id":"u6","p_academic_year":"2024-2025"})"));
        QCOMPARE(list->tranches()->count(), 2);
        QCOMPARE(list->tranches()->value(1, "label").toString(), q("2ème Tranche"));
        QCOMPARE(list->tranches()->value(1, "amountText").toString(), q("$95.75"));
        QCOMPARE(list->tranches()->value(1, "startText").toString(), q("Début: 03/03/2025"));
        QCOMPARE(list->tranches()->value(1, "classNames").toStringList(), QStringList{q("2ème B")});
        QVERIFY(list->tranches()->value(0, "locked").toBool());

        // No active year: the empty text. A failure keeps the rows and says so.
        m_backend.setProcedure("query_active_school_year", dev::DevJson::parse(R"({"body": []})"));
        m_backend.setProcedure("get_fee_structures", dev::DevJson::parse(R"({"status": 500, "error": {"code": "XX", "message": "panne"}})"));
        m_backend.clearRequests();
        list->fetchTranches();
        QTRY_VERIFY_WITH_TIMEOUT(!list->loading(), 10000);
        JCOMPARE(bodies("get_fee_structures").at(0)["p_academic_year"], Json(""));
        QCOMPARE(list->tranches()->count(), 2);
        QCOMPARE(m_notices, QStringList{q("Erreur de chargement des tranches")});
    }

    // A locked tranche opens the dialog, never the form.
    void lockedTranche() {
        auto list = loadedList();
        list->openEdit(0);
        QVERIFY(list->lockedDialog()->isPending());
        QCOMPARE(list->lockedDialog()->request().value("title").toString(), q("Modification impossible"));
        QVERIFY(!list->lastForm());
        list->lockedDialog()->dismiss();
    }

    // Refused inputs send nothing, in the order of the checks.
    void refusedInputs_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("classes");
        QTest::addColumn<QString>("notice");
        QTest::newRow("empty amount") << "  " << "x" << false << q("Veuillez indiquer le montant");
        QTest::newRow("fraction of a cent") << "10.555" << "" << true << q("Montant invalide");
        QTest::newRow("grouped amount") << "1.200,50" << "" << true << q("Montant invalide");
        QTest::newRow("unreadable total") << "12,5" << "." << false << q("Montant invalide");
        QTest::newRow("no class") << "0" << "1200" << false << q("Veuillez sélectionner au moins une classe");
    }
    void refusedInputs() {
        QFETCH(QString, amount);
        QFETCH(QString, total);
        QFETCH(bool, classes);
        auto list = loadedList();
        list->openCreate();
        TrancheFormState* form = list->lastForm();
        QVERIFY(form);
        m_backend.clearRequests();
        form->setAmountText(amount);
        form->setAnnualTotalText(total);
        if (classes) form->toggleClassId(q("c1"));
        form->submit();
        QTest::qWait(100);
        QCOMPARE(m_backend.requests().size(), std::size_t(0));
        QTEST(m_notices.value(0), "notice");
        QVERIFY(!form->busy());
    }

    // A creation: the year, the tranche, then one yearly total per class in the order ticked; the refused one
    // is named after the success notice, and the list reloads.
    void creationWithTotals() {
        auto list = loadedList();
        list->openCreate();
        TrancheFormState* form = list->lastForm();
        form->start();
        QTRY_COMPARE_WITH_TIMEOUT(form->classes()->count(), 3, 10000);
        form->toggleClass(2);  // c3
        form->toggleClass(1);  // c2
        form->toggleClass(0);  // c1
        form->toggleClass(0);  // c1 again: out
        form->toggleClass(0);  // and in, at the end
        QCOMPARE(form->selectedIds(), (QStringList{"c3", "c2", "c1"}));
        QCOMPARE(form->selectedNames(), (QStringList{q("3ème A"), q("2ème B"), q("1ère A")}));
        form->setAmountText(q("12,5"));
        form->setAnnualTotalText(q(" 1200,40 "));
        m_backend.clearRequests();
        m_notices.clear();
        form->submit();
        form->submit();  // a second press while saving sends nothing more
        QTRY_COMPARE_WITH_TIMEOUT(m_notices.size(), 2, 15000);
        QCOMPARE(m_notices, (QStringList{q("Tranche créée : Nouvelle"), q("Total annuel non enregistré pour : 2ème B")}));
        QTRY_VERIFY_WITH_TIMEOUT(!list->loading(), 10000);
        QCOMPARE(procedures(), (QStringList{"query_active_school_year", "create_fee_structure", "set_class_annual_fee",
                                            "set_class_annual_fee", "set_class_annual_fee", "query_active_school_year",
                                            "query_classes", "get_fee_structures"}));
        JCOMPARE(bodies("create_fee_structure").at(0),
                 Json::parse(R"({"p_user_id":"u6","p_academic_year":"2024-2025","p_amount":12.5,
                                 "p_class_ids":["c3","c2","c1"],"p_start_date":null,"p_end_date":null})"));
        const auto totals = bodies("set_class_annual_fee");
        JCOMPARE(totals.at(0), Json::parse(R"({"p_user_id":"u6","p_academic_year":"2024-2025","p_class_id":"c3","p_total_amount":1200.4})"));
        JCOMPARE(totals.at(1)["p_class_id"], Json("c2"));
        JCOMPARE(totals.at(2)["p_class_id"], Json("c1"));
    }

    // An update of a tranche with only a start keeps that start; the prefilled amount comes from cents.
    void updateKeepsLoneBound() {
        auto list = loadedList();
        list->openEdit(1);
        TrancheFormState* form = list->lastForm();
        QVERIFY(form && !form->creating());
        QCOMPARE(form->amountText(), q("95.75"));
        QCOMPARE(form->periodText(), q("Début: 2025-03-03"));
        QVERIFY(form->hasPeriod());
        QCOMPARE(form->selectedNames(), (QStringList{q("2ème B"), q("c9")}));
        m_backend.clearRequests();
        form->submit();
        QTRY_COMPARE_WITH_TIMEOUT(m_notices.value(0), q("Tranche mise à jour avec succès"), 15000);
        JCOMPARE(bodies("update_fee_structure").at(0),
                 Json::parse(R"({"p_fee_id":"t2","p_amount":95.75,"p_class_ids":["c2","c9"],
                                 "p_start_date":"2025-03-03","p_end_date":null})"));

        // Cleared, it sends null for both.
        list->openEdit(1);
        form = list->lastForm();
        form->clearPeriod();
        m_backend.clearRequests();
        form->submit();
        QTRY_COMPARE_WITH_TIMEOUT(bodies("update_fee_structure").size(), std::size_t(1), 15000);
        JCOMPARE(bodies("update_fee_structure").at(0)["p_start_date"], Json(nullptr));
    }

    // A page closed during its update shows nothing and the list does not reload.
    void pageClosedDuringUpdate() {
        auto list = loadedList();
        list->openEdit(1);
        TrancheFormState* form = list->lastForm();
        auto page = std::make_unique<QQuickItem>();
        form->setView(page.get());
        m_backend.setProcedure("update_fee_structure", dev::DevJson::parse(R"({"body": null, "delay_ms": 300})"));
        m_backend.clearRequests();
        m_notices.clear();
        form->submit();
        QTRY_VERIFY_WITH_TIMEOUT(procedures().contains(q("update_fee_structure")), 10000);
        page.reset();
        QTest::qWait(700);
        QCOMPARE(m_notices, QStringList{});
        QCOMPARE(procedures(), QStringList{q("update_fee_structure")});
    }

    // A payment: the amount as a JSON number from cents, the spread as the notice, the sheet asks to close.
    // A second press while it is pending sends nothing; so does a sheet of the same student opened again,
    // which keeps its button disabled until the answer came, then reloads its summary.
    void paymentOnce() {
        m_backend.setProcedure("record_payment_with_context",
                               dev::DevJson::parse(R"({"delay_ms": 600, "body": {"repartition": [{"tranche_name": "T1", "amount_applied": 12.5, "tranche_soldee": false}]}})"));
        auto opener = std::make_unique<QObject>();
        auto sheet = std::make_unique<PaymentSheetState>(q("st1"), q("Amani"), kYear);
        sheet->setOpenerView(opener.get());
        sheet->start();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading(), 10000);
        QCOMPARE(sheet->summary()->value(0, "line").toString(), q("T1 — dû: $300.00 • payé: $100.00 • solde: $200.00"));
        QSignalSpy closing(sheet.get(), &PaymentSheetState::closeRequested);
        m_backend.clearRequests();
        sheet->setAmountText(q("12,5"));
        sheet->recordPayment();
        sheet->recordPayment();
        QVERIFY(sheet->busy());

        // Closed and opened again while the payment is pending.
        auto view = std::make_unique<QQuickItem>();
        sheet->setView(view.get());
        QPointer<PaymentSheetState> closed(sheet.release());
        view.reset();  // the sheet's view goes: its model goes with it
        QTRY_VERIFY(!closed);
        auto again = std::make_unique<PaymentSheetState>(q("st1"), q("Amani"), kYear);
        again->setOpenerView(opener.get());
        again->start();
        QVERIFY(again->busy());
        again->setAmountText(q("5"));
        again->recordPayment();
        QTRY_VERIFY_WITH_TIMEOUT(!again->busy(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(bodies("get_student_payment_summary_with_context").size(), std::size_t(2), 10000);
        const auto payments = bodies("record_payment_with_context");
        QCOMPARE(payments.size(), std::size_t(1));
        JCOMPARE(payments.at(0), Json::parse(R"({"p_academic_year":"2024-2025","p_amount_paid":12.5,"p_role":"Caissier",
                                                 "p_school_id":"s1","p_student_id":"st1","p_user_id":"u6"})"));
        QCOMPARE(m_notices, QStringList{});  // the closed sheet's payment completed silently
        QCOMPARE(closing.count(), 0);

        // A payment from the open sheet: its notice is shown for the opener, the field is emptied.
        QSignalSpy closingAgain(again.get(), &PaymentSheetState::closeRequested);
        again->recordPayment();
        QTRY_COMPARE_WITH_TIMEOUT(closingAgain.count(), 1, 10000);
        QCOMPARE(m_notices, QStringList{q("T1 : $12.5 (partiel)")});
        QCOMPARE(NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(), q("T1 : $12.5 (partiel)"));
        QCOMPARE(again->amountText(), QString());
    }

    // Refused amounts and a missing year send nothing; failures keep the sheet and the amount.
    void paymentRefusals_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reply");  // empty: no payment expected
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("zero") << "0,00" << "" << q("Montant invalide") << "";
        QTest::newRow("fraction of a cent") << "10.555" << "" << q("Montant invalide") << "";
        QTest::newRow("excess") << "100000" << R"({"status": 400, "error": {"code": "P0001", "message": "Montant trop élevé"}})"
                                << "" << q("Montant excédé");
        QTest::newRow("duplicate") << "5" << R"({"status": 409, "error": {"code": "23505", "message": "duplicate key"}})"
                                   << "" << q("Toutes les tranches sont soldées");
        QTest::newRow("network") << "5" << R"({"status": 502, "raw": "<html>bad gateway</html>", "content_type": "text/html"})"
                                 << q("Erreur : AppException(NETWORK): Vérifiez votre connexion internet.") << "";
    }
    void paymentRefusals() {
        QFETCH(QString, amount);
        QFETCH(QString, reply);
        QFETCH(QString, notice);
        QFETCH(QString, dialog);
        if (!reply.isEmpty()) m_backend.setProcedure("record_payment_with_context", dev::DevJson::parse(reply.toStdString()));
        auto opener = std::make_unique<QObject>();
        PaymentSheetState sheet(q("st2"), q("Bisimwa"), kYear);
        sheet.setOpenerView(opener.get());
        sheet.start();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.loading(), 10000);
        m_backend.clearRequests();
        m_notices.clear();
        QSignalSpy closing(&sheet, &PaymentSheetState::closeRequested);
        sheet.setAmountText(amount);
        sheet.recordPayment();
        if (reply.isEmpty()) {
            QTest::qWait(100);
            QCOMPARE(m_backend.requests().size(), std::size_t(0));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!sheet.busy(), 10000);
            QCOMPARE(bodies("record_payment_with_context").size(), std::size_t(1));
        }
        if (!dialog.isEmpty()) {
            QTRY_VERIFY(sheet.refusalDialog()->isPending());
            QCOMPARE(sheet.refusalDialog()->request().value("title").toString(), dialog);
            sheet.refusalDialog()->dismiss();
        }
        QTRY_COMPARE(m_notices.value(0), notice);
        QCOMPARE(closing.count(), 0);
        QCOMPARE(sheet.amountText(), amount);
        // After a transport failure the summary is asked again.
        if (QTest::currentDataTag() == QByteArray("network"))
            QTRY_COMPARE_WITH_TIMEOUT(bodies("get_student_payment_summary_with_context").size(), std::size_t(1), 10000);
    }

    // A year without a label: the summary and each payment say so and send nothing.
    void yearWithoutLabel() {
        auto opener = std::make_unique<QObject>();
        PaymentSheetState sheet(q("st3"), q("Chance"), Json::parse(R"({"id": "y1", "name": "Année 2024"})"));
        sheet.setOpenerView(opener.get());
        QCOMPARE(sheet.yearLine(), q("Année scolaire: Année 2024"));
        sheet.start();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.loading(), 10000);
        sheet.setAmountText(q("5"));
        sheet.recordPayment();
        QTRY_COMPARE(m_notices.size(), 2);
        QCOMPARE(m_notices.value(1), q("Année scolaire introuvable. Contactez l'administrateur."));
        QCOMPARE(procedures(), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestCaissierTraces)
#include "tst_caissier_traces.moc"
