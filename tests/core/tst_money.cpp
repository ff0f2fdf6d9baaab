// The money module: its readers, its three display forms, the amounts sent and the reply's numbers in plain
// text. The whole table runs twice: under the C locale and under a French locale (decimal comma), where
// strtod and printf would read and write "12,5".
#include "core/money.h"

#include <QTest>
#include <clocale>
#include <limits>

using namespace tavrin;
using money::Cents;

// Runs tables of amounts through the money functions, with cents as the common unit: text or JSON
// is read into cents, and cents are written out for display and for sending. Each table row is
// made once per locale, and the test sets that locale before calling the module. Because the
// locale belongs to the whole process, it is put back to C after every test. Refused input is
// expected as an empty optional, never as zero.
Q_DECLARE_METATYPE(std::optional<long long>)

namespace {
const std::optional<Cents> none = std::nullopt;
// Wraps plain cents so that both sides of a comparison have the same optional type; c(1250) stands
// for 12.50.
std::optional<Cents> c(Cents v) { return v; }
}  // namespace

class TestMoney : public QObject {
    Q_OBJECT

    void addLocales() { QTest::addColumn<QByteArray>("locale"); }

    static void useLocale(const QByteArray& locale) {
        // When the locale is not installed, setlocale returns null and leaves the current one
        // unchanged.
        if (!std::setlocale(LC_ALL, locale.constData())) QSKIP("locale not installed");
    }

    static QList<QByteArray> locales() { return {"C", "fr_FR.UTF-8"}; }

private Q_SLOTS:
    // Runs after each data row, so a French row can't affect the next one.
    void cleanup() { std::setlocale(LC_ALL, "C"); }

    void readers_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("reader");  // lenient (a JSON text), typed
        QTest::addColumn<QString>("input");
        QTest::addColumn<std::optional<long long>>("cents");
        for (const QByteArray& locale : locales()) {
            const char* l = locale.constData();
            // Locale and reader go into the row's name, because the same case name appears once
            // for each locale.
            auto row = [&](const char* name, const char* reader, const char* input, std::optional<Cents> cents) {
                QTest::addRow("%s %s %s", l, reader, name) << locale << QString::fromLatin1(reader)
                                                          << QString::fromUtf8(input) << cents;
            };
            // lenient: the JSON value as written in the reply
            row("integer", "lenient", "1200", c(120000));
            row("real", "lenient", "12.5", c(1250));
            // 0.125 is 12.5 cents and becomes 13. The value is exact in binary, so this is a true
            // tie, and the negative row shows that ties move away from zero.
            row("real rounded half up", "lenient", "0.125", c(13));
            row("real rounded half away from zero", "lenient", "-0.125", c(-13));
            // The nearest double lies slightly below 1.005, so rounding its exact value would give
            // 100 cents; 101 needs the decimal form as written.
            row("1.005 as written", "lenient", "1.005", c(101));
            // A blank may group digits and a comma may be the decimal mark, but a comma that
            // groups digits before a dot is refused in the next row.
            row("blank-grouped text with comma", "lenient", "\"1 200,50\"", c(120050));
            row("comma-grouped text", "lenient", "\"1,200.50\"", none);
            row("currency text", "lenient", "\"$ 300\"", c(30000));
            row("negative text", "lenient", "\"-50\"", c(-5000));
            row("text without digits", "lenient", "\"abc\"", none);
            row("empty text", "lenient", "\"\"", none);
            row("dash in the middle", "lenient", "\"12-5\"", none);
            row("null", "lenient", "null", none);
            row("flag", "lenient", "true", none);
            row("huge real", "lenient", "1e300", none);
            // Far smaller than the row above, yet in cents it still exceeds money::maxCents, so it
            // is refused instead of being stored inexactly.
            row("beyond exact reals", "lenient", "99999999999999999", none);
            // typed amounts
            row("comma decimal", "typed", "12,5", c(1250));
            row("trimmed", "typed", "  100.00 ", c(10000));
            row("zero", "typed", "0", c(0));
            row("leading dot", "typed", ".5", c(50));
            row("trailing dot", "typed", "5.", c(500));
            // The typed reader refuses a third decimal where the lenient one rounds it.
            row("fraction of a cent", "typed", "10.555", none);
            row("grouped", "typed", "1.200,50", none);
            row("dot alone", "typed", ".", none);
            row("empty", "typed", "", none);
            row("exponent", "typed", "1e5", none);
            row("letters", "typed", "12abc", none);
            // Outer blanks are trimmed from typed text, but a blank between digits is refused,
            // though the lenient reader takes it as grouping.
            row("inner blank", "typed", "1 200", none);
        }
    }
    void readers() {
        QFETCH(QByteArray, locale);
        QFETCH(QString, reader);
        QFETCH(QString, input);
        QFETCH(std::optional<long long>, cents);
        useLocale(locale);
        if (reader == QLatin1String("lenient")) {
            // The lenient input is JSON source, so its quotes decide between a text and a number;
            // typed input goes to its reader as it stands.
            const Json value = Json::parse(input.toStdString());
            QCOMPARE(money::readLenient(value), cents);
        } else {
            QCOMPARE(money::readTyped(input), cents);
        }
    }

    void forms_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<long long>("cents");
        QTest::addColumn<QString>("dollars");
        QTest::addColumn<QString>("suffixed");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("json");
        for (const QByteArray& locale : locales()) {
            const char* l = locale.constData();
            // One amount in all five forms: only the dollar form groups thousands, the whole form
            // drops the cents, and the JSON number keeps a decimal part even for a round amount.
            QTest::addRow("%s 1200", l) << locale << 120000LL << "$1,200.00" << "1200.00$" << "1200$" << "1200.00" << "1200.0";
            // The whole form rounds to the nearest dollar: 50 cents give 1$, while 49 in the next
            // row give 0$.
            QTest::addRow("%s 0.50", l) << locale << 50LL << "$0.50" << "0.50$" << "1$" << "0.50" << "0.5";
            QTest::addRow("%s 0.49", l) << locale << 49LL << "$0.49" << "0.49$" << "0$" << "0.49" << "0.49";
            QTest::addRow("%s -50", l) << locale << -5000LL << "-$50.00" << "-50.00$" << "-50$" << "-50.00" << "-50.0";
            // Half a dollar rounds away from zero below zero too, so -2.50 becomes -3$; the sign
            // stands before the dollar mark.
            QTest::addRow("%s -2.50", l) << locale << -250LL << "-$2.50" << "-2.50$" << "-3$" << "-2.50" << "-2.5";
            QTest::addRow("%s 12.5", l) << locale << 1250LL << "$12.50" << "12.50$" << "13$" << "12.50" << "12.5";
            QTest::addRow("%s 10.55", l) << locale << 1055LL << "$10.55" << "10.55$" << "11$" << "10.55" << "10.55";
            QTest::addRow("%s millions", l) << locale << 123456789012LL << "$1,234,567,890.12" << "1234567890.12$"
                                            << "1234567890$" << "1234567890.12" << "1234567890.12";
            QTest::addRow("%s zero", l) << locale << 0LL << "$0.00" << "0.00$" << "0$" << "0.00" << "0.0";
        }
    }
    void forms() {
        QFETCH(QByteArray, locale);
        QFETCH(long long, cents);
        useLocale(locale);
        // QTEST compares with the named column of the current row, so these columns need no
        // QFETCH.
        QTEST(money::dollars(cents), "dollars");
        QTEST(money::suffixed(cents), "suffixed");
        QTEST(money::wholeSuffixed(cents), "whole");
        QTEST(money::plainText(cents), "plain");
        QTEST(QString::fromStdString(money::toJson(cents).dump()), "json");
        // What is sent reads back as the same cents.
        QCOMPARE(money::readLenient(Json::parse(money::toJson(cents).dump())), std::optional<Cents>(cents));
    }

    void replyNumbers_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("text");
        for (const QByteArray& locale : locales()) {
            const char* l = locale.constData();
            QTest::addRow("%s integer", l) << locale << "150" << "150";
            QTest::addRow("%s real", l) << locale << "50.5" << "50.5";
            // A real keeps its ".0" while the integer 150 gains none, so the text still shows
            // which kind the reply held.
            QTest::addRow("%s whole real", l) << locale << "100.0" << "100.0";
            QTest::addRow("%s seven digits", l) << locale << "1234567.25" << "1234567.25";
            // Very large and very small numbers are written out in full, without the exponent that
            // usual number printing would choose.
            QTest::addRow("%s large", l) << locale << "1e21" << "1000000000000000000000.0";
            QTest::addRow("%s small", l) << locale << "0.0000001" << "0.0000001";
            // A number sent as a text comes back without its JSON quotes.
            QTest::addRow("%s text", l) << locale << "\"25\"" << "25";
        }
    }
    void replyNumbers() {
        QFETCH(QByteArray, locale);
        QFETCH(QString, reply);
        useLocale(locale);
        QTEST(money::numberText(Json::parse(reply.toStdString())), "text");
    }

    // A value that is not finite never reads; the largest exact amount does.
    void limits() {
        QCOMPARE(money::fromReal(std::numeric_limits<double>::infinity()), none);
        QCOMPARE(money::fromReal(std::numeric_limits<double>::quiet_NaN()), none);
        // In cents this is 9007199254740991, or 2^53 - 1, up to which a double holds every integer
        // exactly. One cent more is refused in the next check.
        QCOMPARE(money::readDecimal("90071992547409.91"), c(money::maxCents));
        QCOMPARE(money::readDecimal("90071992547409.92"), none);
        // A sign without digits is no amount, and neither is a number with two dots.
        QCOMPARE(money::readDecimal("-"), none);
        QCOMPARE(money::readDecimal("1.2.3"), none);
    }
};

// No application object is created, as these tests only call plain functions.
QTEST_APPLESS_MAIN(TestMoney)
#include "tst_money.moc"
