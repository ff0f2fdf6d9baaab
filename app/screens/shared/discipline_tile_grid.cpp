/*
 * Fills a row model once, in the constructor, from a fixed table of tiles. After that only the
 * width changes: the view sets it, layoutChanged goes out, and the column count and tile size are
 * worked out from it again on each read.
 */
#include "screens/shared/discipline_tile_grid.h"

#include <algorithm>

namespace tavrin {

const std::vector<DisciplineTile>& DisciplineTileGridState::table() {
    static const std::vector<DisciplineTile> tiles = {
        {QStringLiteral("Absence"), QStringLiteral("person_off"), QStringLiteral("#991B1B"),
         QStringLiteral("Signaler les élèves absents")},
        {QStringLiteral("Retard"), QStringLiteral("access_time"), QStringLiteral("#92400E"),
         QStringLiteral("Enregistrer les retards")},
        {QStringLiteral("Convocation"), QStringLiteral("mail"), QStringLiteral("#1E3A8A"),
         QStringLiteral("Convoquer les parents")},
        {QStringLiteral("Renvoi"), QStringLiteral("block"), QStringLiteral("#991B1B"),
         QStringLiteral("Mesure disciplinaire grave")},
        {QStringLiteral("Exclusion"), QStringLiteral("remove_circle_outline"), QStringLiteral("#991B1B"),
         QStringLiteral("Mesure disciplinaire sévère")},
    };
    return tiles;
}

DisciplineTileGridState::DisciplineTileGridState(QObject* parent)
    : QObject(parent),
      m_tiles({RowListModel::field("label", {"label"}), RowListModel::field("icon", {"icon"}),
               RowListModel::field("color", {"color"}), RowListModel::field("subtitle", {"subtitle"})},
              this) {
    std::vector<Json> rows;
    // The keys written here are the ones the fields of m_tiles name, so the two lists must change
    // together.
    for (const DisciplineTile& t : table())
        rows.push_back(Json{{"label", toStd(t.label)}, {"icon", toStd(t.icon)}, {"color", toStd(t.color)},
                            {"subtitle", toStd(t.subtitle)}});
    m_tiles.setRows(std::move(rows));
}

void DisciplineTileGridState::setWidth(qreal width) {
    if (width == m_width) return;
    m_width = width;
    Q_EMIT layoutChanged();
}

// n columns have n - 1 gaps between them. A width of 636 gives (636 - 2 * 12) / 3 = 204. The
// starting width 0 would give (0 - 12) / 2 = -6, which is raised to 0.
qreal DisciplineTileGridState::tileWidth() const {
    const int n = columns();
    return std::max<qreal>(0, (m_width - (n - 1) * kSpacing) / n);
}

}  // namespace tavrin
