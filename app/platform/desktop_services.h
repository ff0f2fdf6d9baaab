#pragma once
// What the desktop gives the app besides windows: opening a link in the desktop's handler (a web page, a
// "tel:" number, a file) and the clipboard. Tests replace the layer with a recording double.
//
// Addresses handed over by the backend (a signed upload address, a report card's address, an image) go
// through `trustedBackendUrl` first: only an absolute address on the configured backend's own host and port
// is used (the port a scheme implies counts as written), over https, or http when the configured backend
// address is itself http (the local stand-in). Anything else (another host or port, file:, a relative path,
// another scheme, a user name in the address) is refused, so a backend text can never make the app write over
// a local file, run a program or hand what is meant for the backend to another server.
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace tavrin {

class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    // Opens `url` in the desktop's handler; false when no handler took it.
    virtual bool openUrl(const QUrl& url) = 0;
    virtual void setClipboardText(const QString& text) = 0;
    virtual QString clipboardText() const = 0;

    // The app's layer (the real desktop unless a test set a double).
    static DesktopServices& instance();
    static void setForTesting(std::shared_ptr<DesktopServices> services);
};

// The real desktop, through Qt's desktop services and the application's clipboard.
class SystemDesktopServices : public DesktopServices {
public:
    bool openUrl(const QUrl& url) override;
    void setClipboardText(const QString& text) override;
    QString clipboardText() const override;
};

// The address `text` when the app may use it (see above); otherwise nothing. `backendUrl` is the configured
// backend address (SupabaseConfig::url()).
std::optional<QUrl> trustedBackendUrl(const QString& text, const QString& backendUrl);
// The same against the configured backend address (nothing when the configuration is not loaded).
std::optional<QUrl> trustedBackendUrl(const QString& text);

}  // namespace tavrin
