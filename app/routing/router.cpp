#include "routing/router.h"

#include "services/account_storage_service.h"
#include "services/auth_notifier.h"

#include <QFile>
#include <QPointer>
#include <QQmlEngine>

namespace tavrin {

namespace {

struct RouteEntry {
    const char* path;
    const char* qmlFile;  // below the module's resource folder
    const char* title;    // shown while the screen is not yet part of the app
};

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

const QString kModuleRoot = QStringLiteral(":/qt/qml/Tavrin/");

const RouteEntry* findRoute(const QString& path) {
    for (const auto& r : kRoutes)
        if (path == QLatin1String(r.path)) return &r;
    return nullptr;
}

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

QString Router::homeRouteFor(const QString& role) {
    if (role == QLatin1String("Parent")) return QStringLiteral("/parent/home");
    if (role == QLatin1String("Professeur")) return QStringLiteral("/professeur/home");
    if (role == QLatin1String("Surveillant")) return QStringLiteral("/surveillant/home");
    if (role == QLatin1String("Directeur_Discipline")) return QStringLiteral("/directeur/home");
    if (role == QLatin1String("Secretaire_Prefet")) return QStringLiteral("/secretaire/home");
    if (role == QLatin1String("Caissier")) return QStringLiteral("/caissier/home");
    return QStringLiteral("/auth/login");
}

const QStringList& Router::routes() {
    static const QStringList list = [] {
        QStringList l;
        for (const auto& r : kRoutes) l << QString::fromUtf8(r.path);
        return l;
    }();
    return list;
}

QString Router::initialLocation(bool hasAccounts, const std::optional<UserSession>& session) {
    if (hasAccounts) return QStringLiteral("/account-selection");
    if (hasUser(session)) return homeRouteFor(session->role);
    return QStringLiteral("/auth/login");
}

QString Router::redirect(const QString& path, const std::optional<UserSession>& session) {
    if (path.startsWith(QLatin1String("/auth")) || path == QLatin1String("/account-selection")) return path;
    if (!hasUser(session)) return QStringLiteral("/auth/login");
    static const QStringList homes = {
        QStringLiteral("/parent/home"),     QStringLiteral("/professeur/home"), QStringLiteral("/surveillant/home"),
        QStringLiteral("/directeur/home"),  QStringLiteral("/secretaire/home"), QStringLiteral("/caissier/home"),
    };
    if (homes.contains(path)) {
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
        accounts = false;
    }
    if (!m_listening) {
        m_listening = true;
        connect(&AuthNotifier::instance(), &AuthNotifier::changed, this, &Router::reevaluate);
    }
    show(initialLocation(accounts, session));
    m_ready = true;
    Q_EMIT readyChanged();
}

void Router::go(const QString& location) { show(location); }

void Router::show(const QString& path) {
    // The redirect is applied until it settles (each rule leads to a path that then passes).
    QString target = path;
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
    if (!m_ready) return;
    show(m_location);
}

bool Router::knownRoute() const { return findRoute(m_location) != nullptr; }

QUrl Router::pageUrlFor(const QString& path) {
    const RouteEntry* r = findRoute(path);
    if (!r) return QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/routing/RouteErrorPage.qml"));
    return QUrl(QStringLiteral("qrc") + kModuleRoot + QString::fromUtf8(r->qmlFile));
}

QUrl Router::pageUrl() const {
    const RouteEntry* r = findRoute(m_location);
    if (!r) return QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/routing/RouteErrorPage.qml"));
    const QString file = kModuleRoot + QString::fromUtf8(r->qmlFile);
    if (QFile::exists(file)) return QUrl(QStringLiteral("qrc") + file);
    return QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/screens/shared/PlaceholderPage.qml"));
}

QString Router::pageTitle() const {
    const RouteEntry* r = findRoute(m_location);
    return r ? QString::fromUtf8(r->title) : QString();
}

void Router::resetForTesting() {
    if (m_listening) disconnect(&AuthNotifier::instance(), &AuthNotifier::changed, this, &Router::reevaluate);
    m_listening = false;
    m_ready = false;
    m_location.clear();
}

}  // namespace tavrin
