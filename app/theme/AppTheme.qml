pragma Singleton
import QtQuick
import Tavrin

// The app's one light theme. Every screen takes its colours and sizes from here.
QtObject {
    // Colour scheme (seed 0xFF1E3A8A)
    readonly property color seed: "#1E3A8A"
    readonly property color primary: "#1E3A8A"
    readonly property color secondary: "#3B5FC0"
    readonly property color surface: "#FFFFFF"
    readonly property color textOnPrimary: "#FFFFFF"
    readonly property color background: "#F4F6FA"
    readonly property color textPrimary: "#1F2937"
    readonly property color textSecondary: "#6B7280"
    readonly property color paleBlue: "#EFF4FF"
    readonly property color border: "#E2E6ED"

    // Title bar
    readonly property color appBarBackground: "#1E3A8A"
    readonly property color appBarForeground: "#FFFFFF"
    readonly property int appBarElevation: 0
    readonly property bool appBarCenterTitle: false
    readonly property int appBarTitleSize: 18
    readonly property int appBarTitleWeight: Font.DemiBold
    readonly property int appBarHeight: 56

    // Cards
    readonly property color cardColor: "#FFFFFF"
    readonly property int cardElevation: 3
    readonly property color cardShadow: "#1A1E3A8A"
    readonly property int cardRadius: 16
    readonly property color cardBorder: "#E2E6ED"
    readonly property int cardMarginH: 16
    readonly property int cardMarginV: 8

    // Text fields
    readonly property color fieldFill: "#F8FAFC"
    readonly property int fieldRadius: 12
    readonly property color fieldBorder: "#E2E6ED"
    readonly property real fieldBorderWidth: 1
    readonly property color fieldFocusedBorder: "#3B5FC0"
    readonly property real fieldFocusedBorderWidth: 2
    readonly property color fieldErrorBorder: "#991B1B"
    readonly property real fieldErrorBorderWidth: 1
    readonly property real fieldFocusedErrorBorderWidth: 2
    readonly property color fieldLabel: "#6B7280"
    readonly property color fieldHint: "#9CA3AF"
    readonly property int fieldTextSize: 14

    // Filled buttons
    readonly property color filledButton: "#1E3A8A"
    readonly property color filledButtonHover: "#3B5FC0"
    readonly property color filledButtonPressed: "#0F172A"
    readonly property color filledButtonText: "#FFFFFF"
    readonly property int buttonTextSize: 14
    readonly property int buttonTextWeight: Font.DemiBold
    readonly property int buttonRadius: 12
    readonly property int filledButtonElevation: 3

    // Outlined and text buttons
    readonly property color outlinedButton: "#1E3A8A"
    readonly property real outlinedButtonBorderWidth: 1.5
    readonly property color textButton: "#1E3A8A"

    // Floating action button
    readonly property color fab: "#1E3A8A"
    readonly property color fabIcon: "#FFFFFF"
    readonly property int fabRadius: 16
    readonly property int fabElevation: 6

    // Chips
    readonly property color chip: "#F8FAFC"
    readonly property color chipSelected: "#EFF4FF"
    readonly property int chipRadius: 8
    readonly property int chipLabelSize: 12

    // Bottom navigation bar
    readonly property color bottomBar: "#FFFFFF"
    readonly property color bottomBarSelected: "#1E3A8A"
    readonly property color bottomBarUnselected: "#9CA3AF"
    readonly property int bottomBarLabelSize: 12
    readonly property int bottomBarHeight: 64

    // Side rail (wide windows)
    readonly property color rail: "#1E3A8A"
    readonly property color railSelected: "#FFFFFF"
    readonly property color railUnselected: "#B3C2E6"
    readonly property int railWidth: 96

    // Icons
    readonly property color icon: "#1E3A8A"
    readonly property int iconSize: 24

    // Dividers
    readonly property color divider: "#F1F5F9"

    // Notices
    readonly property color errorDark: "#991B1B"
    readonly property color successDark: "#065F46"
    readonly property color offlineOrange: "#E65100"

    // Motion
    readonly property int pageSlideDuration: 250
    readonly property int highlightDuration: 200
    readonly property int noticeSlideDuration: 350

    // Body text
    readonly property int bodySize: 14
}
