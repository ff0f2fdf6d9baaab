/*
 * Gives the app its link opening and clipboard through one replaceable object, and decides whether
 * an address text may be used against the backend's address. Callers reach the object through
 * instance(), which dereferences the shared pointer that setForTesting swaps, so a reference from
 * instance() must not be kept across a swap. The address check depends on its two texts alone; its
 * one-argument form supplies the configured address.
 */
#include "platform/desktop_services.h"

#include "config/supabase_config.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace tavrin {

namespace {
std::shared_ptr<DesktopServices>& current() {
    static std::shared_ptr<DesktopServices> services = std::make_shared<SystemDesktopServices>();
    return services;
}
}  // namespace

DesktopServices& DesktopServices::instance() { return *current(); }

void DesktopServices::setForTesting(std::shared_ptr<DesktopServices> services) {
    // Null puts the system layer back, so the pointer stays non-null for instance() to
    // dereference.
    current() = services ? std::move(services) : std::make_shared<SystemDesktopServices>();
}

bool SystemDesktopServices::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

void SystemDesktopServices::setClipboardText(const QString& text) {
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text);
}

QString SystemDesktopServices::clipboardText() const {
    QClipboard* c = QGuiApplication::clipboard();
    return c ? c->text() : QString();
}

namespace {
// The port an address reaches, its scheme's own when none is written.
int effectivePort(const QUrl& url) {
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}
}  // namespace

std::optional<QUrl> trustedBackendUrl(const QString& text, const QString& backendUrl) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QUrl backend(backendUrl.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
    if (!backend.isValid() || backend.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const QString backendScheme = backend.scheme().toLower();
    // An https address passes here even against an http backend, but the port comparison still
    // applies: with no port written, 443 against 80 is refused.
    const bool schemeUsable = scheme == QLatin1String("https") ||
                              (scheme == QLatin1String("http") && backendScheme == QLatin1String("http"));
    if (!schemeUsable) return std::nullopt;
    // QUrl keeps hosts in lower case.
    if (url.host() != backend.host() || effectivePort(url) != effectivePort(backend)) return std::nullopt;
    return url;
}

std::optional<QUrl> trustedBackendUrl(const QString& text) {
    QString backend;
    try {
        backend = SupabaseConfig::url();
    } catch (...) {
        // An empty backend text has no host, so the check below gives nothing.
        backend.clear();
    }
    return trustedBackendUrl(text, backend);
}

}  // namespace tavrin
