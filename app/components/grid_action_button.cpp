/*
 * Holds the action tile's state for the view. The layout is computed from the width on each read,
 * and enabled gates both press() and tap().
 */
#include "components/grid_action_button.h"

#include "core/utils/app_haptics.h"

namespace tavrin {

GridActionButtonState::Layout GridActionButtonState::layoutFor(qreal width) {
    if (width >= kFullWidth) return Layout::Full;
    if (width >= kSubtitleWidth) return Layout::Compact;
    return Layout::CompactNoSubtitle;
}

void GridActionButtonState::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // Disabling a tile under the finger releases it first, so pressedChanged comes before
    // enabledChanged.
    if (!enabled) setPressed(false);
    Q_EMIT enabledChanged();
}

void GridActionButtonState::setWidth(qreal width) {
    // qFuzzyCompare is unreliable when a value is 0, the starting width, hence the shift by 1.
    if (qFuzzyCompare(m_width + 1, width + 1)) return;
    m_width = width;
    Q_EMIT layoutChanged();
}

void GridActionButtonState::setPressed(bool pressed) {
    if (m_pressed == pressed) return;
    m_pressed = pressed;
    Q_EMIT pressedChanged();
}

void GridActionButtonState::press() {
    if (m_enabled) setPressed(true);
}

void GridActionButtonState::release() { setPressed(false); }

void GridActionButtonState::tap() {
    if (!m_enabled) return;
    AppHaptics::buttonTap();  // not awaited
    Q_EMIT tapped();
}

}  // namespace tavrin
