#pragma once
// The five discipline tiles of the supervisor's and the director of discipline's action screens, one table
// for both, and the grid they are laid out in: 600 or more wide gives 3 columns of tiles 1.3 times as wide
// as high, less gives 2 columns of square tiles. The width is the grid's own (inside the page's margins,
// beside the shell's rail). The view (DisciplineTileGrid.qml) lays the tiles out as this model says.
#include "kit/row_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace tavrin {

struct DisciplineTile {
    QString label;
    QString icon;
    QString color;  // "#RRGGBB"
    QString subtitle;
};

class DisciplineTileGridState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Roles: label, icon, color, subtitle.
    Q_PROPERTY(tavrin::RowListModel* tiles READ tiles CONSTANT)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal spacing READ spacing CONSTANT)
    Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
    Q_PROPERTY(qreal tileWidth READ tileWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal tileHeight READ tileHeight NOTIFY layoutChanged)

public:
    static constexpr qreal kWideFrom = 600;
    static constexpr qreal kSpacing = 12;

    explicit DisciplineTileGridState(QObject* parent = nullptr);

    // "Absence", "Retard", "Convocation", "Renvoi", "Exclusion", in this order.
    static const std::vector<DisciplineTile>& table();
    static int columnsFor(qreal width) { return width >= kWideFrom ? 3 : 2; }
    // A tile's width over its height.
    static qreal aspectFor(qreal width) { return width >= kWideFrom ? 1.3 : 1.0; }

    RowListModel* tiles() { return &m_tiles; }
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    qreal spacing() const { return kSpacing; }
    int columns() const { return columnsFor(m_width); }
    qreal tileWidth() const;
    qreal tileHeight() const { return tileWidth() / aspectFor(m_width); }

Q_SIGNALS:
    void layoutChanged();

private:
    RowListModel m_tiles;
    qreal m_width = 0;
};

}  // namespace tavrin
