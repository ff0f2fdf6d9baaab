// How the cashier's screens read backend rows: tranche labels, amounts, periods, locks and classes; the
// payment summary's shapes and lines; the active-student filter; the payment's spread and the routing of
// its failures.
#include "core/app_exception.h"
#include "core/time_zones.h"
#include "screens/caissier/paiements/caissier_classe_eleves_page.h"
#include "screens/caissier/paiements/caissier_enregistrer_paiement_sheet.h"
#include "screens/caissier/paiements/caissier_paiements_screen.h"
#include "screens/caissier/tranches/caissier_tranche_rows.h"
#include "services/class_lists.h"
#include "support/test_support.h"

#include <QTest>

using namespace tavrin;
using namespace tavrin::caissier;
using Refusal = PaymentSheetState::Refusal;

namespace {
Json js(const char* text) { return Json::parse(text); }
QString q(const char* text) { return QString::fromUtf8(text); }
// The id c9 used in the rows below is absent on purpose: it stands for a class whose name can't be
// looked up.
const QHash<QString, QString> kNames{{q("c1"), q("1ère A")}, {q("c2"), q("2ème B")}};
}  // namespace

// Most tests here come in pairs: a _data function fills a table, and the function of the same name
// runs once per row. They call the reading functions directly on parsed JSON, with no window and
// no backend.
class TestCaissierRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // periodBounds changes the time zone of the whole process, so it is put back at the end.
    void cleanupTestCase() { test::setDeviceTimeZone("UTC"); }

    void trancheCard_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("amount");  // empty: no amount line
        QTest::addColumn<bool>("locked");
        // The index counts from 0 and the label from 1: index 0 gives "1ère", index 2 "3ème" and
        // index 9 "10ème".
        QTest::newRow("first, no label") << R"({"amount": 1200})" << 0 << q("1ère Tranche") << q("$1,200.00") << false;
        // A null key counts as absent: label and name are both passed over for the ordinal, and
        // the amount is found under "montant".
        QTest::newRow("third, null label") << R"({"label": null, "name": null, "montant": 0.5})" << 2 << q("3ème Tranche") << q("$0.50") << false;
        QTest::newRow("tenth") << R"({})" << 9 << q("10ème Tranche") << QString() << false;
        QTest::newRow("name when label null") << R"({"label": null, "name": "Minerval"})" << 0 << q("Minerval") << QString() << false;
        QTest::newRow("numeric label") << R"({"label": 2})" << 0 << q("2") << QString() << false;
        // Text amounts may use a blank for thousands and a comma for decimals, so "1 200,50" is
        // 1200.50. The next row mixes a comma and a point; it gives no amount at all rather than a
        // misread one.
        QTest::newRow("blank-grouped text") << R"({"amount": "1 200,50"})" << 0 << q("1ère Tranche") << q("$1,200.50") << false;
        QTest::newRow("comma-grouped text") << R"({"amount": "1,200.50"})" << 0 << q("1ère Tranche") << QString() << false;
        // A negative amount is kept, with its sign before the dollar.
        QTest::newRow("null amount, next key") << R"({"amount": null, "fee_amount": -50})" << 0 << q("1ère Tranche") << q("-$50.00") << false;
        // Just the JSON value true locks a tranche; the text "true" and the number 1 in the next
        // two rows leave it editable.
        QTest::newRow("locked by true") << R"({"has_payments": true})" << 0 << q("1ère Tranche") << QString() << true;
        QTest::newRow("text true is editable") << R"({"has_payments": "true"})" << 0 << q("1ère Tranche") << QString() << false;
        QTest::newRow("number 1 is editable") << R"({"has_payments": 1})" << 0 << q("1ère Tranche") << QString() << false;
    }
    void trancheCard() {
        QFETCH(QString, row);
        QFETCH(int, index);
        const Json r = Json::parse(row.toStdString());
        // QTEST compares with the current row's column of that name, which is why the expected
        // columns aren't fetched above.
        QTEST(trancheLabel(r, index), "label");
        const auto amount = trancheAmount(r);
        // A missing amount becomes the empty text used in the table, which keeps it distinct from
        // an amount of zero.
        QTEST(amount ? money::dollars(*amount) : QString(), "amount");
        QTEST(trancheLocked(r), "locked");
    }

    // A bare day is that day in every zone (card and form); a time shows its Kinshasa day on the card.
    void periodBounds_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QDate>("formDay");
        for (const QByteArray& zone : test::deviceTimeZones()) {
            QTest::addRow("%s bare day", zone.constData()) << zone << q("\"2024-09-01\"") << q("01/09/2024") << QDate(2024, 9, 1);
            // 23:30 UTC is 00:30 the next day in Kinshasa (UTC+1), so the card shows 2 September
            // in every zone. The form's day depends on the device's zone, so the column holds an
            // invalid date as a marker and the test works it out.
            QTest::addRow("%s time late UTC", zone.constData())
                << zone << q("\"2024-09-01T23:30:00Z\"") << q("02/09/2024")
                << QDate();  // the instant's device-local day
        }
    }
    void periodBounds() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, value);
        // Must come before readBound(), which takes the form's day from the device's zone.
        test::setDeviceTimeZone(zone);
        const auto bound = readBound(Json::parse(value.toStdString()));
        QVERIFY(bound);
        QTEST(cardDayText(*bound), "card");
        QFETCH(QDate, formDay);
        // Computed under the zone just set: a device on UTC gets 1 September, one on UTC+1 gets 2
        // September.
        if (!formDay.isValid()) formDay = QDateTime(QDate(2024, 9, 1), QTime(23, 30), Qt::UTC).toLocalTime().date();
        QCOMPARE(bound->day, formDay);
    }

    void unreadableBounds() {
        QVERIFY(!readBound(js("null")));
        QVERIFY(!readBound(js("\"demain\"")));
        // A day that doesn't exist is refused, not rolled over into March.
        QVERIFY(!readBound(js("\"2024-02-30\"")));
        QVERIFY(!trancheStart(js(R"({"start_date": null, "date_debut": "x"})")));
        // The null start_date is skipped and "debut" is read instead. In the line above, the value
        // under the later key is unreadable, so there is no start.
        QCOMPARE(trancheStart(js(R"({"start_date": null, "debut": "2025-01-06"})"))->day, QDate(2025, 1, 6));
    }

    void trancheClasses_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("names");
        // Numeric ids become text, 7 to "7". A name carried by the row wins over the lookup: c1
        // gives "A" here, not "1ère A".
        QTest::newRow("class maps with names") << R"({"classes": [{"id": "c1", "nom": "A"}, {"id": 7, "class_name": "B"}]})"
                                               << QStringList{"c1", "7"} << QStringList{"A", "B"};
        // The unknown c9 keeps its place among the ids but adds no name: three ids, two names. The
        // two lists can't be paired by position.
        QTest::newRow("class maps by id") << R"({"classes": [{"id": "c1"}, {"id": "c9"}, {"id": "c2"}]})"
                                          << QStringList{"c1", "c9", "c2"} << QStringList{q("1ère A"), q("2ème B")};
        // Plain texts in a class list are names, not ids; the number and the null are dropped.
        QTest::newRow("texts in the list") << R"({"target_classes": ["6e A", 5, null]})" << QStringList{}
                                           << QStringList{"6e A"};
        QTest::newRow("null list, next key") << R"({"classes": null, "class_list": [{"id": "c2"}]})"
                                             << QStringList{"c2"} << QStringList{q("2ème B")};
        QTest::newRow("class ids") << R"({"class_ids": ["c2", null, "c9", "c1"]})" << QStringList{"c2", "c9", "c1"}
                                   << QStringList{q("2ème B"), q("1ère A")};
        QTest::newRow("classes_ids when class_ids null") << R"({"class_ids": null, "classes_ids": ["c1"]})"
                                                         << QStringList{"c1"} << QStringList{q("1ère A")};
        // The text is split on commas and trimmed, and the empty piece after the last comma is
        // left out.
        QTest::newRow("names text, trailing comma") << R"({"class_names": "6e A, 6e B,"})" << QStringList{}
                                                    << QStringList{"6e A", "6e B"};
        // The id is still returned, but as it yields no name the reader moves on to the names
        // text.
        QTest::newRow("unknown ids fall to names text") << R"({"class_ids": ["c9"], "classe_noms": "X"})"
                                                        << QStringList{"c9"} << QStringList{"X"};
        QTest::newRow("nothing") << R"({"classes": "c1"})" << QStringList{} << QStringList{};
    }
    void trancheClasses() {
        QFETCH(QString, row);
        const Json r = Json::parse(row.toStdString());
        QTEST(trancheClassIds(r), "ids");
        QTEST(trancheClassNames(r, kNames), "names");
    }

    void classRowNames() {
        const Json classes = js(R"([{"id": "c1", "nom": "A"}, {"id": "c2", "class_name": "B"}, {"nom": "C"},
                                    {"id": "c4", "nom": null, "label": "D"}, {"id": "c5", "class_nom": "E"}])");
        const QHash<QString, QString> map = class_lists::classNameMap(classes);
        // Of five rows, c1 and c4 enter the map: one row has no id, and "class_name" (c2) and
        // "class_nom" (c5) aren't keys this map reads.
        QCOMPARE(map.size(), 2);
        QCOMPARE(map.value("c1"), q("A"));
        QCOMPARE(map.value("c4"), q("D"));
        // The pickers read different keys: both names below come from rows the map left out, and
        // "class_nom" counts for the create picker but not for the edit picker.
        QCOMPARE(className(classes[1], ClassNameKeys::EditPicker), std::optional<QString>(q("B")));
        QCOMPARE(className(classes[4], ClassNameKeys::EditPicker), std::nullopt);
        QCOMPARE(className(classes[4], ClassNameKeys::CreatePicker), std::optional<QString>(q("E")));
        QCOMPARE(PaiementsScreenState::classNameFrom(classes[4]), q("E"));
        // A row with no name gets the fallback word, where className() reports nothing.
        QCOMPARE(PaiementsScreenState::classNameFrom(js(R"({"id": "x"})")), q("Classe"));
    }

    void activeFilter_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("kept");
        QTest::newRow("no flag") << R"({"id": 1})" << true;
        // The null is_active doesn't settle the matter; the reader goes on to "active", whose
        // false drops the student. When all flags are null, as in the next row, the student is
        // kept.
        QTest::newRow("null flag counts as missing") << R"({"is_active": null, "active": false})" << false;
        QTest::newRow("all null") << R"({"is_active": null, "status": null})" << true;
        QTest::newRow("true") << R"({"is_active": true})" << true;
        QTest::newRow("false") << R"({"is_active": false})" << false;
        QTest::newRow("Inactive") << R"({"status": "Inactive"})" << false;
        QTest::newRow("ACTIF") << R"({"status": "ACTIF"})" << true;
        QTest::newRow("number 1") << R"({"status": 1})" << true;
        QTest::newRow("number 0") << R"({"status": 0})" << false;
        // A text that isn't one of the active words drops the student, while case doesn't matter:
        // "ACTIF" and "True" are kept.
        QTest::newRow("suspendu") << R"({"active": "suspendu"})" << false;
        QTest::newRow("text true") << R"({"active": "True"})" << true;
    }
    void activeFilter() {
        QFETCH(QString, row);
        QTEST(ClasseElevesPageState::isActiveStudent(Json::parse(row.toStdString())), "kept");
    }

    void summaryShapes_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("rows");  // -1: not an accepted shape
        QTest::newRow("nothing") << "null" << 0;
        QTest::newRow("list") << R"([{"label": "a"}, {"label": "b"}])" << 2;
        // "summary" comes before "rows", so the count is 3 and not 1; a null summary, as in the
        // next row, lets "rows" be used.
        QTest::newRow("summary") << R"({"summary": [{}, {}, {}], "rows": [{}]})" << 3;
        QTest::newRow("null summary, rows") << R"({"summary": null, "rows": [{}]})" << 1;
        QTest::newRow("items") << R"({"items": [{}]})" << 1;
        // A map whose summary isn't a list is still an accepted reply with no rows, unlike the
        // bare text at the end, which is refused with -1.
        QTest::newRow("summary not a list") << R"({"summary": 5})" << 0;
        // A map with none of the list keys is itself taken as one row.
        QTest::newRow("single map") << R"({"label": "Inscription", "amount_due": 50})" << 1;
        QTest::newRow("a text") << R"("oops")" << -1;
    }
    void summaryShapes() {
        QFETCH(QString, reply);
        QFETCH(int, rows);
        const auto list = PaymentSheetState::summaryRows(Json::parse(reply.toStdString()));
        QCOMPARE(list ? int(list->size()) : -1, rows);
    }

    void summaryLines_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("line");
        // With no balance key the balance is worked out: 300 - 100 = 200.
        QTest::newRow("balance from due and paid") << R"({"label": "T1", "amount_due": 300, "amount_paid": 100})" << 0
                                                   << q("T1 — dû: $300.00 • payé: $100.00 • solde: $200.00");
        // A balance of 0 is a value, not a gap; treating it as missing would show $200.00.
        QTest::newRow("balance key 0 wins") << R"({"label": "T1", "amount_due": 300, "amount_paid": 100, "remaining": 0})" << 0
                                            << q("T1 — dû: $300.00 • payé: $100.00 • solde: $0.00");
        // Missing amounts show a dash, yet count as zero for the balance. Index 1 gives "Tranche
        // 2".
        QTest::newRow("nothing due or paid") << R"({})" << 1 << q("Tranche 2 — dû: — • payé: — • solde: $0.00");
        // 0.3 - 0.1 falls just short of 0.2 in binary floating point; the line must still show
        // $0.20.
        QTest::newRow("exact cents") << R"({"tranche_name": "T", "due": 0.3, "paid": 0.1})" << 0
                                     << q("T — dû: $0.30 • payé: $0.10 • solde: $0.20");
        // The null amount_due gives way to "total": 1200.50 - 200 = 1000.50.
        QTest::newRow("texts, null keys skipped") << R"({"label": null, "name": "N", "amount_due": null, "total": "1 200,50", "recu": "200"})" << 0
                                                  << q("N — dû: $1,200.50 • payé: $200.00 • solde: $1,000.50");
        // An unreadable balance is treated like a missing one, so 10 - 4 = 6 is shown.
        QTest::newRow("unreadable balance falls back") << R"({"amount_due": 10, "amount_paid": 4, "solde": "n/a"})" << 0
                                                       << q("Tranche 1 — dû: $10.00 • payé: $4.00 • solde: $6.00");
    }
    void summaryLines() {
        QFETCH(QString, row);
        QFETCH(int, index);
        QTEST(PaymentSheetState::formatLine(Json::parse(row.toStdString()), index), "line");
    }

    void spread_data() {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("text");
        // Amounts appear as the reply gives them, 50.5 and not 50.50. The text "true" doesn't mark
        // a tranche as settled, so T2 stays partial.
        QTest::newRow("two entries")
            << R"({"repartition": [{"tranche_name": "T1", "amount_applied": 150, "tranche_soldee": true},
                                    {"tranche_name": "T2", "amount_applied": 50.5, "tranche_soldee": "true"}]})"
            << q("T1 : $150 (soldée)\nT2 : $50.5 (partiel)");
        // A real keeps its decimal, 100.0, where the integer 150 above has none. The missing name
        // leaves the start of the line empty.
        QTest::newRow("whole real, missing name") << R"({"repartition": [{"amount_applied": 100.0}]})" << q(" : $100.0 (partiel)");
        // The amount has nine significant digits; the usual six would turn it into 1.23457e+06.
        QTest::newRow("no six-digit rounding") << R"({"repartition": [{"tranche_name": "T", "amount_applied": 1234567.25, "tranche_soldee": false}]})"
                                               << q("T : $1234567.25 (partiel)");
        QTest::newRow("empty repartition") << R"({"repartition": []})" << q("Paiement enregistré avec succès");
        QTest::newRow("no map") << R"(true)" << q("Paiement enregistré avec succès");
    }
    void spread() {
        QFETCH(QString, result);
        QTEST(PaymentSheetState::spreadText(Json::parse(result.toStdString())), "text");
    }

    void failureRouting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("refusal");
        // The enum is stored as int, so the table needs no registered type and a failure prints
        // both numbers.
        QTest::newRow("excess") << AppException(q("Montant trop élevé"), q("P0001")).toString() << int(Refusal::Excess);
        QTest::newRow("upper-case accent") << q("Exception: LE MONTANT EXCÈDE LE SOLDE") << int(Refusal::Excess);
        // The text matches both kinds of refusal, so the test for an excess has to run before the
        // one for a settled tranche.
        QTest::newRow("both: excess first") << q("AppException(X): overpaid, déjà soldée") << int(Refusal::Excess);
        QTest::newRow("settled") << q("AppException(P0001): FULLY PAID") << int(Refusal::Settled);
        // Accented capitals must be lowered too: folding ASCII letters alone would leave "DÉJÀ"
        // unmatched.
        QTest::newRow("DÉJÀ lower-cased") << q("AppException(P0001): DÉJÀ PAYÉ") << int(Refusal::Settled);
        QTest::newRow("duplicate") << AppException::duplicate().toString() << int(Refusal::Settled);
        // A text that matches neither kind falls to Other.
        QTest::newRow("network") << AppException::network().toString() << int(Refusal::Other);
    }
    void failureRouting() {
        QFETCH(QString, text);
        QTEST(int(PaymentSheetState::refusalOf(text)), "refusal");
    }
};

// No window is opened, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestCaissierRows)
#include "tst_caissier_rows.moc"
