/*
 * Checks how the router picks a page from a path, a role and a session. The pure rules (home of a
 * role, first location, redirect, route table) are called as static functions, with rows from the
 * matching "_data" slot. One test builds the shared Router instance and drives it through
 * AuthNotifier, to show that the same rules hold when the session changes while the app runs.
 */
#include "routing/router.h"
#include "services/account_storage_service.h"
#include "services/auth_notifier.h"
#include "support/await.h"
#include "support/test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace tavrin;

// Lets QTest keep an optional session in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(std::optional<tavrin::UserSession>)

namespace {
// Only the role and the user id vary, since the tests turn on these two; the other fields are
// fixed filler. The result always holds a session, so rows without one use an empty optional.
std::optional<UserSession> sessionOf(const QString& role, const QString& userId = QStringLiteral("u1")) {
    return UserSession{userId, role, QStringLiteral("s1"), QStringLiteral("Jean Kabila"), QStringLiteral("École"), {}};
}
}  // namespace

class TestRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::isolateAppFolders(); }

    void homeRoutes_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("home");
        QTest::newRow("Parent") << "Parent" << "/parent/home";
        QTest::newRow("Professeur") << "Professeur" << "/professeur/home";
        QTest::newRow("Surveillant") << "Surveillant" << "/surveillant/home";
        // The path cannot be had by lower-casing the role: Directeur_Discipline leads to
        // /directeur/home and Secretaire_Prefet, below, to /secretaire/home.
        QTest::newRow("Directeur_Discipline") << "Directeur_Discipline" << "/directeur/home";
        QTest::newRow("Secretaire_Prefet") << "Secretaire_Prefet" << "/secretaire/home";
        QTest::newRow("Caissier") << "Caissier" << "/caissier/home";
        // Roles are matched by exact case, so "professeur" is as unknown as "Concierge". Both give
        // the sign-in page and not an error.
        QTest::newRow("lower case") << "professeur" << "/auth/login";
        QTest::newRow("unknown") << "Concierge" << "/auth/login";
        QTest::newRow("empty") << "" << "/auth/login";
    }
    void homeRoutes() {
        QFETCH(QString, role);
        QFETCH(QString, home);
        QCOMPARE(Router::homeRouteFor(role), home);
    }

    void initialLocation_data() {
        QTest::addColumn<bool>("accounts");
        QTest::addColumn<std::optional<UserSession>>("session");
        QTest::addColumn<QString>("expected");
        // Remembered accounts are weighed before the session: even a valid Caissier session does
        // not skip the account selection.
        QTest::newRow("accounts win over a session") << true << sessionOf("Caissier") << "/account-selection";
        QTest::newRow("accounts, no session") << true << std::optional<UserSession>() << "/account-selection";
        // One row per role, with the role in the row's name, so that a failure tells which role
        // broke.
        for (const auto& [role, home] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"Parent", "/parent/home"},
                 {"Professeur", "/professeur/home"},
                 {"Surveillant", "/surveillant/home"},
                 {"Directeur_Discipline", "/directeur/home"},
                 {"Secretaire_Prefet", "/secretaire/home"},
                 {"Caissier", "/caissier/home"}})
            QTest::addRow("session %s", role) << false << sessionOf(QString::fromLatin1(role)) << QString::fromLatin1(home);
        QTest::newRow("unknown role") << false << sessionOf("Visiteur") << "/auth/login";
        // An empty user id makes the session count as none, although the role Caissier has a home.
        QTest::newRow("empty user id") << false << sessionOf("Caissier", "") << "/auth/login";
        QTest::newRow("nothing") << false << std::optional<UserSession>() << "/auth/login";
    }
    void initialLocation() {
        QFETCH(bool, accounts);
        QFETCH(std::optional<UserSession>, session);
        QFETCH(QString, expected);
        QCOMPARE(Router::initialLocation(accounts, session), expected);
    }

    void redirect_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<UserSession>>("session");
        QTest::addColumn<QString>("expected");
        const std::optional<UserSession> none;
        QTest::newRow("/auth/login without session") << "/auth/login" << none << "/auth/login";
        // Paths under /auth and the account selection pass without a session; otherwise a
        // signed-out user would have no page to land on.
        QTest::newRow("/auth anything passes") << "/auth/whatever" << none << "/auth/whatever";
        QTest::newRow("/account-selection passes") << "/account-selection" << none << "/account-selection";
        QTest::newRow("home without session") << "/professeur/home" << none << "/auth/login";
        QTest::newRow("home with empty user id") << "/professeur/home" << sessionOf("Professeur", "") << "/auth/login";
        QTest::newRow("own home") << "/professeur/home" << sessionOf("Professeur") << "/professeur/home";
        // A home is open to its own role only. A Caissier asking for /professeur/home gets
        // /caissier/home, not the sign-in.
        QTest::newRow("another role's home") << "/professeur/home" << sessionOf("Caissier") << "/caissier/home";
        QTest::newRow("home with unknown role") << "/parent/home" << sessionOf("Visiteur") << "/auth/login";
        QTest::newRow("/startup without session") << "/startup" << none << "/auth/login";
        QTest::newRow("/startup with session") << "/startup" << sessionOf("Parent") << "/startup";
        // With a session an unknown path stays as it is, which lets the router show its error
        // page. Without one, the sign-in comes first.
        QTest::newRow("unknown path with session") << "/nulle-part" << sessionOf("Parent") << "/nulle-part";
        QTest::newRow("unknown path without session") << "/nulle-part" << none << "/auth/login";
    }
    void redirect() {
        QFETCH(QString, path);
        QFETCH(std::optional<UserSession>, session);
        QFETCH(QString, expected);
        QCOMPARE(Router::redirect(path, session), expected);
    }

    // The built router follows the published session: signing out sends a home to the sign-in.
    void followsPublishedSession() {
        auto& router = Router::instance();
        // The instance is shared by the whole process, so the test begins by resetting it. The
        // session is published before build(), which takes the first location from it.
        router.resetForTesting();
        AuthNotifier::instance().updateSession(sessionOf("Caissier"));
        test::await(router.build());
        QVERIFY(router.ready());
        QCOMPARE(router.location(), QStringLiteral("/caissier/home"));
        QVERIFY(router.knownRoute());

        // go() applies the redirect rule too, so asking for another role's home leaves the
        // Caissier at their own.
        router.go(QStringLiteral("/professeur/home"));
        QCOMPARE(router.location(), QStringLiteral("/caissier/home"));

        router.go(QStringLiteral("/nulle-part"));
        QVERIFY(!router.knownRoute());
        QCOMPARE(router.pageUrl().fileName(), QStringLiteral("RouteErrorPage.qml"));

        router.go(QStringLiteral("/caissier/home"));
        // Attached after the last go(), so the spy counts only the move caused by the sign-out. No
        // event loop runs between updateSession and the checks: the router has to move at once,
        // and report it once.
        QSignalSpy moved(&router, &Router::locationChanged);
        AuthNotifier::instance().updateSession(std::nullopt);
        QCOMPARE(router.location(), QStringLiteral("/auth/login"));
        QCOMPARE(moved.count(), 1);
    }

    // The route table: each route's page, compiled into the app; an unknown path has no page (the router shows
    // its error page).
    void routeTable_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("page");
        QTest::newRow("/startup") << "/startup" << "screens/shared/StartupScreen.qml";
        QTest::newRow("/auth/login") << "/auth/login" << "screens/auth/LoginScreen.qml";
        QTest::newRow("/account-selection") << "/account-selection" << "screens/shared/AccountSelectionScreen.qml";
        QTest::newRow("/professeur/home") << "/professeur/home" << "screens/professeur/ProfesseurShell.qml";
        QTest::newRow("/parent/home") << "/parent/home" << "screens/parent/ParentShell.qml";
        QTest::newRow("/surveillant/home") << "/surveillant/home" << "screens/surveillant/SurveillantShell.qml";
        QTest::newRow("/directeur/home") << "/directeur/home" << "screens/directeur/DirecteurShell.qml";
        QTest::newRow("/secretaire/home") << "/secretaire/home" << "screens/secretaire/SecretaireShell.qml";
        QTest::newRow("/caissier/home") << "/caissier/home" << "screens/caissier/CaissierShell.qml";
        // A path below a known section is not matched by its prefix: /professeur/notes has no page
        // although /professeur/home has one.
        QTest::newRow("unknown") << "/professeur/notes" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("case differs") << "/Auth/Login" << "";
    }
    void routeTable() {
        QFETCH(QString, path);
        QFETCH(QString, page);
        const QUrl url = Router::pageUrlFor(path);
        // An empty page column stands for a path without a page; there is then no file to look
        // for.
        if (page.isEmpty()) {
            QVERIFY(url.isEmpty());
            return;
        }
        QCOMPARE(url, QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/") + page));
        // QFile names a resource with a colon where the URL has "qrc:", so
        // qrc:/qt/qml/Tavrin/x.qml is looked up as :/qt/qml/Tavrin/x.qml.
        QVERIFY2(QFile::exists(QLatin1Char(':') + url.path()), qPrintable(url.toString()));
    }

    // Every route of the router has its page in the table, and every page file is part of the app.
    void everyRouteHasItsPage() {
        // Nine are the startup page, the sign-in, the account selection and six homes. A new route
        // needs this number raised and a row in routeTable_data.
        QCOMPARE(Router::routes().size(), 9);
        for (const QString& path : Router::routes()) {
            const QUrl url = Router::pageUrlFor(path);
            QVERIFY2(!url.isEmpty(), qPrintable(path));
            QVERIFY2(QFile::exists(QLatin1Char(':') + url.path()), qPrintable(url.toString()));
        }
        // The placeholder page is given by a function of its own, so the loop over the routes does
        // not check it.
        QVERIFY(QFile::exists(QLatin1Char(':') + Router::placeholderPageUrl().path()));
    }
};

QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
