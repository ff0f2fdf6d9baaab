#pragma once
// The rows of the school's discipline report. The procedure goes straight to the backend client: no context
// step and no error mapping, so the backend client's own error (BackendError, TransportError) reaches the
// caller unchanged.
#include "core/json.h"

#include <QString>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin {

class RapportDisciplinaireService {
public:
    // "get_rapport_disciplinaire_ecole" with p_date_debut, p_date_fin, p_role, p_school_id, p_user_id (in this
    // order). The reply must be a list whose every element is an object; anything else fails with
    // ScreenException "Réponse inattendue du serveur.".
    QCoro::Task<std::vector<Json>> getRapportEcole(QString startDay, QString endDay, QString role, QString schoolId,
                                                   QString userId) const;
};

}  // namespace tavrin
