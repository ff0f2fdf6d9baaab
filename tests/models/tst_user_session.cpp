/*
 * Checks that a session read from JSON text is written back in one fixed compact form, and that
 * unusable text makes the read throw. Each test takes its rows from the function of the same name
 * ending in _data, and runs once per row. The tests share no state, so rows can be added or moved
 * freely.
 */
#include "models/user_session.h"

#include <QTest>

using namespace tavrin;

class TestUserSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void jsonFormIsCompactAndOrdered_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The input keys are shuffled, so the order of the output has to come from the writer and
        // not from the text that was read.
        QTest::newRow("null matricule")
            << QStringLiteral(R"({"matricule":null,"schoolName":"Ecole A","fullName":"Jean K","schoolId":"s1","role":"Professeur","userId":"u1"})")
            << QStringLiteral(R"({"userId":"u1","role":"Professeur","schoolId":"s1","fullName":"Jean K","schoolName":"Ecole A","matricule":null})");
        // An absent matricule and an explicit null end up the same: the key is still written, with
        // null.
        QTest::newRow("missing matricule")
            << QStringLiteral(R"({"userId":"u1","role":"Parent","schoolId":"s1","fullName":"A","schoolName":"B"})")
            << QStringLiteral(R"({"userId":"u1","role":"Parent","schoolId":"s1","fullName":"A","schoolName":"B","matricule":null})");
        QTest::newRow("matricule and accents")
            << QStringLiteral(R"({"userId":"u1","role":"Caissier","schoolId":"s1","fullName":"Élodie Ngoma","schoolName":"Collège Sainte-Thérèse","matricule":"M-01"})")
            << QStringLiteral(R"({"userId":"u1","role":"Caissier","schoolId":"s1","fullName":"Élodie Ngoma","schoolName":"Collège Sainte-Thérèse","matricule":"M-01"})");
    }
    void jsonFormIsCompactAndOrdered() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(UserSession::fromJson(input).toJson(), expected);
    }

    void badMapsFail_data() {
        QTest::addColumn<QString>("input");
        // Unlike matricule, fullName may not be left out.
        QTest::newRow("missing fullName") << QStringLiteral(R"({"userId":"u","role":"r","schoolId":"s","schoolName":"n"})");
        QTest::newRow("number userId") << QStringLiteral(R"({"userId":1,"role":"r","schoolId":"s","fullName":"f","schoolName":"n"})");
        // Null is accepted for matricule, but a number is refused rather than turned into the text
        // "3".
        QTest::newRow("matricule number") << QStringLiteral(R"({"userId":"u","role":"r","schoolId":"s","fullName":"f","schoolName":"n","matricule":3})");
        QTest::newRow("array") << QStringLiteral("[]");
        QTest::newRow("truncated") << QStringLiteral(R"({"userId":"u")");
    }
    void badMapsFail() {
        QFETCH(QString, input);
        QVERIFY_THROWS_EXCEPTION(std::exception, UserSession::fromJson(input));
    }
};

QTEST_GUILESS_MAIN(TestUserSession)
#include "tst_user_session.moc"
