/*
 * Serves JSON rows as Qt model roles by calling each role's reader on demand, so no role value is
 * cached. A role's id is Qt::UserRole + 1 plus its position in m_roles, a numbering data() and
 * roleNames() must share. Row changes are made between the matching begin and end calls or
 * followed by dataChanged, and countChanged comes after them.
 */
#include "kit/row_list_model.h"

#include "core/row_reader.h"

#include <algorithm>

namespace tavrin {

RowListModel::Role RowListModel::field(QByteArray name, std::initializer_list<std::string_view> keys, QVariant fallback) {
    // The reader outlives this call, so it owns copies of the keys rather than views into the
    // caller's text.
    std::vector<std::string> names(keys.begin(), keys.end());
    return {std::move(name), [names = std::move(names), fallback = std::move(fallback)](const Json& row, int) -> QVariant {
                if (row.is_object()) {
                    for (const std::string& key : names) {
                        auto it = row.find(key);
                        // With keys name and full_name, a null name falls through to full_name,
                        // but an empty text counts as a value and stops the search.
                        if (it != row.end() && !it->is_null()) return rows::asText(*it);
                    }
                }
                return fallback;
            }};
}

RowListModel::Role RowListModel::computed(QByteArray name, std::function<QVariant(const Json& row)> read) {
    return {std::move(name), [read = std::move(read)](const Json& row, int) { return read(row); }};
}

RowListModel::Role RowListModel::computedAt(QByteArray name, Reader read) { return {std::move(name), std::move(read)}; }

RowListModel::RowListModel(std::vector<Role> roles, QObject* parent) : QAbstractListModel(parent), m_roles(std::move(roles)) {}

void RowListModel::setRows(std::vector<Json> rows) {
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (before != count()) Q_EMIT countChanged();
}

void RowListModel::replaceRows(std::vector<Json> rows) {
    const int before = count();
    const int after = static_cast<int>(rows.size());
    // From 5 rows to 3, rows 3 to 4 are removed and 0 to 2 overwritten; from 3 to 5, rows 0 to 2
    // are overwritten and 3 to 4 inserted.
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_rows.resize(std::size_t(after));
        endRemoveRows();
    }
    const int kept = std::min(before, after);
    for (int i = 0; i < kept; ++i) m_rows[std::size_t(i)] = std::move(rows[std::size_t(i)]);
    // Without shared rows there is no last index to signal: kept - 1 would be -1.
    if (kept > 0) Q_EMIT dataChanged(index(0), index(kept - 1));
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        for (int i = before; i < after; ++i) m_rows.push_back(std::move(rows[std::size_t(i)]));
        endInsertRows();
    }
    if (before != after) Q_EMIT countChanged();
}

void RowListModel::setRow(int index, Json row) {
    if (!validIndex(index)) return;
    m_rows[std::size_t(index)] = std::move(row);
    refreshRow(index);
}

void RowListModel::insertRow(int index, Json row) {
    // An index out of range lands at the nearest end: in a list of 4, -1 inserts at 0 and 9 at 4.
    index = std::clamp(index, 0, count());
    beginInsertRows({}, index, index);
    m_rows.insert(m_rows.begin() + index, std::move(row));
    endInsertRows();
    Q_EMIT countChanged();
}

void RowListModel::removeRowAt(int index) {
    if (!validIndex(index)) return;
    beginRemoveRows({}, index, index);
    m_rows.erase(m_rows.begin() + index);
    endRemoveRows();
    Q_EMIT countChanged();
}

void RowListModel::refreshRow(int index) {
    if (!validIndex(index)) return;
    // The parameter hides the model's index() method, hence this->.
    const QModelIndex i = this->index(index);
    Q_EMIT dataChanged(i, i);
}

void RowListModel::refreshAll() {
    if (m_rows.empty()) return;
    Q_EMIT dataChanged(index(0), index(count() - 1));
}

QVariantMap RowListModel::get(int index) const {
    QVariantMap out;
    if (!validIndex(index)) return out;
    for (const Role& r : m_roles) out.insert(QString::fromUtf8(r.name), r.read(m_rows[std::size_t(index)], index));
    return out;
}

QVariant RowListModel::value(int index, const QByteArray& role) const {
    if (!validIndex(index)) return {};
    for (const Role& r : m_roles)
        if (r.name == role) return r.read(m_rows[std::size_t(index)], index);
    return {};
}

int RowListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RowListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !validIndex(index.row())) return {};
    // The first role gives 0 here; Qt's built-in roles, such as Qt::DisplayRole, come out negative
    // and get an invalid value.
    const int r = role - (Qt::UserRole + 1);
    if (r < 0 || r >= int(m_roles.size())) return {};
    return m_roles[std::size_t(r)].read(m_rows[std::size_t(index.row())], index.row());
}

QHash<int, QByteArray> RowListModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < int(m_roles.size()); ++i) names.insert(Qt::UserRole + 1 + i, m_roles[std::size_t(i)].name);
    return names;
}

}  // namespace tavrin
