#pragma once
// The supervisor's "Action" tab ("Actions"): the five discipline tiles over the classes assigned to the
// signed-in supervisor ("query_supervisor_classes" with their own user id).
//
// When the screen starts, two reads run side by side, each applying its result on its own: the guards
// (today a Sunday in Kinshasa time, then the role of the stored session; both set in one update) and the
// classes. They are read once; a screen that lives across midnight keeps what it read.
//
// Until the role is read the supervisor counts as without the right: the refusal banner shows and the
// tiles are disabled. On a Sunday only the Sunday banner shows. With no class (none assigned, no session,
// or a failed load, which shows "Erreur de chargement des classes") the empty state replaces the tiles.
//
// The view (SurveillantActionScreen.qml) opens the discipline sheet (SurveillantDisciplineSheet) when the
// model asks (actionSheetRequested), with classRows, and hands its results back.
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace tavrin::surveillant {

// `loading` (from ScreenState) is true until the classes were read (or failed).
class ActionScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(SurveillantActionScreenState)
    Q_PROPERTY(bool sunday READ sunday NOTIFY guardsChanged)
    Q_PROPERTY(bool canPostDiscipline READ canPostDiscipline NOTIFY guardsChanged)
    Q_PROPERTY(bool showSundayBanner READ showSundayBanner NOTIFY guardsChanged)
    Q_PROPERTY(bool showRefusalBanner READ showRefusalBanner NOTIFY guardsChanged)
    Q_PROPERTY(bool tilesEnabled READ tilesEnabled NOTIFY guardsChanged)
    Q_PROPERTY(QString sundayBannerText READ sundayBannerText CONSTANT)
    Q_PROPERTY(QString refusalBannerText READ refusalBannerText CONSTANT)
    // The classes as "query_supervisor_classes" gave them; the sheet reads "class_id" and "class_name".
    // Roles: classId ("class_id"), name ("class_name").
    Q_PROPERTY(tavrin::RowListModel* classRows READ classRows CONSTANT)
    Q_PROPERTY(bool showEmptyState READ showEmptyState NOTIFY contentChanged)
    Q_PROPERTY(bool showTiles READ showTiles NOTIFY contentChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage CONSTANT)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle CONSTANT)

public:
    explicit ActionScreenState(QObject* parent = nullptr);

    bool sunday() const { return m_sunday; }
    bool canPostDiscipline() const { return m_canPostDiscipline; }
    bool showSundayBanner() const { return m_sunday; }
    bool showRefusalBanner() const { return !m_sunday && !m_canPostDiscipline; }
    bool tilesEnabled() const { return !m_sunday && m_canPostDiscipline; }
    QString sundayBannerText() const;
    QString refusalBannerText() const;
    RowListModel* classRows() { return &m_classes; }
    bool showEmptyState() const { return !loading() && m_classes.isEmpty(); }
    bool showTiles() const { return !loading() && !m_classes.isEmpty(); }
    static QString emptyMessage() { return QStringLiteral("Aucune classe ne vous est encore attribuée."); }
    static QString emptySubtitle() { return QStringLiteral("Veuillez contacter la direction."); }

    // An enabled tile: asks the view to open the discipline sheet for `actionType` with the screen's classes.
    // Refused (false, nothing opened) while the tiles are disabled.
    Q_INVOKABLE bool openActionSheet(const QString& actionType);
    Q_INVOKABLE void sheetSucceeded();
    Q_INVOKABLE void sheetFailed(const QString& message);

    QCoro::Task<> checkGuards();
    QCoro::Task<> fetchAssignedClasses();

Q_SIGNALS:
    void guardsChanged();
    void contentChanged();
    void actionSheetRequested(const QString& actionType);

protected:
    void onStart() override;

private:
    RowListModel m_classes;
    bool m_sunday = false;
    bool m_canPostDiscipline = false;
};

}  // namespace tavrin::surveillant
