/*
 * Passes each notice first to the C callback, if one is installed, then to the Qt signal.
 */
#include "core/content_shown.h"

#include "core/app_main.h"

namespace tavrin {

namespace {
struct InstalledHook {
    TavrinContentShownFn fn = nullptr;
    void* context = nullptr;
};
InstalledHook& installed() {
    static InstalledHook hook;
    return hook;
}
}  // namespace

ContentShownHook& ContentShownHook::instance() {
    static ContentShownHook hook;
    return hook;
}

void ContentShownHook::report(const char* what, const QString& label) {
    // Works on a copy, so a callback that replaces the hook does not change the pair in use.
    const InstalledHook hook = installed();
    // The UTF-8 temporary lives only until this call returns.
    if (hook.fn) hook.fn(what, label.toUtf8().constData(), hook.context);
    Q_EMIT shown(QString::fromUtf8(what), label);
}

}  // namespace tavrin

extern "C" TAVRIN_APP_EXPORT void tavrin_app_set_content_shown_hook(TavrinContentShownFn fn, void* context) {
    tavrin::installed() = {fn, context};
}
