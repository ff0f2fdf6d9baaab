#pragma once
// The fixture of the secretariat's screen tests: the shared lists' fixture (stand-in backend, session of the
// secretary, notices seen) with a "schools" table of its own.
#include "screens/shared/shared_lists_fixture.h"

namespace tavrin::test {

inline const QString kSecretary = QStringLiteral("Secretaire_Prefet");

struct SecretariatFixture : SharedListsFixture {
    // A session of `role` (null: none), the procedures given (plus the context step) and the table "schools".
    void resetWith(const QString& role, dev::DevJson procedures, dev::DevJson schools = dev::DevJson::array()) {
        resetAll(role, procedures);
        procedures["set_app_context"] = {{"body", nullptr}};
        m_backend.setScenario({{"procedures", procedures}, {"tables", {{"schools", schools}}}});
        m_backend.clearRequests();
    }
    // The requests received, as "GET /rest/v1/schools?query" or "name {body}".
    QStringList exchanges() const {
        QStringList out;
        for (const auto& r : m_backend.requests()) {
            if (!r.procedure().empty())
                out << QString::fromStdString(r.procedure() + ' ' + r.json().dump());
            else
                out << QString::fromStdString(r.method + ' ' + r.path + '?' + r.query);
        }
        return out;
    }
};

}  // namespace tavrin::test
