#pragma once
// The app's router: nine routes, the initial location, and the redirect that runs on every navigation
// and whenever the published session changes.
#include "models/user_session.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(QUrl pageUrl READ pageUrl NOTIFY locationChanged)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY locationChanged)
    Q_PROPERTY(bool knownRoute READ knownRoute NOTIFY locationChanged)

public:
    static Router& instance();
    static Router* create(QQmlEngine*, QJSEngine*);

    // "Parent" -> "/parent/home", ... ; any other text -> "/auth/login". Exact comparison.
    static QString homeRouteFor(const QString& role);
    // The nine routes, in order.
    static const QStringList& routes();
    // Where the router starts: remembered accounts first, then the session's home, else the sign-in.
    static QString initialLocation(bool hasAccounts, const std::optional<UserSession>& session);
    // The page a route shows, from the route table (a qrc: URL of the app's module); empty for an unknown path.
    // Every route has its page file in the table, so a missing file is a fault of the build, never a page
    // chosen at run time: the tests and `--self-test` check that each one is part of the app.
    static QUrl pageUrlFor(const QString& path);
    // The one page of the routes whose screen is not part of the app yet (it shows the route's title).
    static QUrl placeholderPageUrl();
    // The redirect for one path: the path to show instead, or the path itself when it passes.
    static QString redirect(const QString& path, const std::optional<UserSession>& session);

    // Builds the router once: reads the published session and the remembered accounts, then starts.
    QCoro::Task<> build();
    // Goes to a location (replacing the current one), through the redirect.
    Q_INVOKABLE void go(const QString& location);

    bool ready() const { return m_ready; }
    QString location() const { return m_location; }
    bool knownRoute() const;
    QUrl pageUrl() const;
    QString pageTitle() const;

    // Tests: forget the built state.
    void resetForTesting();

Q_SIGNALS:
    void readyChanged();
    void locationChanged();

private:
    Router() = default;
    void show(const QString& path);
    void reevaluate();

    bool m_ready = false;
    bool m_listening = false;
    QString m_location;
};

}  // namespace tavrin
