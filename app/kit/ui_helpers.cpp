/*
 * Both calls pass the caller's view and text to the shared notice host and differ only in the
 * colour.
 */
#include "kit/ui_helpers.h"

#include "kit/notice_host.h"

namespace tavrin {

void UiHelpers::showError(QObject* view, const QString& message) {
    NoticeHost::instance().show(view, message, QColor::fromRgba(NoticeColors::error), noticeDurationMs);
}

void UiHelpers::showSuccess(QObject* view, const QString& message) {
    NoticeHost::instance().show(view, message, QColor::fromRgba(NoticeColors::success), noticeDurationMs);
}

}  // namespace tavrin
