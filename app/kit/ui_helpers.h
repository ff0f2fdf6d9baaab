#pragma once
// The error and success notices that screens show: white text on the system's error or success colour,
// 4 seconds each, through the one notice host. Nothing is shown for a view that is no longer shown.
#include <QColor>
#include <QObject>
#include <QString>

namespace tavrin {

namespace NoticeColors {
inline constexpr QRgb error = 0xFF991B1B;    // dark red
inline constexpr QRgb success = 0xFF065F46;  // dark green
inline constexpr QRgb plain = 0xFF323232;    // a screen's own notice without a colour of its own
inline constexpr QRgb primary = 0xFF1E3A8A;  // the primary dark blue (information, the secretariat's successes)
}  // namespace NoticeColors

class UiHelpers {
public:
    static constexpr int noticeDurationMs = 4000;

    static void showError(QObject* view, const QString& message);
    static void showSuccess(QObject* view, const QString& message);

    UiHelpers() = delete;
};

}  // namespace tavrin
