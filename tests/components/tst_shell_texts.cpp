// The title bar's initials and the offline band's date text.
#include "components/app_bar.h"
#include "components/initials.h"
#include "components/offline_banner.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace tavrin;

class TestShellTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only blanks") << "    " << "";
        QTest::newRow("one word") << "ab" << "A";
        // Just the first two words count: the E of "ef" is left out.
        QTest::newRow("three words") << "ab cd ef" << "AC";
        QTest::newRow("runs of blanks around and between") << "   ab    cd  " << "AC";
        QTest::newRow("accented, lower case") << "élodie ngoma" << "ÉN";
        // Split at spaces, this gives "ab", a tab and "cd". If the tab were kept, it would take
        // the second of the two places and push out the C.
        QTest::newRow("a part that is only a tab is dropped") << "ab \t cd" << "AC";
        // U+1D49C takes two UTF-16 units, so cutting after one QChar would leave half a surrogate
        // pair.
        QTest::newRow("a character outside the basic plane stays whole") << "\U0001D49C b" << "\U0001D49CB";
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // The free function and the app bar's static one must agree on each row.
        QCOMPARE(initialsOf(name), expected);
        QCOMPARE(TavAppBarState::getInitials(name), expected);
    }

    void studentInitialsFallBack() {
        // The second argument stands in when no initials can be made; a single word still gives
        // its one letter.
        QCOMPARE(initialsOf(QStringLiteral("  "), QStringLiteral("?")), QStringLiteral("?"));
        QCOMPARE(initialsOf(QStringLiteral("kabila"), QStringLiteral("?")), QStringLiteral("K"));
    }

    void avatarFollowsTheSessionAnswer() {
        TavAppBarState bar;
        QSignalSpy spy(&bar, &TavAppBarState::initialsChanged);
        // The fourth value is fullName, blank here and replaced below.
        UserSession session{QStringLiteral("u1"), QStringLiteral("Parent"), QStringLiteral("s1"),
                            QStringLiteral("   "), QStringLiteral("École"), std::nullopt};
        bar.setSession(session);
        QVERIFY(!bar.showAvatar());  // a name of blanks gives no avatar
        session.fullName = QStringLiteral("Jean Kasongo");
        bar.setSession(session);
        QCOMPARE(bar.initials(), QStringLiteral("JK"));
        QVERIFY(bar.showAvatar());
        // Having no session must also clear the initials left by the previous one.
        bar.setSession(std::nullopt);
        QVERIFY(!bar.showAvatar());
        // Blank initials equal the starting ones, so the first setSession() is silent. The change
        // to JK and the change back to empty give the two signals.
        QCOMPARE(spy.count(), 2);
    }

    void bannerDate_data() {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded day, month, hour, minute")
            << QDateTime(QDate(2025, 3, 5), QTime(9, 7)) << "05/03/2025 à 09h07";
        QTest::newRow("year end") << QDateTime(QDate(2024, 12, 31), QTime(23, 5)) << "31/12/2024 à 23h05";
        // This offset is five hours behind UTC: turned into UTC, 00:30 would read 05h30.
        QTest::newRow("no change of zone: kept in its own offset")
            << QDateTime(QDate(2025, 1, 1), QTime(0, 30), QTimeZone(-5 * 3600)) << "01/01/2025 à 00h30";
        // Day and month are padded to two digits, but the year stays 999 and does not become 0999.
        QTest::newRow("year below 1000 unpadded") << QDateTime(QDate(999, 1, 2), QTime(3, 4)) << "02/01/999 à 03h04";
    }
    void bannerDate() {
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        QCOMPARE(OfflineBanner::formatDate(when), expected);
    }

    void bannerWithoutDate() {
        QCOMPARE(OfflineBanner::formatDate(std::nullopt), QStringLiteral("Non disponible"));
        // A missing date still gives the whole sentence, with formatDate()'s wording in the date's
        // place.
        QCOMPARE(OfflineBanner::text(std::nullopt),
                 QStringLiteral("Données hors ligne - dernière mise à jour : Non disponible"));
        QCOMPARE(OfflineBanner::text(QDateTime(QDate(2024, 12, 31), QTime(23, 5))),
                 QStringLiteral("Données hors ligne - dernière mise à jour : 31/12/2024 à 23h05"));
    }
};

QTEST_GUILESS_MAIN(TestShellTexts)
#include "tst_shell_texts.moc"
