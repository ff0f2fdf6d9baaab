#pragma once
// The parent's "Notifications" tab: the notifications the school sent to the signed-in parent, one calendar
// month at a time (by the device's local clock), grouped by the device-local day, starting with the current
// month and going back a month at a time. Each push message that arrives while the app is in the foreground
// reloads the month shown, for as long as the model exists. There is no offline copy.
//
// Only the load of the month now shown changes the rows and the spinner; a failed load keeps the rows only
// when they are of the month shown.
//
// The view (ParentNotificationsScreen.qml) binds to `entries`: one row per day heading or card.
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

namespace tavrin::parent {

class NotificationsScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ParentNotificationsScreenState)

    Q_PROPERTY(int month READ month NOTIFY changed)
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(QString monthLabel READ getLabelMois NOTIFY changed)
    Q_PROPERTY(bool currentMonth READ estMoisActuel NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // "pour " followed by the month label.
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY changed)
    // One row each: "kind" ("heading", "card" or "blank": a row that is no notification), "title", "body",
    // "time" (9h05), "today" (a flag: bold title and the "Auj." badge).
    Q_PROPERTY(tavrin::RowListModel* entries READ entries CONSTANT)

public:
    struct Group {
        QString label;
        std::vector<Json> rows;
    };

    explicit NotificationsScreenState(QObject* parent = nullptr);
    ~NotificationsScreenState() override;

    // Loads the month shown.
    Q_INVOKABLE void chargerNotifications();
    // One month back (January: December of the year before), then loads it.
    Q_INVOKABLE void allerMoisPrecedent();
    // One month forward (December: January of the year after), then loads it; nothing in the current month.
    Q_INVOKABLE void allerMoisSuivant();

    // The month and year shown are those of the device's local clock now.
    bool estMoisActuel() const;
    QString getLabelMois() const { return monthLabel(m_month, m_year); }

    // --- Pure rules ---

    static const QStringList& monthNames();      // "Janvier" .. "Décembre"
    static const QStringList& weekdayNames();    // "Lundi" .. "Dimanche"
    static const QStringList& monthShortNames(); // "jan" .. "déc"
    // "Mars 2025".
    static QString monthLabel(int month, int year);
    // The first of the month at 00:00:00 device-local time, and the first of the next month at 00:00:00 local
    // minus one second.
    static std::pair<QDateTime, QDateTime> monthBounds(int month, int year);
    // "Aujourd'hui" for `today`, "Hier" for the day before, else "Mercredi 5 mar 2025".
    static QString getDateLabel(QDate day, QDate today);
    // The device-local day of a "created_at" text (no zone: local already); nothing when it is not a time.
    static std::optional<QDate> localDayOf(const QString& createdAt);
    // The day groups of the rows, in the order their first row appears; a row whose "created_at" cannot be
    // read is in none.
    static std::vector<Group> grouperParDate(const std::vector<Json>& rows, QDate today);
    // A notification is from today when its Kinshasa date is the Kinshasa date of `now`.
    static bool isToday(const QDateTime& createdAt, const QDateTime& now);
    // The Kinshasa hour unpadded, "h", the minutes on two digits: 9h05, 14h30.
    static QString bubbleTime(const QDateTime& createdAt);

    int month() const { return m_month; }
    int year() const { return m_year; }
    bool empty() const { return m_rows.empty(); }
    QString emptySubtitle() const;
    const std::vector<Json>& notifications() const { return m_rows; }
    RowListModel* entries() { return &m_entries; }

Q_SIGNALS:
    void changed();

protected:
    void onStart() override;

private:
    QCoro::Task<> load();
    void rebuildEntries();

    int m_month = 1;
    int m_year = 2000;
    std::vector<Json> m_rows;
    // The month the rows are of.
    int m_rowsMonth = 0;
    int m_rowsYear = 0;
    RowListModel m_entries;
};

}  // namespace tavrin::parent
