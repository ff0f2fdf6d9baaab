#pragma once
// A desktop that records what the app asked of it: the links opened and the clipboard.
#include "platform/desktop_services.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace tavrin::test {

class RecordingDesktop : public DesktopServices {
public:
    QList<QUrl> opened;
    QString clipboard;
    bool openSucceeds = true;

    bool openUrl(const QUrl& url) override {
        opened << url;
        return openSucceeds;
    }
    void setClipboardText(const QString& text) override { clipboard = text; }
    QString clipboardText() const override { return clipboard; }
};

// Installs a recording desktop for the scope, and the real one again after it.
class RecordingDesktopScope {
public:
    RecordingDesktopScope() : desktop(std::make_shared<RecordingDesktop>()) { DesktopServices::setForTesting(desktop); }
    ~RecordingDesktopScope() { DesktopServices::setForTesting(nullptr); }
    RecordingDesktop* operator->() const { return desktop.get(); }
    std::shared_ptr<RecordingDesktop> desktop;
};

}  // namespace tavrin::test
