#pragma once
// The body, border and soft shadow of a card (TavCard), drawn from one small pre-rendered image cut in nine:
// four corners blitted as they are, four edge strips stretched along the sides, and the middle filled with
// the body's colour. The image is painted once per look (colours, radius, border, elevation, pixel ratio)
// and kept; a card never redraws its rounded corners or its stacked shadow outlines itself, so a long list
// of cards costs a few blits and one opaque fill per card.
//
// The shadow is the stacked outline shadow of TavShadow: `elevation` outlines, the n-th (from 1) spread n px
// wider and taller than the box, centred horizontally and growing downwards, its opacity 1 - (n-1)/(e+1).
//
// `backdrop` is the colour the card lies on, when the caller knows it (a list of cards on its page's
// background). An opaque backdrop is painted into the image under the shadow: the whole frame is then
// opaque, the renderer draws it without blending, and the texts of a list's cards (no longer lying on a
// blended frame) are drawn together. The look is the same wherever the backdrop is the colour behind.
#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class CardFrame : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(TavCardFrame)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY lookChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY lookChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY lookChanged)
    Q_PROPERTY(qreal elevation READ elevation WRITE setElevation NOTIFY lookChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY lookChanged)
    Q_PROPERTY(QColor backdrop READ backdrop WRITE setBackdrop NOTIFY lookChanged)
public:
    // What the image is painted from; equal looks share one image.
    struct Look {
        QColor color;
        int radius = 0;
        QColor borderColor;
        qreal borderWidth = 0;
        int elevation = 0;
        QColor shadowColor;
        int scale = 1;  // device pixels per item pixel
        QColor backdrop = QColor(Qt::transparent);  // painted under the shadow when opaque
        bool operator==(const Look&) const = default;
    };
    // Where the frame's box sits in the image and how it is cut, in item pixels (the image is `scale`
    // times larger). The box is `boxWidth` x `boxHeight` at (left, 0); the shadow reaches `left` px out on
    // each side and `bottom` px below. Corners are `cornerX` wide and `cornerTop` / `cornerBottom` high,
    // the one column and one row between them stretch.
    struct Cut {
        int left = 0;
        int bottom = 0;
        int boxWidth = 0;
        int boxHeight = 0;
        int cornerX = 0;
        int cornerTop = 0;
        int cornerBottom = 0;
    };

    explicit CardFrame(QQuickItem* parent = nullptr);

    QColor color() const { return m_look.color; }
    void setColor(const QColor& color);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor borderColor() const { return m_look.borderColor; }
    void setBorderColor(const QColor& color);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    qreal elevation() const { return m_elevation; }
    void setElevation(qreal elevation);
    QColor shadowColor() const { return m_look.shadowColor; }
    void setShadowColor(const QColor& color);
    QColor backdrop() const { return m_look.backdrop; }
    void setBackdrop(const QColor& color);

    static Cut cutFor(const Look& look);
    // The image of a look (shared, painted once); also what the tests compare against the drawn frame.
    static QImage imageFor(const Look& look);

signals:
    void lookChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void changed();

    Look m_look;
    qreal m_radius = 0;
    qreal m_elevation = 0;
    qreal m_borderWidth = 0;
};

}  // namespace tavrin
