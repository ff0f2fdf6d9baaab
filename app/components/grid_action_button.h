#pragma once
// The logic of the action tile: its layout by width, its pressed state and its tap.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class GridActionButtonState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool pressed READ isPressed NOTIFY pressedChanged)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(Layout layout READ layout NOTIFY layoutChanged)
    Q_PROPERTY(bool compact READ isCompact NOTIFY layoutChanged)
    Q_PROPERTY(bool showSubtitle READ showSubtitle NOTIFY layoutChanged)
public:
    // Full at 170 or more, compact from 140, compact without the subtitle below 140.
    enum class Layout { Full, Compact, CompactNoSubtitle };
    Q_ENUM(Layout)
    static constexpr qreal kFullWidth = 170;
    static constexpr qreal kSubtitleWidth = 140;
    static Layout layoutFor(qreal width);

    using QObject::QObject;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isPressed() const { return m_pressed; }
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    Layout layout() const { return layoutFor(m_width); }
    bool isCompact() const { return layout() != Layout::Full; }
    bool showSubtitle() const { return layout() != Layout::CompactNoSubtitle; }

    // Finger down: an enabled tile is pressed (it shrinks and glows); a disabled one does not change.
    Q_INVOKABLE void press();
    // Finger up or gesture cancelled: never pressed any more, enabled or not.
    Q_INVOKABLE void release();
    // A completed tap: on an enabled tile the haptic tap, then `tapped`; nothing on a disabled one.
    Q_INVOKABLE void tap();

Q_SIGNALS:
    void enabledChanged();
    void pressedChanged();
    void layoutChanged();
    void tapped();

private:
    void setPressed(bool pressed);
    bool m_enabled = true;
    bool m_pressed = false;
    qreal m_width = 0;
};

}  // namespace tavrin
