#include "card_frame.h"

#include <QMutex>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavrin {

namespace {

// The painted image of a look and, for a cut one, how far the edges reach in from each side before the
// body's colour starts (in item pixels): the strips need be no deeper, the rest is an opaque fill.
struct Painted {
    QImage image;
    int topEdge = 0;
    int bottomEdge = 0;
    int leftEdge = 0;
    int rightEdge = 0;
};

struct Entry {
    CardFrame::Look look;
    QSize box;  // empty: the look's cut box
    Painted painted;
};

QMutex cacheMutex;
std::vector<Entry>& cache() {
    static std::vector<Entry> entries;
    return entries;
}
constexpr std::size_t kCacheLimit = 64;

// Signed distance from a point to a rounded box (negative inside).
qreal roundedBoxDistance(QPointF p, const QRectF& box, qreal radius) {
    const qreal r = std::max<qreal>(0, std::min({radius, box.width() / 2, box.height() / 2}));
    const qreal qx = std::abs(p.x() - box.center().x()) - (box.width() / 2 - r);
    const qreal qy = std::abs(p.y() - box.center().y()) - (box.height() / 2 - r);
    const qreal outside = std::hypot(std::max<qreal>(qx, 0), std::max<qreal>(qy, 0));
    return outside + std::min<qreal>(std::max(qx, qy), 0) - r;
}

// How much of a pixel whose centre is at p a rounded box covers: an edge ramps over one pixel across the
// exact outline, as antialiased rectangles are drawn.
qreal coverage(QPointF p, const QRectF& box, qreal radius) {
    if (box.width() <= 0 || box.height() <= 0) return 0;
    return std::clamp<qreal>(0.5 - roundedBoxDistance(p, box, radius), 0, 1);
}

struct Premultiplied {
    qreal r = 0, g = 0, b = 0, a = 0;
    static Premultiplied of(const QColor& c, qreal alpha) {
        const qreal a = c.alphaF() * alpha;
        return {c.redF() * a, c.greenF() * a, c.blueF() * a, a};
    }
    void over(const Premultiplied& top) {
        r = top.r + r * (1 - top.a);
        g = top.g + g * (1 - top.a);
        b = top.b + b * (1 - top.a);
        a = top.a + a * (1 - top.a);
    }
};

// The box with its shadow outlines under it, as an image `scale` times the item size: each outline a 1 px
// rounded border of the shadow colour at its opacity, then the box's border around its body.
QImage paintFrame(const CardFrame::Look& look, QSize box, int left, int bottom) {
    const int k = look.scale;
    QImage image((box.width() + 2 * left) * k, (box.height() + bottom) * k, QImage::Format_ARGB32_Premultiplied);
    const qreal w = box.width();
    const qreal h = box.height();
    const QRectF outer(0, 0, w, h);
    const qreal border = look.borderColor.alpha() > 0 ? std::min<qreal>(look.borderWidth, std::min(w, h) / 2) : 0;
    const QRectF inner = outer.adjusted(border, border, -border, -border);
    const qreal innerRadius = std::max<qreal>(0, std::min({qreal(look.radius), w / 2, h / 2}) - border);
    const bool opaqueBackdrop = look.backdrop.isValid() && look.backdrop.alpha() == 255;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The pixel's centre in the box's item coordinates.
            const QPointF p((x + 0.5) / k - left, (y + 0.5) / k);
            Premultiplied pixel;
            for (int i = 0; i < look.elevation; ++i) {
                const qreal spread = i + 1;
                const QRectF ring(-spread / 2, 0, w + spread, h + spread);
                const qreal radius = look.radius + spread / 2;
                const qreal cover = coverage(p, ring, radius) - coverage(p, ring.adjusted(1, 1, -1, -1), radius - 1);
                if (cover <= 0) continue;
                const qreal opacity = 1.0 - qreal(i) / std::max(1, look.elevation + 1);
                pixel.over(Premultiplied::of(look.shadowColor, cover * opacity));
            }
            const qreal outside = coverage(p, outer, look.radius);
            if (outside > 0) {
                // The body blends into the border across the inner outline, the whole into the floor across
                // the outer one.
                const qreal in = border > 0 ? coverage(p, inner, innerRadius) : 1;
                const Premultiplied body = Premultiplied::of(look.color, in);
                const Premultiplied rim = Premultiplied::of(border > 0 ? look.borderColor : look.color, 1 - in);
                Premultiplied box{(body.r + rim.r) * outside, (body.g + rim.g) * outside, (body.b + rim.b) * outside,
                                  (body.a + rim.a) * outside};
                pixel.over(box);
            }
            if (opaqueBackdrop) {
                Premultiplied under = Premultiplied::of(look.backdrop, 1);
                under.over(pixel);
                pixel = under;
            }
            line[x] = qRgba(qRound(pixel.r * 255), qRound(pixel.g * 255), qRound(pixel.b * 255), qRound(pixel.a * 255));
        }
    }
    // Without an alpha channel its texture is drawn as opaque.
    if (opaqueBackdrop) image.convertTo(QImage::Format_RGB32);
    return image;
}

// How many item pixels in from an end of a line of pixels the body's colour starts.
int edgeDepth(const QImage& image, QPoint from, QPoint stepBy, int steps, QRgb body, int scale) {
    int depth = 0;
    QPoint p = from;
    for (int i = 0; i < steps; ++i, p += stepBy)
        if (image.pixel(p) != body) depth = i + 1;
        else break;
    return (depth + scale - 1) / scale;
}

Painted painted(const CardFrame::Look& look, QSize box) {
    // Called on the render thread of whichever window draws; the cache is shared, so it is locked.
    QMutexLocker lock(&cacheMutex);
    for (const Entry& e : cache())
        if (e.look == look && e.box == box) return e.painted;
    if (cache().size() >= kCacheLimit) {
        // Looks are few; many only while a colour animates or small frames resize: the older half goes.
        cache().erase(cache().begin(), cache().begin() + std::ptrdiff_t(kCacheLimit / 2));
    }
    const CardFrame::Cut cut = CardFrame::cutFor(look);
    Painted out;
    if (box.isEmpty()) {
        out.image = paintFrame(look, QSize(cut.boxWidth, cut.boxHeight), cut.left, cut.bottom);
        const int k = look.scale;
        const QPoint middle(cut.cornerX * k, cut.cornerTop * k);
        const QRgb body = out.image.pixel(middle);
        const int width = out.image.width();
        const int height = out.image.height();
        out.topEdge = edgeDepth(out.image, QPoint(middle.x(), 0), QPoint(0, 1), middle.y(), body, k);
        out.bottomEdge = edgeDepth(out.image, QPoint(middle.x(), height - 1), QPoint(0, -1), height - middle.y(), body, k);
        out.leftEdge = edgeDepth(out.image, QPoint(0, middle.y()), QPoint(1, 0), middle.x(), body, k);
        out.rightEdge = edgeDepth(out.image, QPoint(width - 1, middle.y()), QPoint(-1, 0), width - middle.x(), body, k);
    } else {
        out.image = paintFrame(look, box, cut.left, cut.bottom);
    }
    cache().push_back(Entry{look, box, out});
    return cache().back().painted;
}

// Each window keeps one texture per painted image, shared by every frame of that look it draws: frames
// then differ in nothing but their rectangles, so the renderer draws a list's frames (and the texts between
// them) in a few merged batches, and a new card uploads nothing. A texture lives until the window's scene
// graph goes; past kTexturesPerWindow, textures no frame uses any more are released.
struct SharedTexture {
    CardFrame::Look look;
    QSize box;
    QSGTexture* texture = nullptr;
};
using TextureRef = std::shared_ptr<SharedTexture>;
constexpr std::size_t kTexturesPerWindow = 64;

QMutex textureMutex;
std::unordered_map<QQuickWindow*, std::vector<TextureRef>>& windowTextures() {
    static std::unordered_map<QQuickWindow*, std::vector<TextureRef>> textures;
    return textures;
}

void releaseTextures(QQuickWindow* win, bool forgetWindow) {
    QMutexLocker lock(&textureMutex);
    auto& all = windowTextures();
    const auto it = all.find(win);
    if (it == all.end()) return;
    for (const TextureRef& shared : it->second) {
        delete shared->texture;
        shared->texture = nullptr;
    }
    it->second.clear();
    if (forgetWindow) all.erase(it);
}

// Called on the window's render thread while its scene graph is being built.
TextureRef textureFor(QQuickWindow* win, const CardFrame::Look& look, QSize box, const QImage& image) {
    QMutexLocker lock(&textureMutex);
    auto& all = windowTextures();
    auto it = all.find(win);
    if (it == all.end()) {
        it = all.emplace(win, std::vector<TextureRef>{}).first;
        // The scene graph's textures go with it (its nodes are gone by then); the window's entry with the window.
        QObject::connect(win, &QQuickWindow::sceneGraphInvalidated, win, [win] { releaseTextures(win, false); },
                         Qt::DirectConnection);
        QObject::connect(win, &QObject::destroyed, [win] { releaseTextures(win, true); });
    }
    std::vector<TextureRef>& textures = it->second;
    for (const TextureRef& shared : textures)
        if (shared->texture && shared->look == look && shared->box == box) return shared;
    if (textures.size() >= kTexturesPerWindow) {
        // Only the cache holds these: no frame draws from them.
        const auto unused = std::remove_if(textures.begin(), textures.end(), [](const TextureRef& shared) {
            if (shared.use_count() > 1) return false;
            delete shared->texture;
            shared->texture = nullptr;
            return true;
        });
        textures.erase(unused, textures.end());
    }
    auto shared = std::make_shared<SharedTexture>();
    shared->look = look;
    shared->box = box;
    shared->texture = win->createTextureFromImage(image);
    textures.push_back(shared);
    return shared;
}

// The frame's nodes: the pieces drawn from its window's texture of the look.
class FrameNode : public QSGNode {
public:
    ~FrameNode() override { clear(); }
    void clear() {
        while (QSGNode* child = firstChild()) {
            removeChildNode(child);
            delete child;
        }
        images.clear();
        fills.clear();
    }

    TextureRef texture;
    std::vector<QSGImageNode*> images;
    std::vector<QSGRectangleNode*> fills;
    QSizeF size;
};

}  // namespace

CardFrame::CardFrame(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    m_look.color = Qt::white;
    m_look.shadowColor = Qt::transparent;
    m_look.borderColor = Qt::transparent;
}

void CardFrame::changed() {
    update();
    emit lookChanged();
}

void CardFrame::setColor(const QColor& color) {
    if (m_look.color == color) return;
    m_look.color = color;
    changed();
}

void CardFrame::setRadius(qreal radius) {
    if (qFuzzyCompare(m_radius, radius)) return;
    m_radius = radius;
    m_look.radius = std::max(0, qRound(radius));
    changed();
}

void CardFrame::setBorderColor(const QColor& color) {
    if (m_look.borderColor == color) return;
    m_look.borderColor = color;
    changed();
}

void CardFrame::setBorderWidth(qreal width) {
    if (qFuzzyCompare(m_borderWidth, width)) return;
    m_borderWidth = width;
    // Drawn on whole pixels, as a rectangle's border is.
    m_look.borderWidth = std::max(0, qRound(width));
    changed();
}

void CardFrame::setElevation(qreal elevation) {
    if (qFuzzyCompare(m_elevation, elevation)) return;
    m_elevation = elevation;
    m_look.elevation = std::max(0, qRound(elevation));
    changed();
}

void CardFrame::setShadowColor(const QColor& color) {
    if (m_look.shadowColor == color) return;
    m_look.shadowColor = color;
    changed();
}

void CardFrame::setBackdrop(const QColor& color) {
    if (m_look.backdrop == color) return;
    m_look.backdrop = color;
    changed();
}

CardFrame::Cut CardFrame::cutFor(const Look& look) {
    Cut cut;
    const int r = look.radius;
    const int e = look.elevation;
    cut.left = (e + 1) / 2;  // the widest outline reaches e/2 px out on each side
    cut.bottom = e;
    // The outlines' top curves reach r + e/2 px down; their bottom curves start r px above the box's foot,
    // their side curves end r px in. One more pixel each way keeps every curve inside its corner.
    cut.cornerX = cut.left + r + 1;
    cut.cornerTop = r + (e + 1) / 2 + 1;
    cut.cornerBottom = r + 1 + cut.bottom;
    cut.boxWidth = 2 * (r + 1) + 1;
    cut.boxHeight = cut.cornerTop + 1 + r + 1;
    return cut;
}

QImage CardFrame::imageFor(const Look& look) { return painted(look, QSize()).image; }

QSGNode* CardFrame::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<FrameNode*>(old);
    const QSizeF size = this->size();
    QQuickWindow* win = window();
    if (size.isEmpty() || !win) {
        delete node;
        return nullptr;
    }
    Look look = m_look;
    look.scale = std::max(1, qCeil(win->effectiveDevicePixelRatio()));
    const Cut cut = cutFor(look);
    // A frame too small to cut is drawn from an image of its own size.
    const QSize box = size.width() < cut.boxWidth || size.height() < cut.boxHeight
                          ? QSize(std::max(1, qRound(size.width())), std::max(1, qRound(size.height())))
                          : QSize();
    if (!node) node = new FrameNode;
    const bool current = node->texture && node->texture->texture && node->texture->look == look &&
                         node->texture->box == box;
    if (current && node->size == size) return node;

    const Painted art = painted(look, box);
    if (!current) {
        node->clear();
        node->texture = textureFor(win, look, box, art.image);
        const int images = box.isEmpty() ? 8 : 1;
        const int fills = box.isEmpty() ? 3 : 0;
        for (int i = 0; i < fills; ++i) {
            // The window's own rectangle node, drawn as plain rectangles are (no material of its own).
            QSGRectangleNode* fill = win->createRectangleNode();
            fill->setColor(look.color);
            node->fills.push_back(fill);
            node->appendChildNode(fill);
        }
        for (int i = 0; i < images; ++i) {
            QSGImageNode* image = win->createImageNode();
            image->setTexture(node->texture->texture);
            image->setOwnsTexture(false);
            image->setFiltering(QSGTexture::Nearest);
            node->images.push_back(image);
            node->appendChildNode(image);
        }
    }
    node->size = size;
    const qreal k = look.scale;
    const auto place = [&](int i, QRectF target, QRectF source) {
        QSGImageNode* image = node->images[std::size_t(i)];
        image->setRect(target);
        image->setSourceRect(QRectF(source.x() * k, source.y() * k, source.width() * k, source.height() * k));
    };
    if (!box.isEmpty()) {
        place(0, QRectF(-cut.left, 0, box.width() + 2 * cut.left, box.height() + cut.bottom),
              QRectF(0, 0, box.width() + 2 * cut.left, box.height() + cut.bottom));
        return node;
    }
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal l = cut.left;
    const qreal cx = cut.cornerX;   // corner width, from the image's left
    const qreal ct = cut.cornerTop;
    const qreal cb = cut.cornerBottom;
    const qreal iw = 2 * cx + 1;    // the image's width
    const qreal ih = ct + 1 + cb;   // and height
    const qreal inX = cx - l;       // the stretched column's start in the box
    const qreal footY = h + cut.bottom;
    // Corners.
    place(0, QRectF(-l, 0, cx, ct), QRectF(0, 0, cx, ct));
    place(1, QRectF(w + l - cx, 0, cx, ct), QRectF(cx + 1, 0, cx, ct));
    place(2, QRectF(-l, footY - cb, cx, cb), QRectF(0, ct + 1, cx, cb));
    place(3, QRectF(w + l - cx, footY - cb, cx, cb), QRectF(cx + 1, ct + 1, cx, cb));
    // Edges, only as deep as they differ from the body.
    const qreal midW = w - 2 * inX;
    const qreal midH = footY - cb - ct;
    place(4, QRectF(inX, 0, midW, art.topEdge), QRectF(cx, 0, 1, art.topEdge));
    place(5, QRectF(inX, footY - art.bottomEdge, midW, art.bottomEdge), QRectF(cx, ih - art.bottomEdge, 1, art.bottomEdge));
    place(6, QRectF(-l, ct, art.leftEdge, midH), QRectF(0, ct, art.leftEdge, 1));
    place(7, QRectF(w + l - art.rightEdge, ct, art.rightEdge, midH), QRectF(iw - art.rightEdge, ct, art.rightEdge, 1));
    // The body: the middle column between the top and bottom edges, and the middle row's two sides.
    node->fills[0]->setRect(QRectF(inX, art.topEdge, midW, footY - art.bottomEdge - art.topEdge));
    node->fills[1]->setRect(QRectF(-l + art.leftEdge, ct, inX + l - art.leftEdge, midH));
    node->fills[2]->setRect(QRectF(w - inX, ct, inX + l - art.rightEdge, midH));
    return node;
}

}  // namespace tavrin
