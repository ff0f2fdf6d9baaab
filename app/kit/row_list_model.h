#pragma once
// A list shown by a screen: JSON rows behind declared roles. The screen model owns one per list and fills it;
// the view's ListView reads the roles (model.name, model.matricule...), never the rows' keys.
//
//   RowListModel students({
//       RowListModel::field("name", {"name", "full_name"}, u"Élève"_s),
//       RowListModel::field("studentId", {"id", "student_id"}),
//       RowListModel::computed("initials", [](const Json& row) { return QVariant(initialsOf(...)); }),
//   });
//
// A field role reads through the lenient row reader (first key present and not null, else the default).
// Setting the rows resets the list (a view scrolls back to its top); replacing them keeps the view's place;
// changing one row, inserting or removing one signals only that row.
#include "core/json.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

class RowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a screen model owns its lists")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using Reader = std::function<QVariant(const Json& row, int index)>;
    struct Role {
        QByteArray name;
        Reader read;
    };

    // A role read through the lenient row reader: the first of `keys` present and not null, as text; else
    // `fallback`.
    static Role field(QByteArray name, std::initializer_list<std::string_view> keys, QVariant fallback = QString());
    // A role worked out from the whole row (and its index).
    static Role computed(QByteArray name, std::function<QVariant(const Json& row)> read);
    static Role computedAt(QByteArray name, Reader read);

    explicit RowListModel(std::vector<Role> roles, QObject* parent = nullptr);

    int count() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    const std::vector<Json>& rows() const { return m_rows; }
    const Json& row(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }
    bool validIndex(int index) const { return index >= 0 && index < count(); }

    // Replaces every row (one reset).
    void setRows(std::vector<Json> rows);
    void clear() { setRows({}); }
    // Replaces every row in place: the rows both lists share are signalled as changed, the rest inserted or
    // removed at the end, so a view keeps its scroll position (another day of the same list).
    void replaceRows(std::vector<Json> rows);
    // Replaces one row: only that row is signalled.
    void setRow(int index, Json row);
    void insertRow(int index, Json row);
    void appendRow(Json row) { insertRow(count(), std::move(row)); }
    void removeRowAt(int index);
    // Every role of one row changed without the row changing (a role computed from the screen's state).
    void refreshRow(int index);
    void refreshAll();

    // One row's roles, by name (for a view that needs a whole row at once).
    Q_INVOKABLE QVariantMap get(int index) const;
    // One role's value of one row.
    QVariant value(int index, const QByteArray& role) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    std::vector<Role> m_roles;
    std::vector<Json> m_rows;
};

}  // namespace tavrin
