// Reading JSON text that comes from outside (a reply, a stored copy): what is accepted, what is refused,
// and that a text nesting too deep is refused rather than overflowing the stack later.
#include "core/json.h"

#include <QTest>
#include <string>

using namespace tavrin;

namespace {
// Builds JSON texts, many of them nested right around kMaxJsonDepth, and runs each through
// parseUntrustedJson. The helper repeats an opening and a closing mark around an inner value, so
// nested(2, "[", "]") gives [[1]]. Accepted values are written out again and compared, which also
// checks key order and content.
std::string nested(int depth, const char* open, const char* close, const std::string& inner = "1") {
    std::string out;
    for (int i = 0; i < depth; ++i) out += open;
    out += inner;
    for (int i = 0; i < depth; ++i) out += close;
    return out;
}
}  // namespace

class TestJson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("back");  // the value written again, when accepted
        // The text to expect back can be left out for refused rows, since it is compared only for
        // accepted ones.
        const auto row = [](const char* name, const std::string& text, bool accepted, const char* back = "") {
            QTest::newRow(name) << QByteArray::fromStdString(text) << accepted << QByteArray(back);
        };
        row("rows keep their key order", R"([{"b":1,"a":2.5,"c":null}])", true, R"([{"b":1,"a":2.5,"c":null}])");
        row("a bare value", R"("Élève")", true, R"("Élève")");
        row("blanks around", " \n {\"x\": [true, false]} \t", true, R"({"x":[true,false]})");
        row("empty text", "", false);
        row("not json", "<html>Bad gateway</html>", false);
        row("cut off", R"([{"id":"a"},{"id":)", false);
        row("trailing bytes", R"({"id":1} x)", false);
        row("two values", "[1] [2]", false);
        // This row and the next fix the limit from both sides: exactly kMaxJsonDepth levels pass,
        // one more is refused.
        row("arrays at the deepest accepted", nested(kMaxJsonDepth, "[", "]"), true,
            nested(kMaxJsonDepth, "[", "]").c_str());
        row("arrays one level too deep", nested(kMaxJsonDepth + 1, "[", "]"), false);
        row("objects one level too deep", nested(kMaxJsonDepth + 1, "{\"k\":", "}"), false);
        // Each round opens an array and an object, two levels, so half the limit plus one round
        // goes past it.
        row("a mix one level too deep", nested(kMaxJsonDepth / 2 + 1, "[{\"k\":", "}]"), false);
        row("brackets in a text do not count", nested(1, "[", "]", "\"" + std::string(5000, '[') + "\""), true,
            ("[\"" + std::string(5000, '[') + "\"]").c_str());
        // Each sibling has kMaxJsonDepth - 1 levels and the outer array adds one, just reaching
        // the limit. A count that did not go down at closing brackets would refuse this.
        row("deep siblings stay within", "[" + nested(kMaxJsonDepth - 1, "[", "]") + "," +
                                             nested(kMaxJsonDepth - 1, "[", "]") + "]", true,
            ("[" + nested(kMaxJsonDepth - 1, "[", "]") + "," + nested(kMaxJsonDepth - 1, "[", "]") + "]").c_str());
        // Nothing is ever closed here, so the text must be refused without the depth exhausting
        // the stack.
        row("unclosed, far too deep", std::string(300000, '['), false);
    }
    void parse() {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, back);
        const Json value = parseUntrustedJson(text.constData(), text.constData() + text.size());
        // Refusal shows as a discarded value, not as an exception, so callers have to test for it
        // before use.
        QCOMPARE(!value.is_discarded(), accepted);
        if (accepted) QCOMPARE(QByteArray::fromStdString(value.dump()), back);
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
