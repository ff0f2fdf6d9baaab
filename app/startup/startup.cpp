#include "startup/startup.h"

#include "config/env_file.h"
#include "config/firebase_options.h"
#include "config/supabase_config.h"
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "platform/preferences_store.h"
#include "platform/push_messaging.h"
#include "services/api_client.h"
#include "services/auth_notifier.h"
#include "services/secure_storage_service.h"
#include "services/session_service.h"

#include <QDebug>
#include <QHostAddress>
#include <QPointer>
#include <QUrl>
#include <cstdio>

namespace tavrin {

namespace {

QCoro::Task<> backgroundHandler(const QVariantMap&) {
    // Messages that arrive in the background only need the cloud app to be initialised.
    co_await PushMessaging::instance().initializeApp(DefaultFirebaseOptions::windows());
}

QCoro::Task<> registerTokenQuietly(QString token) {
    try {
        co_await Startup::registerToken(token);
    } catch (...) {
        // A refresh that cannot be registered is not reported anywhere.
    }
}

// The client whose refreshes are subscribed (one subscription per client).
QPointer<PushMessaging> s_subscribed;

// The store's troubles, told in the lasting notice (the window shows it from its first frame on).
void tellStoreTrouble(StoreTrouble trouble) {
    NoticeHost::instance().showLasting(Startup::storeTroubleText(trouble));
}

}  // namespace

QString Startup::storeTroubleText(StoreTrouble trouble) {
    QString why;
    switch (trouble) {
    case StoreTrouble::MovedAside:
        return QStringLiteral("Les données enregistrées sur cet appareil étaient endommagées et ont été mises de côté : "
                              "votre consentement et les copies hors ligne ont été perdus.");
    case StoreTrouble::Full: why = QStringLiteral("le disque est plein"); break;
    case StoreTrouble::ReadOnly: why = QStringLiteral("le dossier des données est en lecture seule"); break;
    case StoreTrouble::Locked: why = QStringLiteral("les données sont verrouillées par un autre programme"); break;
    case StoreTrouble::Unreachable: why = QStringLiteral("le dossier des données est inaccessible"); break;
    }
    return QStringLiteral("Le stockage local est indisponible (") + why +
           QStringLiteral(") : l'application fonctionne, mais rien ne sera conservé après sa fermeture.");
}

QString Startup::plainBackendWarning(const QString& backendUrl) {
    const QUrl url(backendUrl);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) return {};
    const QString host = url.host();
    const QHostAddress address(host);
    const bool loopback = address.isNull() ? host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                                           : address.isLoopback();
    if (loopback) return {};
    return QStringLiteral("tavrinapp_ostra: warning: the backend address %1 is not https: the key, passwords and "
                          "the session's token travel unencrypted")
        .arg(url.toString(QUrl::RemoveUserInfo));
}

QCoro::Task<> Startup::registerToken(std::optional<QString> token) {
    if (!token || token->isEmpty()) co_return;
    const auto session = co_await SessionService::instance().get();
    if (!session) co_return;
    auto save = ApiClient::instance().saveFcmToken(*session, *token);
    co_await std::move(save);
}

QCoro::Task<> Startup::setupFirebaseMessaging() {
    auto& messaging = PushMessaging::instance();
    co_await messaging.requestPermission();
    const auto token = co_await messaging.getToken();
    co_await registerToken(token);
    if (s_subscribed != &messaging) {
        s_subscribed = &messaging;
        QObject::connect(&messaging, &PushMessaging::tokenRefreshed, &messaging,
                         [](const QString& t) { registerTokenQuietly(t); });
        QObject::connect(&messaging, &PushMessaging::foregroundMessage, &messaging, [](const QVariantMap&) {});
        QObject::connect(&messaging, &PushMessaging::messageOpenedApp, &messaging, [](const QVariantMap&) {});
    }
    (void)co_await messaging.getInitialMessage();
}

QCoro::Task<StartupResult> Startup::run(const QString& envPath) {
    StartupResult result;
    setStoreTroubleHandler(tellStoreTrouble);
    try {
        Env::load(envPath);
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
        co_return result;
    }
    result.started = true;

    // Whether a session or remembered accounts are stored decides the first page. A store made by this run
    // holds nothing, and the keyring then holds nothing of this data folder's either: the list of the keyring's
    // keys starts empty, and the first page is chosen without asking the keyring.
    SecureStorageService::instance().keepIndex();
    try {
        PreferencesStore& prefs = preferences();
        if (appPreferencesAreNew() && prefs.keys().isEmpty()) SecureStorageService::startEmptyIndex(prefs);
    } catch (const StoreError& e) {
        std::fprintf(stderr, "tavrinapp_ostra: the list of the keyring's keys could not be started: %s\n", e.what());
    }
    try {
        const auto consent = preferences().get(QStringLiteral("consent_accepted"));
        result.consentAccepted = consent && std::holds_alternative<bool>(*consent) && std::get<bool>(*consent);
    } catch (const StoreError& e) {
        // The store moves damage aside and keeps itself in memory when its file is unusable; what is left (a
        // file locked for reading at this moment) asks for the consent again.
        std::fprintf(stderr, "tavrinapp_ostra: the consent could not be read: %s\n", e.what());
    }

    bool sessionStep = false;
    try {
        BackendClient::instance().initialize(SupabaseConfig::url(), SupabaseConfig::anonKey());
        const QString warning = plainBackendWarning(BackendClient::instance().url());
        if (!warning.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(warning));
            std::fflush(stderr);
        }
        const auto session = co_await SessionService::instance().get();
        AuthNotifier::instance().updateSession(session);
        sessionStep = true;
    } catch (const std::exception& e) {
        qWarning("Start-up: the backend client could not be initialised: %s", e.what());
    }

    if (sessionStep) {
        try {
            auto& messaging = PushMessaging::instance();
            co_await messaging.initializeApp(DefaultFirebaseOptions::windows());
            messaging.setBackgroundHandler(backgroundHandler);
            co_await setupFirebaseMessaging();
        } catch (...) {
            // Messaging is optional: the published session stays.
        }
    }
    co_return result;
}

}  // namespace tavrin
