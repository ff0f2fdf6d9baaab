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

std::optional<QUrl> trustedBackendUrl(const QString& text, const QString& backendUrl) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return url;
    if (scheme == QLatin1String("http") && QUrl(backendUrl).scheme().toLower() == QLatin1String("http")) return url;
    return std::nullopt;
}

std::optional<QUrl> trustedBackendUrl(const QString& text) {
    QString backend;
    try {
        backend = SupabaseConfig::url();
    } catch (...) {
        backend.clear();
    }
    return trustedBackendUrl(text, backend);
}

}  // namespace tavrin
