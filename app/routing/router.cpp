/*
 * Decides which page the app shows from the current location and the user session. build() picks
 * the first location, and later moves come through go() or a session change. Both end in show(),
 * which applies redirect() and signals only a real change. The page URL and title are not stored
 * but looked up in the route table from the location.
 */
#include "routing/router.h"

#include "core/roles.h"
#include "routing/page_stack.h"
#include "services/account_storage_service.h"
#include "services/auth_notifier.h"

#include <QPointer>
#include <QQmlEngine>

namespace tavrin {

namespace {

// The route table: every route's page file (below app/) and title. A route whose screen is not part of the app
// yet shows the one placeholder page, which shows the route's title. Every page file listed here is compiled
// into the app (a test and `--self-test` check it); nothing is looked up on disk at run time.
struct RouteEntry {
    const char* path;
    const char* pageFile;
    const char* title;
};

constexpr const char* kPlaceholder = "routing/PlaceholderPage.qml";

const RouteEntry kRoutes[] = {
    {"/startup", "screens/shared/StartupScreen.qml", "TavrinApp"},
    {"/auth/login", "screens/auth/LoginScreen.qml", "Connexion"},
    {"/account-selection", "screens/shared/AccountSelectionScreen.qml", "Comptes déjà connectés"},
    {"/parent/home", "screens/parent/ParentShell.qml", "Parent"},
    {"/professeur/home", "screens/professeur/ProfesseurShell.qml", "Professeur"},
    {"/surveillant/home", "screens/surveillant/SurveillantShell.qml", "Surveillant"},
    {"/directeur/home", "screens/directeur/DirecteurShell.qml", "Directeur de discipline"},
    {"/secretaire/home", "screens/secretaire/SecretaireShell.qml", "Secrétaire / Préfet"},
    {"/caissier/home", "screens/caissier/CaissierShell.qml", "Caissier"},
};

// The match is exact: a trailing slash or a query finds nothing, and the caller then gets an empty
// URL or title. Paths must stay ASCII because they are compared as Latin-1.
const RouteEntry* findRoute(const QString& path) {
    for (const auto& r : kRoutes)
        if (path == QLatin1String(r.path)) return &r;
    return nullptr;
}

// A session with an empty user id counts as signed out.
bool hasUser(const std::optional<UserSession>& s) { return s && !s->userId.isEmpty(); }

}  // namespace

Router& Router::instance() {
    static Router* router = new Router();
    return *router;
}

Router* Router::create(QQmlEngine*, QJSEngine*) {
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

QString Router::homeRouteFor(const QString& role) { return roles::homeRoute(role); }

const QStringList& Router::routes() {
    static const QStringList list = [] {
        QStringList l;
        for (const auto& r : kRoutes) l << QString::fromUtf8(r.path);
        return l;
    }();
    return list;
}

// Saved accounts win over an open session, so the user chooses an account even when one is signed
// in.
QString Router::initialLocation(bool hasAccounts, const std::optional<UserSession>& session) {
    if (hasAccounts) return QStringLiteral("/account-selection");
    if (hasUser(session)) return homeRouteFor(session->role);
    return QStringLiteral("/auth/login");
}

// Sign-in and account selection pass for anyone; other paths need a user. The order matters:
// testing the user first would send a signed-out visitor away from account selection.
QString Router::redirect(const QString& path, const std::optional<UserSession>& session) {
    if (path.startsWith(QLatin1String("/auth")) || path == QLatin1String("/account-selection")) return path;
    if (!hasUser(session)) return QStringLiteral("/auth/login");
    if (roles::isHomeRoute(path)) {
        // If the session's own home is /caissier/home, a request for /parent/home ends at
        // /caissier/home.
        const QString own = homeRouteFor(session->role);
        if (path != own) return own;
    }
    return path;
}

QCoro::Task<> Router::build() {
    const auto session = AuthNotifier::instance().session();
    bool accounts = false;
    try {
        accounts = co_await AccountStorageService::instance().hasAccounts();
    } catch (...) {
        // Unreadable storage counts as no accounts, so startup goes on to the session's home or
        // the login page.
        accounts = false;
    }
    // The flag keeps a second build() from connecting again, which would run reevaluate() twice
    // for each change.
    if (!m_listening) {
        m_listening = true;
        connect(&AuthNotifier::instance(), &AuthNotifier::changed, this, &Router::reevaluate);
    }
    // The session was copied before the wait, but show() reads it afresh: a user signed out
    // meanwhile is sent to /auth/login. The location is set before readyChanged, so listeners find
    // it in place.
    show(initialLocation(accounts, session));
    m_ready = true;
    Q_EMIT readyChanged();
}

void Router::go(const QString& location) { show(location); }

void Router::show(const QString& path) {
    // The redirect is applied until it settles (each rule leads to a path that then passes).
    QString target = path;
    // Signed out, /parent/home becomes /auth/login in the first pass, and the second leaves it
    // unchanged and stops. The bound of four keeps rules that point at each other from looping
    // forever.
    for (int i = 0; i < 4; ++i) {
        const QString next = redirect(target, AuthNotifier::instance().session());
        if (next == target) break;
        target = next;
    }
    if (target == m_location) return;
    m_location = target;
    Q_EMIT locationChanged();
}

void Router::reevaluate() {
    // Before build() the location is empty, and redirecting it without a user would open the login
    // page too early.
    if (!m_ready) return;
    // A sign-out on a home page leads to login, but a sign-in leaves /auth/login where it is, so
    // the caller must use go() to move on.
    show(m_location);
}

bool Router::knownRoute() const { return findRoute(m_location) != nullptr; }

QUrl Router::pageUrlFor(const QString& path) {
    const RouteEntry* r = findRoute(path);
    return r ? PageStack::modulePage(QString::fromUtf8(r->pageFile)) : QUrl();
}

QUrl Router::placeholderPageUrl() { return PageStack::modulePage(QString::fromUtf8(kPlaceholder)); }

QUrl Router::pageUrl() const {
    const QUrl url = pageUrlFor(m_location);
    // An unknown location, or the empty one before build(), shows the error page.
    return url.isEmpty() ? PageStack::modulePage(QStringLiteral("routing/RouteErrorPage.qml")) : url;
}

QString Router::pageTitle() const {
    const RouteEntry* r = findRoute(m_location);
    return r ? QString::fromUtf8(r->title) : QString();
}

void Router::resetForTesting() {
    if (m_listening) disconnect(&AuthNotifier::instance(), &AuthNotifier::changed, this, &Router::reevaluate);
    m_listening = false;
    m_ready = false;
    // Clearing the location lets the next build() signal locationChanged even when it lands on the
    // same route.
    m_location.clear();
}

}  // namespace tavrin
