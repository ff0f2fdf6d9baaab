/*
 * Builds the list of management tiles from one static table and turns a tap into a page push. The
 * constructor fills the list for the default school type, so there are tiles before any reply; the
 * load begun in onStart can then change the type and rebuild them. The row model holds only key,
 * title and icon. A tap goes from row index to key, and from key back to the table for the page.
 */
#include "screens/secretaire/secretaire_actions_screen.h"

#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "kit/screen_load.h"
#include "platform/backend_client.h"
#include "routing/page_stack.h"

#include <QColor>

namespace tavrin::secretaire {

namespace {

using Tile = ActionsScreenState::Tile;

// The one table of tiles: title, icon and the page it opens (empty while that screen is not in the app).
struct TileEntry {
    Tile tile;
    const char* title;
    const char* icon;
    const char* page;
};

// The order here is the order shown. A row's key is the enum value, not its position in this
// table.
const TileEntry kTiles[] = {
    {Tile::Convocation, "Convoquer un parent", "mail", "screens/secretaire/SecretaireConvoquerParentScreen.qml"},
    {Tile::Attribution, "Attribuer classes aux professeurs", "assignment_ind", "screens/secretaire/SecretaireAttributionScreen.qml"},
    {Tile::Timetable, "Emploi du temps", "calendar_today", "screens/secretaire/SecretaireClassScheduleScreen.qml"},
    {Tile::Bulletins, "Mettre les bulletins en ligne", "upload_file", "screens/secretaire/SecretaireBulletinsScreen.qml"},
    {Tile::DisciplineHistory, "Historique disciplinaire", "history_edu", "screens/shared/DisciplineHistoryScreen.qml"},
    {Tile::Activities, "Activités pédagogiques", "school", "screens/secretaire/SecretaireActivitesScreen.qml"},
    {Tile::Holidays, "Jours fériés et vacances", "event_busy",
     "screens/secretaire/SecretaireJoursFeriesVacancesScreen.qml"},
    {Tile::Finances, "Finances", "account_balance_wallet", "screens/caissier/suivi/CaissierSuiviScreen.qml"},
};

const TileEntry& entryOf(Tile tile) {
    for (const auto& e : kTiles)
        if (e.tile == tile) return e;
    // A tile with no entry falls back to the first one, Convocation, so a new enum value needs its
    // own entry here or it takes that title and page.
    return kTiles[0];
}

// The page stays out of the row: openTile finds it again through the key.
Json tileRow(const TileEntry& e) {
    return Json{{"key", static_cast<int>(e.tile)}, {"title", e.title}, {"icon", e.icon}};
}

}  // namespace

ActionsScreenState::ActionsScreenState(QObject* parent)
    : ScreenState(parent),
      m_tiles({RowListModel::computed("key", [](const Json& row) { return QVariant(row.value("key", 0)); }),
               RowListModel::field("title", {"title"}), RowListModel::field("icon", {"icon"})},
              this) {
    setLoading(true);
    rebuildTiles();
}

// With "secondaire" all eight entries come out; with "primaire" seven do, and index 2 is then
// Bulletins (key 3) instead of Timetable (key 2). This is why an index must not be cast to a Tile.
QList<Tile> ActionsScreenState::tilesFor(const QString& schoolType) {
    QList<Tile> out;
    for (const auto& e : kTiles) {
        if (e.tile == Tile::Timetable && schoolType != QLatin1String("secondaire")) continue;
        out << e.tile;
    }
    return out;
}

// The table's literals hold accented letters, so they are read as UTF-8.
QString ActionsScreenState::titleOf(Tile tile) { return QString::fromUtf8(entryOf(tile).title); }

QString ActionsScreenState::pageOf(Tile tile) { return QString::fromUtf8(entryOf(tile).page); }

QVariantMap ActionsScreenState::propertiesOf(Tile tile, const QString& schoolType) {
    QVariantMap properties;
    if (tile == Tile::Attribution) properties[QStringLiteral("schoolType")] = schoolType;
    return properties;
}

QString ActionsScreenState::unavailableNotice(const QString& title) {
    return QStringLiteral("« ") + title + QStringLiteral(" » : cet écran n'est pas encore disponible.");
}

void ActionsScreenState::onStart() { fetchSchoolType(); }

void ActionsScreenState::rebuildTiles() {
    std::vector<Json> rows;
    for (Tile t : tilesFor(m_schoolType)) rows.push_back(tileRow(entryOf(t)));
    m_tiles.setRows(std::move(rows));
}

// The rows are rebuilt before the signal, so a listener to schoolTypeChanged already finds the
// matching tiles. A reply equal to the current type leaves the list untouched.
void ActionsScreenState::setSchoolType(const QString& type) {
    if (type == m_schoolType) return;
    m_schoolType = type;
    rebuildTiles();
    Q_EMIT schoolTypeChanged();
}

bool ActionsScreenState::openTile(int index) {
    if (!m_tiles.validIndex(index)) return false;
    // The key is read from the row because the index shifts when the timetable tile is left out.
    const auto tile = static_cast<Tile>(m_tiles.row(index).value("key", 0));
    const QString page = pageOf(tile);
    if (page.isEmpty()) {
        NoticeHost::instance().show(noticeView(), unavailableNotice(titleOf(tile)), QColor::fromRgba(NoticeColors::primary),
                                    UiHelpers::noticeDurationMs);
        return false;
    }
    return PageStack::instance().push(PageStack::modulePage(page), propertiesOf(tile, m_schoolType));
}

QCoro::Task<> ActionsScreenState::fetchSchoolType() {
    // Every failure is silent; the type keeps its value.
    return runLoad<std::optional<Json>>(this, {
        .ask =
            [](const UserSession& session) {
                return BackendClient::instance().selectSingle(QStringLiteral("schools"), QStringLiteral("school_type"),
                                                              QStringLiteral("id"), session.schoolId);
            },
        .show =
            [this](std::optional<Json> row) {
                // No matching row leaves the type as it was, unlike a row whose type is null.
                if (!row) return;
                // A row without the field reads as null here, and so takes the "secondaire" branch
                // too.
                const Json type = row->value("school_type", Json());
                if (type.is_null()) {
                    setSchoolType(QStringLiteral("secondaire"));
                } else if (type.is_string()) {
                    setSchoolType(QString::fromStdString(type.get<std::string>()));
                }
                // Any other value counts as a failure: the type stays as it is.
            },
        .rule = {.newestOnly = false},
    });
}

}  // namespace tavrin::secretaire
