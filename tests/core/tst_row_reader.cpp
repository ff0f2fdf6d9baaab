// The lenient row reader of the screens, and the list model the screens fill through it.
#include "core/row_reader.h"
#include "kit/row_list_model.h"

#include <QSignalSpy>
#include <QTest>
#include <optional>

using namespace tavrin;

// The data tables carry optionals so that "no value" stays distinct from an empty text or a zero,
// which a plain QString or integer column could not show.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<long long>)

class TestRowReader : public QObject {
    Q_OBJECT

    RowListModel students() {
        // Each field role lists its keys in order of preference, and "name" alone has a default.
        // "number" is computed from the zero-based position of the row, so it follows the row when
        // others are inserted or removed above it: index 0 gives 1.
        return RowListModel({
            RowListModel::field("name", {"name", "full_name"}, QStringLiteral("Élève")),
            RowListModel::field("studentId", {"id", "student_id"}),
            RowListModel::computedAt("number", [](const Json&, int index) { return QVariant(index + 1); }),
        });
    }

private Q_SLOTS:
    // Keys asked: "name", then "full_name"; the default "Élève".
    void text_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<std::optional<QString>>("present");  // optText
        QTest::addColumn<QString>("shown");                   // text with the default
        QTest::newRow("missing key") << R"({"other":"x"})" << std::optional<QString>() << "Élève";
        QTest::newRow("null") << R"({"name":null})" << std::optional<QString>() << "Élève";
        QTest::newRow("a text") << R"({"name":"Amani Kabeya"})" << std::optional<QString>("Amani Kabeya") << "Amani Kabeya";
        // The default stands in for an absent value only. A text that is there but empty is shown
        // empty, so "Élève" must not appear here.
        QTest::newRow("empty text is present") << R"({"name":""})" << std::optional<QString>("") << "";
        QTest::newRow("whole number") << R"({"name":12})" << std::optional<QString>("12") << "12";
        // 12.0 is a real in JSON, but it has no fraction, so it reads like the whole number 12 and
        // not as "12.0".
        QTest::newRow("whole real") << R"({"name":12.0})" << std::optional<QString>("12") << "12";
        QTest::newRow("real") << R"({"name":2.5})" << std::optional<QString>("2.5") << "2.5";
        QTest::newRow("negative") << R"({"name":-3})" << std::optional<QString>("-3") << "-3";
        QTest::newRow("flag") << R"({"name":true})" << std::optional<QString>("true") << "true";
        QTest::newRow("first key wins") << R"({"full_name":"B","name":"A"})" << std::optional<QString>("A") << "A";
        // A null counts as absent, so the search goes on to the next key instead of stopping at
        // the first one found.
        QTest::newRow("null first, second present") << R"({"name":null,"full_name":"B"})" << std::optional<QString>("B") << "B";
        QTest::newRow("only the second") << R"({"full_name":7})" << std::optional<QString>("7") << "7";
        QTest::newRow("all null") << R"({"name":null,"full_name":null})" << std::optional<QString>() << "Élève";
        // A nested value is not refused: it comes out as its compact JSON text.
        QTest::newRow("object value") << R"({"name":{"a":1}})" << std::optional<QString>(R"({"a":1})") << R"({"a":1})";
        // The list holds the word "name" as an element, not as a key. A row that is not an object
        // has no keys, so the reader gives the default and does not throw.
        QTest::newRow("row is a list") << R"(["name"])" << std::optional<QString>() << "Élève";
        QTest::newRow("row is a text") << R"("name")" << std::optional<QString>() << "Élève";
        QTest::newRow("row is null") << "null" << std::optional<QString>() << "Élève";
    }
    void text() {
        QFETCH(QString, row);
        QFETCH(std::optional<QString>, present);
        QFETCH(QString, shown);
        const Json r = Json::parse(row.toStdString());
        QCOMPARE(rows::optText(r, {"name", "full_name"}), present);
        QCOMPARE(rows::text(r, {"name", "full_name"}, QStringLiteral("Élève")), shown);
        // A list role reads the same way.
        RowListModel list = students();
        list.setRows({r});
        QCOMPARE(list.value(0, "name").toString(), shown);
    }

    void integer_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<std::optional<long long>>("value");
        QTest::newRow("number") << R"({"n":12})" << std::optional<long long>(12);
        QTest::newRow("whole real") << R"({"n":3.0})" << std::optional<long long>(3);
        // A fraction is not rounded or cut off: 2.5 gives no value, while 3.0 above gives 3.
        QTest::newRow("real") << R"({"n":2.5})" << std::optional<long long>();
        QTest::newRow("text of a number") << R"({"n":"12"})" << std::optional<long long>(12);
        // A text must be the number and nothing else. The leading blank is enough to refuse " 12",
        // though "12" is accepted.
        QTest::newRow("text with a blank") << R"({"n":" 12"})" << std::optional<long long>();
        QTest::newRow("other text") << R"({"n":"douze"})" << std::optional<long long>();
        // As with texts, a null under "n" lets the search reach "m".
        QTest::newRow("null, then the second key") << R"({"n":null,"m":4})" << std::optional<long long>(4);
        QTest::newRow("missing") << R"({})" << std::optional<long long>();
    }
    void integer() {
        QFETCH(QString, row);
        QFETCH(std::optional<long long>, value);
        QCOMPARE(rows::optInteger(Json::parse(row.toStdString()), {"n", "m"}), value);
    }

    // Roles by name; setRow signals that row only (no reset); inserting and removing signal one row.
    void listSignalsOneRow() {
        RowListModel list = students();
        // The three rows differ on purpose: the first uses the preferred keys with a numeric id,
        // the second the alternative keys, and the third has neither name key and a null id.
        list.setRows({Json::parse(R"({"name":"A","id":1})"), Json::parse(R"({"full_name":"B","student_id":"s2"})"),
                      Json::parse(R"({"id":null})")});
        const QHash<int, QByteArray> names = list.roleNames();
        // The names are compared as sets because a QHash gives its values in no fixed order.
        QCOMPARE(QSet<QByteArray>(names.cbegin(), names.cend()), (QSet<QByteArray>{"name", "studentId", "number"}));
        // Looks the role number up from its name, so the test does not depend on the numbers the
        // model hands out.
        auto role = [&names](const QByteArray& name) { return names.key(name); };
        QCOMPARE(list.data(list.index(1), role("name")).toString(), QStringLiteral("B"));
        QCOMPARE(list.data(list.index(1), role("studentId")).toString(), QStringLiteral("s2"));
        // The id of this row is the number 1 in the JSON, and a field role gives it as text.
        QCOMPARE(list.data(list.index(0), role("studentId")).toString(), QStringLiteral("1"));
        QCOMPARE(list.data(list.index(2), role("name")).toString(), QStringLiteral("Élève"));
        // Row index 2 gives 2 + 1 = 3.
        QCOMPARE(list.data(list.index(2), role("number")).toInt(), 3);
        QCOMPARE(list.get(1).value(QStringLiteral("name")).toString(), QStringLiteral("B"));
        QVERIFY(!list.data(list.index(0), Qt::UserRole + 999).isValid());

        // The spies are made after the first setRows, so their counts start at zero and leave that
        // first fill out.
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
        QSignalSpy counted(&list, &RowListModel::countChanged);

        list.setRow(1, Json::parse(R"({"name":"B bis"})"));
        QCOMPARE(changed.count(), 1);
        // Arguments 0 and 1 of dataChanged are the top-left and bottom-right indexes. Both must be
        // row 1, or views would refresh rows that did not change.
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
        QCOMPARE(list.value(1, "name").toString(), QStringLiteral("B bis"));
        QCOMPARE(counted.count(), 0);

        list.setRow(7, Json::parse(R"({"name":"nobody"})"));  // out of range: nothing
        QCOMPARE(changed.count(), 1);

        list.insertRow(0, Json::parse(R"({"name":"Z"})"));
        QCOMPARE(inserted.count(), 1);
        // Argument 0 of rowsInserted and rowsRemoved is the parent, and argument 1 the first row
        // concerned.
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(list.value(1, "number").toInt(), 2);  // "A" moved down
        // The rows are now Z, A, "B bis" and the one without a name, so index 2 takes out "B bis"
        // and three rows remain.
        list.removeRowAt(2);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 2);
        QCOMPARE(list.count(), 3);
        // One signal for the insertion and one for the removal. Neither setRow call changed the
        // count, so they add none.
        QCOMPARE(counted.count(), 2);
        QCOMPARE(reset.count(), 0);

        // Replacing the whole list is the one step here that resets the model. The count goes from
        // 3 to 0, which brings the third countChanged.
        list.setRows({});
        QCOMPARE(reset.count(), 1);
        QCOMPARE(list.count(), 0);
        QCOMPARE(counted.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestRowReader)
#include "tst_row_reader.moc"
