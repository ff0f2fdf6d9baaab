#pragma once
// The homeroom teacher's "Bulletin" page: the shared report-card upload (screens/shared/report_card_upload_screen.h)
// over the teacher's homeroom classes, with the photograph of one student's paper report card.
#include "screens/shared/report_card_upload_screen.h"

#include <QtQml/qqmlregistration.h>

namespace tavrin::professeur {

class BulletinTabState : public ReportCardUploadScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ProfesseurBulletinTabState)
public:
    using ReportCardUploadScreenState::ReportCardUploadScreenState;
    bool photoAllowed() const override { return true; }

protected:
    QCoro::Task<Json> fetchClassRows(UserSession session) override;
    ReportCardUploadRoute route() const override { return ReportCardUploadRoute::professeur(); }
    QString jobKey() const override { return QStringLiteral("professeur"); }
};

}  // namespace tavrin::professeur
