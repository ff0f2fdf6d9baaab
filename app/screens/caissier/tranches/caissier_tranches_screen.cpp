/*
 * Shows the fee tranches of the active school year as cards and leads on to the edit and creation
 * forms. fetchTranches starts load, which asks for the year, the classes and the fees one after
 * the other, then replaces the class names and the rows together. Card texts are computed from the
 * raw rows, and openEdit fills its form from those same rows. A form comes back through formSaved,
 * which closes its page and loads again, so a saved change reaches the cards by a reload and not
 * by patching a row.
 */
#include "screens/caissier/tranches/caissier_tranches_screen.h"

#include "core/money.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "routing/page_stack.h"
#include "screens/caissier/tranches/caissier_tranche_form.h"
#include "screens/caissier/tranches/caissier_tranche_rows.h"
#include "kit/screen_load.h"
#include "services/api_client.h"
#include "services/class_lists.h"

namespace tavrin::caissier {

TranchesScreenState::TranchesScreenState(QObject* parent) : ScreenState(parent) {
    // An amount or a bound that cannot be read gives an empty text, so one bad field does not cost
    // the whole card. The model is a child of this screen, which frees it.
    m_tranches = new RowListModel(
        {RowListModel::computedAt("label", [](const Json& row, int index) { return QVariant(trancheLabel(row, index)); }),
         RowListModel::computed("amountText",
                                [](const Json& row) {
                                    const auto amount = trancheAmount(row);
                                    return QVariant(amount ? money::dollars(*amount) : QString());
                                }),
         RowListModel::computed("startText",
                                [](const Json& row) {
                                    const auto bound = trancheStart(row);
                                    return QVariant(bound ? QStringLiteral("Début: ") + cardDayText(*bound) : QString());
                                }),
         RowListModel::computed("endText",
                                [](const Json& row) {
                                    const auto bound = trancheEnd(row);
                                    return QVariant(bound ? QStringLiteral("Fin: ") + cardDayText(*bound) : QString());
                                }),
         RowListModel::computed("locked", [](const Json& row) { return QVariant(trancheLocked(row)); }),
         RowListModel::computed("editTooltip",
                                [](const Json& row) {
                                    return QVariant(trancheLocked(row)
                                                        ? QStringLiteral("Modification impossible (paiements existants)")
                                                        : QStringLiteral("Modifier la tranche"));
                                }),
         RowListModel::computed("classNames",
                                [this](const Json& row) { return QVariant(trancheClassNames(row, m_classNames)); })},
        this);
    m_lockedDialog = new Question(this);
    setLoading(true);
}

TranchesScreenState::~TranchesScreenState() = default;

void TranchesScreenState::fetchTranches() { load(); }

namespace {
struct FeesAndClassNames {
    Json fees;
    QHash<QString, QString> classNames;
};
}  // namespace

QCoro::Task<> TranchesScreenState::load() {
    return runLoad<FeesAndClassNames>(this, {
        .ask = [guard = alive()](const UserSession& session) -> QCoro::Task<FeesAndClassNames> {
            auto askingYear = ApiClient::instance().fetchActiveSchoolYear(session);
            const std::optional<Json> year = co_await std::move(askingYear);
            // The screen may have been closed during the wait; the load then ends here, before
            // another request is sent.
            stopUnless(guard);
            const std::optional<QString> label = year ? rows::optText(*year, {"label"}) : std::nullopt;
            auto askingClasses = class_lists::schoolClasses(session);
            ClassList classes = co_await std::move(askingClasses);
            stopUnless(guard);
            Json params = Json::object();
            params["p_user_id"] = toStd(session.userId);
            // Without an active year, or when the year has no label, the fees are still asked for,
            // with an empty year text.
            params["p_academic_year"] = toStd(label.value_or(QString()));
            auto askingFees = ApiClient::instance().rpc(QStringLiteral("get_fee_structures"), std::move(params), session);
            Json fees = co_await std::move(askingFees);
            co_return FeesAndClassNames{std::move(fees), std::move(classes.names)};
        },
        .show =
            [this](FeesAndClassNames reply) {
                // A null reply counts as no tranches and empties the list. Any other reply that is
                // not an array is refused before the names or the rows are touched, so the old
                // cards stay whole.
                if (!reply.fees.is_null() && !reply.fees.is_array()) throw ScreenException::unexpectedReply();
                std::vector<Json> list;
                if (reply.fees.is_array())
                    for (const Json& row : reply.fees) list.push_back(row);
                // The names go first: the classNames role looks them up in m_classNames, and rows
                // set earlier could be shown with the names of the previous load.
                m_classNames = std::move(reply.classNames);
                m_tranches->setRows(std::move(list));
            },
        .notice = QStringLiteral("Erreur de chargement des tranches"),
    });
}

void TranchesScreenState::openForm(TrancheFormState* form, const QString& page) {
    // The opener is set before the page is pushed, so the form can already report back when its
    // page appears. m_lastForm does not own the form: as a QPointer it becomes null once the form
    // is deleted.
    form->setOpener(this);
    m_lastForm = form;
    PageStack::instance().push(PageStack::modulePage(page), {{QStringLiteral("form"), QVariant::fromValue(form)}});
}

void TranchesScreenState::openCreate() {
    openForm(new TrancheFormState(this), QStringLiteral("screens/caissier/tranches/CaissierCreateTranchePage.qml"));
}

void TranchesScreenState::openEdit(int index) {
    if (!m_tranches->validIndex(index)) return;
    const Json& row = m_tranches->row(index);
    // The lock is tested before the id, so a locked row gets its explanation even when it has no
    // id.
    if (trancheLocked(row)) {
        showLocked();
        return;
    }
    const std::optional<QString> id = rows::optText(row, {"id"});
    if (!id) return;
    TrancheFormState::Tranche tranche;
    tranche.feeId = *id;
    tranche.amount = trancheAmount(row);
    // A lone bound is kept: the form shows it and sends it back unless the user changes the period.
    if (auto start = trancheStart(row)) tranche.start = start->day;
    if (auto end = trancheEnd(row)) tranche.end = end->day;
    tranche.classIds = trancheClassIds(row);
    tranche.classNames = m_classNames;
    openForm(new TrancheFormState(std::move(tranche), this),
             QStringLiteral("screens/caissier/tranches/CaissierEditTranchePage.qml"));
}

QCoro::Task<> TranchesScreenState::showLocked() {
    auto asking = m_lockedDialog->ask(
        {{QStringLiteral("title"), QStringLiteral("Modification impossible")},
         {QStringLiteral("text"),
          QStringLiteral("Des élèves ont déjà payé pour cette tranche. Vous ne pouvez plus la modifier.")},
         {QStringLiteral("buttonText"), QStringLiteral("Compris")}});
    co_await std::move(asking);
}

void TranchesScreenState::formSaved(const QString& notice, const QString& failure) {
    UiHelpers::showSuccess(noticeView(), notice);
    // A save can succeed and still bring a failure text; both notices are then shown, the success
    // first, and the page closes all the same.
    if (!failure.isEmpty()) UiHelpers::showError(noticeView(), failure);
    PageStack::instance().pop();
    fetchTranches();
}

}  // namespace tavrin::caissier
