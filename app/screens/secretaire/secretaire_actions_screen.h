#pragma once
// The secretariat's management tiles ("Gestion"), the first tab of the secretary's home.
//
// The school's type is read once per creation of the screen, straight from the backend's table "schools"
// (no context step, no error mapping): "secondaire" until a row says otherwise; a null type is "secondaire";
// every failure (no network, a backend error, a second matching row, a type that is not text) is silent and
// keeps "secondaire". The comparison is exact: only "secondaire" shows "Emploi du temps".
//
// A tap on a tile pushes its screen over the shell. The table of tiles (kTiles in the .cpp) is the one place
// that maps a tile to its page; a tile whose page is not part of the app yet shows a notice instead.
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace tavrin::secretaire {

class ActionsScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(SecretaireActionsScreenState)
    Q_PROPERTY(QString schoolType READ schoolType NOTIFY schoolTypeChanged)
    // The tiles shown, in order. Roles: key, title, icon.
    Q_PROPERTY(tavrin::RowListModel* tiles READ tiles CONSTANT)

public:
    // Every tile of the table, in the order shown.
    enum class Tile { Convocation, Attribution, Timetable, Bulletins, DisciplineHistory, Activities, Holidays, Finances };
    Q_ENUM(Tile)

    explicit ActionsScreenState(QObject* parent = nullptr);

    QString schoolType() const { return m_schoolType; }
    RowListModel* tiles() { return &m_tiles; }

    // The tiles for a school type, in order ("Emploi du temps" only for exactly "secondaire").
    static QList<Tile> tilesFor(const QString& schoolType);
    static QString titleOf(Tile tile);
    // The page a tile opens (below app/), or the empty text while its screen is not part of the app.
    static QString pageOf(Tile tile);
    // The properties the tile's page is given: the school type for the assignments screen, nothing else.
    static QVariantMap propertiesOf(Tile tile, const QString& schoolType);
    // The notice of a tile whose screen is not part of the app yet.
    static QString unavailableNotice(const QString& title);

    // A tap on the tile at `index`: pushes its page, or shows the notice of an unavailable screen.
    // True when a page was pushed.
    Q_INVOKABLE bool openTile(int index);

    QCoro::Task<> fetchSchoolType();

Q_SIGNALS:
    void schoolTypeChanged();

protected:
    void onStart() override;

private:
    void setSchoolType(const QString& type);
    void rebuildTiles();

    RowListModel m_tiles;
    QString m_schoolType = QStringLiteral("secondaire");
};

}  // namespace tavrin::secretaire
