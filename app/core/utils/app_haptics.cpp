#include "core/utils/app_haptics.h"

namespace tavrin {

namespace {
std::function<void()>& platformImpact() {
    static std::function<void()> impact;
    return impact;
}
}  // namespace

void AppHaptics::buttonTap() { light(); }

void AppHaptics::light() {
    // Windows and Linux desktops offer no haptic device: without a test double this is a no-op.
    if (platformImpact()) platformImpact()();
}

void AppHaptics::setPlatformForTesting(std::function<void()> impact) { platformImpact() = std::move(impact); }

}  // namespace tavrin
