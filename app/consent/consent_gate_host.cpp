/*
 * Decides whether the gate is shown and records its acceptance in the preferences. start() sets
 * the first state from the caller's flag and, if the gate is shown, launches secondRead(), which
 * may still hide it. Acceptance stores the flag before hiding. Both paths end in hide(), whose
 * m_hiddenForGood keeps a later start() from showing the gate again.
 */
#include "consent/consent_gate_host.h"

#include "config/env_file.h"
#include "core/clock.h"
#include "platform/preferences_store.h"

#include "platform/desktop_services.h"

#include <QQmlEngine>
#include <QTimer>

namespace tavrin {

namespace {
const QString kConsentKey = QStringLiteral("consent_accepted");
const char* kDefaultSite = "https://tavrinapp.com";

bool storedConsent() {
    // A missing value or one of another type counts as no consent.
    const auto v = preferences().get(kConsentKey);
    return v && std::holds_alternative<bool>(*v) && std::get<bool>(*v);
}
}  // namespace

ConsentGateHostState& ConsentGateHostState::instance() {
    static ConsentGateHostState* s = new ConsentGateHostState();
    return *s;
}

ConsentGateHostState* ConsentGateHostState::create(QQmlEngine*, QJSEngine*) {
    // Keeps the QML engine from deleting an object that C++ code shares through instance().
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void ConsentGateHostState::start(bool storedFlag) {
    m_shown = !storedFlag && !m_hiddenForGood;
    Q_EMIT shownChanged();
    if (m_shown) secondRead();
}

QCoro::Task<> ConsentGateHostState::secondRead() {
    // The second read runs after the first frame and applies only while the gate is still shown.
    co_await Clock::instance().sleep(std::chrono::milliseconds(0));
    bool accepted = false;
    try {
        accepted = storedConsent();
    } catch (...) {
        // A failed read counts as no consent, so the gate stays.
        accepted = false;
    }
    // m_shown is tested again because the user may have accepted during the wait.
    if (accepted && m_shown) hide();
}

void ConsentGateHostState::setTicked(bool t) {
    if (t == m_ticked) return;
    m_ticked = t;
    Q_EMIT tickedChanged();
}

void ConsentGateHostState::accept() { acceptAsync(); }

QCoro::Task<> ConsentGateHostState::acceptAsync() {
    if (!m_ticked || !m_shown) co_return;
    try {
        preferences().set(kConsentKey, true);
    } catch (const std::exception& e) {
        qWarning("The consent could not be stored: %s", e.what());
        co_return;  // the gate stays shown
    }
    hide();
}

void ConsentGateHostState::hide() {
    // Set before the early return, so a hide while nothing is shown still blocks later starts.
    m_hiddenForGood = true;
    if (!m_shown) return;
    m_shown = false;
    Q_EMIT shownChanged();
}

QUrl ConsentGateHostState::privacyUrl() {
    QString site;
    // Env::get throws before the environment is loaded; the site then stays empty and the default
    // is used.
    try {
        site = Env::get(QStringLiteral("TAVRINAPP_SITE_URL"));
    } catch (...) {
    }
    if (site.isEmpty()) site = QString::fromLatin1(kDefaultSite);
    while (site.endsWith(QLatin1Char('/'))) site.chop(1);
    // Trailing slashes are gone by now, so the path is joined with exactly one.
    return QUrl(site + QStringLiteral("/politique-de-confidentialite"));
}

void ConsentGateHostState::openPrivacy() {
    try {
        DesktopServices::instance().openUrl(privacyUrl());
    } catch (...) {
    }
}

void ConsentGateHostState::resetForTesting() {
    m_shown = false;
    m_ticked = false;
    m_hiddenForGood = false;
}

}  // namespace tavrin
