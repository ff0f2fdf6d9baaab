#pragma once
// What the accessibility bus (AT-SPI on Linux, through Qt's bridge) gets from our Qt Quick items, where Qt
// Quick 6.4's own accessible items fall short. Installed once when the app library loads (after Qt Quick's own
// factory, so ours is asked first), for the app, the self-test and the tests alike; nothing runs until a
// screen reader or another bus client turns accessibility on.
//
// - Disabled state: Qt 6.4 never reports an item as disabled (its `Accessible` properties have no such state),
//   so a greyed control read as enabled and sensitive. Ours report `disabled` whenever the item is not enabled.
// - Presses: Qt 6.4's buttons list the bus's "Press" (and "Toggle") action but do nothing on it, and list none
//   at all for a list row (`ItemDelegate`), a tab or a menu entry. Ours list a press (or its toggle) on every
//   button and do it the way its keyboard activation does (press and release of Space: checkable ones
//   toggle, then `clicked`), unless the item handles the action itself (`Accessible.onPressAction`). An item
//   that lists a press with nothing behind it no longer lists it.
// - Password fields: Qt 6.4 hands the typed text of a password field to every bus client, as the field's
//   value, its text and in its text-change events. While the field hides its text, ours give one "•" per
//   character instead, in all three.
// - `TavText` (theme/tav_text.h): a static text named by its text.
#include <QString>

class QAccessibleEvent;

namespace tavrin::a11y {

// What a hidden password shows on the bus: one "•" per character.
QString maskedText(qsizetype length);

// Tests: every event the bus would get (after masking) also goes to `sink`; null stops it.
void setEventSinkForTesting(void (*sink)(QAccessibleEvent*));

}  // namespace tavrin::a11y
