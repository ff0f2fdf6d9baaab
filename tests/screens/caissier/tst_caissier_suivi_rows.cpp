// The follow-up's readers and the class report's table, without a backend: the day reply's shapes and its
// lines (both forms, negative and settled remainders, defaults), the class lines and their reader, the
// grouping of overview rows (by id, by name, split by matricule) and its order, and the report's cells,
// rounding, statuses, counts and file names.
#include "screens/caissier/suivi/caissier_suivi_rows.h"
#include "services/rapport_paiement_classe_service.h"

#include <QTest>

using namespace tavrin;
using namespace tavrin::caissier;

namespace {
// The readers take parsed values, so every reply in the data tables is kept as text and parsed
// here, inside the slot that uses it.
Json j(const char* text) { return Json::parse(text); }
QString q(const char* text) { return QString::fromUtf8(text); }

// Flattens each group to name|matricule|count, so one list comparison checks order, grouping and
// tranche totals together. The contents of the tranches are not compared.
QStringList names(const std::vector<suivi::StudentGroup>& groups) {
    QStringList out;
    for (const auto& g : groups) out << g.name + QLatin1Char('|') + g.matricule + QLatin1Char('|') + QString::number(g.tranches.size());
    return out;
}
}  // namespace

// Qt Test runs each _data slot before the slot of the same name, then calls that slot once per
// row. QFETCH and QTEST find columns by name, so a renamed column must be renamed in both places.
class TestCaissierSuiviRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each container shape of the day reply, and the entry read from each row.
    void dayShapes_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("cards");  // name|class|tranche count
        QTest::newRow("null") << "null" << QStringList{};
        // In a bare list, elements that are not objects still give a card: "x" and 3 become a dash
        // with no class and no tranches, so three elements give three cards.
        QTest::newRow("list with a text element") << R"([{"student_name":"A","class_nom":"6e","tranches":[{}]}, "x", 3])"
                                                  << QStringList{"A|6e|1", q("—||0"), q("—||0")};
        // "rows" wins over "data", and here the stray 1 is dropped, unlike in a bare list. Only B
        // is left.
        QTest::newRow("rows") << R"({"rows":[{"student_name":"B"}, 1], "data":[{"student_name":"C"}]})" << QStringList{"B||0"};
        // A null "rows" lets "data" be used. A "tranches" value that is text counts as no tranche
        // instead of failing.
        QTest::newRow("data when rows is no list") << R"({"rows":null, "data":[{"student_name":"C","tranches":"no"}]})"
                                                   << QStringList{"C||0"};
        // An object with neither container is itself the single row. The 5 among its tranches is
        // dropped, leaving 2 of 3.
        QTest::newRow("other object is one row") << R"({"student_name":"D","tranches":[{}, 5, {"tranche_name":"T2"}]})"
                                                 << QStringList{"D||2"};
        QTest::newRow("a text") << R"("rien")" << QStringList{};
    }
    void dayShapes() {
        QFETCH(QString, reply);
        QStringList cards;
        for (const Json& row : suivi::extractDayRows(j(reply.toUtf8().constData()))) {
            // The entry is the normalised form: the reply's class_nom comes out as classe_nom. The
            // reads below ask for strings, so the entry must hold text in both fields even when
            // the row had none.
            const Json e = suivi::dayEntry(row);
            cards << QString::fromStdString(e["student_name"].get<std::string>()) + QLatin1Char('|') +
                         QString::fromStdString(e["classe_nom"].get<std::string>()) + QLatin1Char('|') +
                         QString::number(e["tranches"].size());
        }
        QTEST(cards, "cards");
    }

    // A day's tranche line in both forms.
    void dayLines_data() {
        QTest::addColumn<QString>("tranche");
        QTest::addColumn<QString>("line");
        // The settled form shows only what was paid on the day. No remainder is worked out, so the
        // missing total and due amounts do not matter.
        QTest::newRow("settled") << R"({"tranche_name":"T1","is_fully_paid":true,"amount_paid":150})" << q("T1 — Soldée (Payé : 150.00$)");
        // The remainder is the due amount less everything paid so far: 500 - 250 = 250.
        // Subtracting only the day's 50 would give 450.
        QTest::newRow("open, remainder from all paid so far")
            << R"({"tranche_name":"T1","is_fully_paid":false,"amount_paid":50,"total_paid_so_far":250,"amount_due":500})"
            << q("T1 — Payé : 50.00$ — Reste : 250.00$");
        // Amounts given as text are read as numbers, and an overpayment keeps its sign: 300 - 350
        // = -50.
        QTest::newRow("negative remainder")
            << R"({"tranche_name":"T2","amount_paid":"100","total_paid_so_far":"350","amount_due":300})"
            << q("T2 — Payé : 100.00$ — Reste : -50.00$");
        // "0,3" less 0.30000000000000004 is a tiny negative number, which plain two-decimal
        // formatting would print as -0.00. The flag is the text "true", not the boolean, so the
        // open form is used.
        QTest::newRow("settled remainder is 0.00, never -0.00")
            << R"({"tranche_name":"T3","is_fully_paid":"true","amount_paid":0.1,"total_paid_so_far":0.30000000000000004,"amount_due":"0,3"})"
            << q("T3 — Payé : 0.10$ — Reste : 0.00$");
        QTest::newRow("defaults") << R"({})" << q("Tranche — Payé : 0.00$ — Reste : 0.00$");
        // The day reader strips the currency sign and the spaces and takes the comma as the
        // decimal mark, giving 1200.50. Unreadable text and null both count as 0, so the remainder
        // is 0 - 0.
        QTest::newRow("lenient texts") << R"({"amount_paid":"$ 1 200,50","amount_due":"abc","total_paid_so_far":null})"
                                       << q("Tranche — Payé : 1200.50$ — Reste : 0.00$");
        QTest::newRow("flag only when the boolean true") << R"({"is_fully_paid":1,"amount_paid":5})"
                                                         << q("Tranche — Payé : 5.00$ — Reste : 0.00$");
    }
    void dayLines() {
        QFETCH(QString, tranche);
        // The tranche is wrapped in a row so that it passes through dayEntry first, and the line
        // is built from the normalised entry. Json::array keeps the one-element list an array.
        const Json row = {{"tranches", Json::array({j(tranche.toUtf8().constData())})}};
        const Json entry = suivi::dayEntry(row);
        QTEST(suivi::dayTrancheLine(entry["tranches"][0]), "line");
    }

    // A class line: the overview's reader (decimal comma read, nothing else removed, unreadable as 0).
    void classLines_data() {
        QTest::addColumn<QString>("tranche");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("paid");
        QTest::newRow("numbers") << R"({"tranche_name":"T1","amount_paid":1200,"amount_due":1500})" << q("T1 — 1200.00$ / 1500.00$") << false;
        QTest::newRow("decimal comma") << R"({"tranche_name":"T1","amount_paid":"1200,5","amount_due":"1500","is_fully_paid":true})"
                                       << q("T1 — 1200.50$ / 1500.00$") << true;
        // The numeric name 2 is shown as text. "1 200" gives 0 because this reader does not remove
        // the space, whereas the day reader removes it; the two must not be swapped.
        QTest::newRow("grouped text is 0") << R"({"tranche_name":2,"amount_paid":"1 200","amount_due":null})"
                                           << q("2 — 0.00$ / 0.00$") << false;
        // Only the boolean true marks a tranche as paid; the text "true" does not.
        QTest::newRow("missing") << R"({"is_fully_paid":"true"})" << q("Tranche — 0.00$ / 0.00$") << false;
    }
    void classLines() {
        QFETCH(QString, tranche);
        const Json t = j(tranche.toUtf8().constData());
        // QTEST leaves the slot on a mismatch, so the paid flag is checked only once the line has
        // matched.
        QTEST(suivi::classTrancheLine(t), "line");
        QTEST(suivi::fullyPaid(t), "paid");
    }

    void overviewShapes_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("rows");
        QTest::newRow("null") << "null" << 0;
        // Unlike the day reader, this one drops elements that are not objects even from a bare
        // list: 2 of 3 remain.
        QTest::newRow("list, objects only") << R"([{"a":1}, "x", {"b":2}])" << 2;
        // The three lists have 1, 2 and 3 elements, so the count alone tells which one was taken.
        QTest::newRow("students first") << R"({"students":[{}], "rows":[{},{}], "data":[{},{},{}]})" << 1;
        QTest::newRow("rows when students is no list") << R"({"students":{}, "rows":[{},{}]})" << 2;
        QTest::newRow("data") << R"({"data":[{},{},{}]})" << 3;
        // With none of the three containers present, the object itself is the one row.
        QTest::newRow("one row") << R"({"student_name":"A"})" << 1;
    }
    void overviewShapes() {
        QFETCH(QString, reply);
        QTEST(int(suivi::extractOverviewRows(j(reply.toUtf8().constData())).size()), "rows");
    }

    // Grouping and order: ids first, else names split by different matricules; character-code order.
    void grouping_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("groups");  // name|matricule|tranche count
        // By code point, Z (U+005A) comes before a (U+0061), and É (U+00C9) after both. Émile has
        // no "tranches" key, so the row itself counts as one tranche, while the empty list of
        // adèle counts as none.
        QTest::newRow("capitals first, accents after z")
            << R"([{"student_name":"adèle","tranches":[]},{"student_name":"Émile"},{"student_name":"Zoé","tranches":[{},{}]}])"
            << QStringList{q("Zoé||2"), q("adèle||0"), q("Émile||1")};
        QTest::newRow("one row per tranche merges by name")
            << R"([{"student_name":"B","matricule":"M2","tranche_name":"T1"},{"student_name":"A","tranche_name":"T1"},
                   {"student_name":"B","matricule":"M2","tranche_name":"T2"}])"
            << QStringList{"A||1", "B|M2|2"};
        // The third row has no matricule but joins s2 by its id, giving 1 + 1 = 2. Both groups
        // have the same name, and s2 still comes before s1, so the id does not settle the order.
        QTest::newRow("namesakes with different ids stay apart, in order")
            << R"([{"student_id":"s2","student_name":"Kabila Jean","matricule":"X","tranches":[{}]},
                   {"student_id":"s1","student_name":"Kabila Jean","matricule":"Y","tranches":[{},{}]},
                   {"student_id":"s2","student_name":"Kabila Jean","tranches":[{}]}])"
            << QStringList{"Kabila Jean|X|2", "Kabila Jean|Y|2"};
        // The matricule is also read from "student_matricule" and "registration". The last row has
        // none, so it joins the first group of that name: A1 ends with 2 and B2 with 1.
        QTest::newRow("different matricules split a name; none joins the first")
            << R"([{"student_name":"N","student_matricule":"A1","tranches":[{}]},{"student_name":"N","registration":"B2","tranches":[{}]},
                   {"student_name":"N","tranches":[{}]}])"
            << QStringList{"N|A1|2", "N|B2|1"};
        // An empty matricule is not a different one, so the second row joins the group and gives
        // it M.
        QTest::newRow("a later matricule fills an empty one")
            << R"([{"student_name":"P","tranches":[{}]},{"student_name":"P","matricule":"M","tranches":[{}]}])"
            << QStringList{"P|M|2"};
        QTest::newRow("no name") << R"([{"tranches":[1, {}]}])" << QStringList{q("—||1")};
    }
    void grouping() {
        QFETCH(QString, rows);
        const Json list = j(rows.toUtf8().constData());
        QTEST(names(suivi::groupByStudent(std::vector<Json>(list.begin(), list.end()))), "groups");
    }

    // A row per tranche keeps its values as given, for the line and the report.
    void rowAsTranche() {
        const auto t = suivi::rowTranches(j(R"({"student_name":"A","amount_paid":"12,5","is_fully_paid":true})"));
        // The size is checked first because a failed QCOMPARE leaves the slot, so t[0] is never
        // read from an empty list.
        QCOMPARE(t.size(), std::size_t(1));
        // The comma text stays text and the missing due amount becomes null, not 0. Turning them
        // into numbers is left to whoever reads the tranche; only the missing name gets its
        // default here.
        QVERIFY(t[0] == j(R"({"tranche_name":"Tranche","amount_paid":"12,5","amount_due":null,"is_fully_paid":true})"));
    }

    // The report's table: headers, cells under their own tranche, rounding, statuses and the count.
    void reportTable_data() {
        QTest::addColumn<QString>("students");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("fullyPaid");
        QTest::newRow("no student: no table") << "[]" << QStringList{} << QList<QStringList>{} << 0;
        // With no tranche there is nothing left to pay, so the student is marked settled and
        // counted.
        QTest::newRow("one student without tranches")
            << R"([{"name":"A"}])" << QStringList{"#", q("Élève"), "Matricule", "Statut"}
            << QList<QStringList>{{"1", "A", "", q("Soldé")}} << 1;
        // Cells show whole amounts, so 1200.5 becomes 1201. The status comes from the amounts,
        // since no flag is given: A stays open with 1200.5 of 1500, while B has paid at least what
        // is due in both tranches.
        QTest::newRow("rounding, comma read as the page does, overpaid")
            << R"([{"name":"A","matricule":"M1","tranches":[{"tranche_name":"T1","amount_paid":1200.5,"amount_due":1500},
                                                           {"tranche_name":"T2","amount_paid":"1200,50","amount_due":"1200,50"}]},
                   {"name":"B","tranches":[{"tranche_name":"T1","amount_paid":2000,"amount_due":1500},
                                           {"tranche_name":"T2","amount_paid":"1300","amount_due":1200.5}]}])"
            << QStringList{"#", q("Élève"), "Matricule", "T1", "T2", "Statut"}
            << QList<QStringList>{{"1", "A", "M1", "1201$/1500$", "1201$/1201$", "En cours"},
                                  {"2", "B", "", "2000$/1500$", "1300$/1201$", q("Soldé")}}
            << 1;
        // A sets T1 and T2. B reuses T2, appends T3, then needs a second T2 column for its repeat.
        // Columns a student lacks stay empty and do not count against the status. C reads "x" as
        // 0, and 0 of 0 is settled, so the count is A and C.
        QTest::newRow("cells under their own header; further names appended; repeats by occurrence")
            << R"([{"name":"A","tranches":[{"tranche_name":"T1","amount_paid":1,"amount_due":1},{"tranche_name":"T2","amount_paid":2,"amount_due":2}]},
                   {"name":"B","tranches":[{"tranche_name":"T2","amount_paid":5,"amount_due":6},{"tranche_name":"T3","amount_paid":3,"amount_due":3},
                                           {"tranche_name":"T2","amount_paid":7,"amount_due":7}]},
                   {"name":"C","tranches":[{"amount_paid":"x","amount_due":0}]}])"
            << QStringList{"#", q("Élève"), "Matricule", "T1", "T2", "T3", "T2", "Tranche", "Statut"}
            << QList<QStringList>{{"1", "A", "", "1$/1$", "2$/2$", "", "", "", q("Soldé")},
                                  {"2", "B", "", "", "5$/6$", "3$/3$", "7$/7$", "", "En cours"},
                                  {"3", "C", "", "", "", "", "", "0$/0$", q("Soldé")}}
            << 2;
        // Names are compared as displayed: 2 and "2" share a column, and so do null and the
        // default "Tranche". Otherwise B's cells would land in extra columns.
        QTest::newRow("a name as a number or as its text, no name or the default name: one column each")
            << R"([{"name":"A","tranches":[{"tranche_name":2,"amount_paid":1,"amount_due":1},{"tranche_name":null,"amount_paid":1,"amount_due":2}]},
                   {"name":"B","tranches":[{"tranche_name":"2","amount_paid":3,"amount_due":3},{"tranche_name":"Tranche","amount_paid":4,"amount_due":4}]}])"
            << QStringList{"#", q("Élève"), "Matricule", "2", "Tranche", "Statut"}
            << QList<QStringList>{{"1", "A", "", "1$/1$", "1$/2$", "En cours"}, {"2", "B", "", "3$/3$", "4$/4$", q("Soldé")}}
            << 1;
    }
    void reportTable() {
        QFETCH(QString, students);
        const Json list = j(students.toUtf8().constData());
        const auto table = RapportPaiementClasseService::buildTable(std::vector<Json>(list.begin(), list.end()));
        QTEST(table.headers, "headers");
        QTEST(table.rows, "rows");
        QTEST(table.fullyPaid, "fullyPaid");
    }

    void fileNames_data() {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("file");
        QTest::newRow("blanks") << "6e A" << "2024-2025" << "paiements_6e_A_2024-2025.pdf";
        // The separator before the year stays even when the year is empty, hence the underscore
        // before the extension. Accented letters are kept.
        QTest::newRow("empty year") << q("1ère B") << "" << q("paiements_1ère_B_.pdf");
        QTest::newRow("slashes") << "6/A\\B" << "2024/2025" << "paiements_6_A_B_2024_2025.pdf";
        // Each forbidden character gives its own underscore and runs are not merged: the question
        // mark and quote after c give two. After z, one comes from the newline and one is the
        // separator.
        QTest::newRow("other forbidden and control characters") << "a:b*c?\"d<e>f|g\tz\n" << "y\x01" << "paiements_a_b_c__d_e_f_g_z__y_.pdf";
    }
    void fileNames() {
        QFETCH(QString, className);
        QFETCH(QString, year);
        QTEST(RapportPaiementClasseService::fileName(className, year), "file");
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCaissierSuiviRows)
#include "tst_caissier_suivi_rows.moc"
