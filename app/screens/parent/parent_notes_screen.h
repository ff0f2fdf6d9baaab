#pragma once
// The parent's "Notes" tab: the child's report cards that the school released and whose parent presence the
// homeroom teacher validated; the others show only as one card asking the parent to come to school. Loaded once
// when the screen is created; no offline copy.
//
// Addresses from the backend are used only when the app may use them (trustedBackendUrl): a refused address
// of "get_bulletin_url" reads "URL du bulletin introuvable." and nothing is opened or fetched; a refused image
// address shows the broken-image box (the view never receives the raw text). "Voir" hands the address to the
// desktop (DesktopServices); "Télécharger" fetches it straight to disk through downloadToDisk (2xx only, no
// token, no redirect, its own size limit, its time limit counting from its last progress): the file takes its
// name only once complete.
//
// The view (ParentNotesScreen.qml) shows `entries`: kind "pending" (at most one, first) and "card" rows.
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"
#include "models/report_card.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin::parent {

class NotesScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ParentNotesScreenState)

    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // Roles: kind ("pending" | "card"), term, format ("pdf" shows the buttons, "png"/"jpg" the image),
    // imageSource (a usable address, else empty: the broken-image box), published ("Publié le dd/MM/yyyy").
    Q_PROPERTY(tavrin::RowListModel* entries READ entries CONSTANT)

public:
    explicit NotesScreenState(QObject* parent = nullptr);
    ~NotesScreenState() override;

    // Opens (download false) or downloads the card of the row `index`.
    Q_INVOKABLE void openBulletin(int index, bool download = false);

    // "bulletin_" + term (blanks, "/" and "\" as "_") + "." + format ("/" and "\" as "_").
    static QString downloadFileName(const ReportCard& card);

    const std::vector<ReportCard>& visibleCards() const { return m_visible; }
    const std::vector<ReportCard>& pendingCards() const { return m_pending; }
    bool empty() const { return m_visible.empty() && m_pending.empty(); }
    RowListModel* entries() const { return m_entries; }

Q_SIGNALS:
    void changed();
    // An open or a download ended (tests wait on it).
    void bulletinHandled();

protected:
    void onStart() override;

private:
    QCoro::Task<> fetchData();
    QCoro::Task<> open(ReportCard card, bool download);
    void rebuild();

    RowListModel* m_entries = nullptr;
    std::vector<ReportCard> m_visible;
    std::vector<ReportCard> m_pending;
};

}  // namespace tavrin::parent
