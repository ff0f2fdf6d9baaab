/*
 * Asks the backend for the discipline report of a school over a range of days and returns its rows
 * once their shape is checked.
 */
#include "services/rapport_disciplinaire_service.h"

#include "core/app_exception.h"
#include "platform/backend_client.h"

namespace tavrin {

QCoro::Task<std::vector<Json>> RapportDisciplinaireService::getRapportEcole(QString startDay, QString endDay,
                                                                            QString role, QString schoolId,
                                                                            QString userId) const {
    Json params = Json::object();
    params["p_date_debut"] = startDay.toStdString();
    params["p_date_fin"] = endDay.toStdString();
    params["p_role"] = role.toStdString();
    params["p_school_id"] = schoolId.toStdString();
    params["p_user_id"] = userId.toStdString();
    auto call = BackendClient::instance().rpc(QStringLiteral("get_rapport_disciplinaire_ecole"), std::move(params));
    const Json reply = co_await std::move(call);
    // A null reply fails here too, while an empty list is valid and gives no rows.
    if (!reply.is_array()) throw ScreenException::unexpectedReply();
    std::vector<Json> rows;
    rows.reserve(reply.size());
    for (const Json& row : reply) {
        // One bad element fails the whole call, so a caller never gets part of a report.
        if (!row.is_object()) throw ScreenException::unexpectedReply();
        rows.push_back(row);
    }
    co_return rows;
}

}  // namespace tavrin
