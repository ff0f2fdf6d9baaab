#pragma once
// "Mettre les bulletins en ligne": the secretary's report-card upload, pushed from the management tiles. It is
// the shared report-card upload (screens/shared/report_card_upload_screen.h) over every class of the school,
// without a photograph, with the secretary's route: the storage path asked without the class, the signed
// address asked straight from the backend client.
#include "screens/shared/report_card_upload_screen.h"

#include <QtQml/qqmlregistration.h>

namespace tavrin::secretaire {

class BulletinsScreenState : public ReportCardUploadScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(SecretaireBulletinsScreenState)
public:
    using ReportCardUploadScreenState::ReportCardUploadScreenState;
    bool photoAllowed() const override { return false; }

protected:
    QCoro::Task<Json> fetchClassRows(UserSession session) override;
    ReportCardUploadRoute route() const override { return ReportCardUploadRoute::secretaire(); }
    QString jobKey() const override { return QStringLiteral("secretaire"); }
};

}  // namespace tavrin::secretaire
