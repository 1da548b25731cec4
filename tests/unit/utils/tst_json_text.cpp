// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/json_text.h"

#include <QTest>

using namespace parlo;

namespace {

// Builds depth levels of empty arrays; for example nested(3) is "[[[]]]".
std::string nested(int depth)
{
    return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
}

// Builds depth levels of objects; for example nestedObjects(2) is {"a":{"a":1}}.
std::string nestedObjects(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += R"({"a":)";
    return text + "1" + std::string(size_t(depth), '}');
}

} // namespace

class JsonTextTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("object") << QByteArray(R"({"data":[1,{"b":null}],"type":"a"})") << true;
        // The limit is inclusive: exactly maxJsonDepth levels pass and one more fails, for both
        // arrays and objects.
        QTest::newRow("deepest allowed") << QByteArray::fromStdString(nested(maxJsonDepth)) << true;
        QTest::newRow("one level deeper") << QByteArray::fromStdString(nested(maxJsonDepth + 1)) << false;
        QTest::newRow("objects deepest allowed")
            << QByteArray::fromStdString(nestedObjects(maxJsonDepth)) << true;
        QTest::newRow("objects one level deeper")
            << QByteArray::fromStdString(nestedObjects(maxJsonDepth + 1)) << false;
        // Far deeper input, closed or not, must be rejected without exhausting the stack.
        QTest::newRow("a hundred thousand levels") << QByteArray::fromStdString(nested(100000)) << false;
        QTest::newRow("deep but unclosed") << QByteArray(100000, '[') << false;
        QTest::newRow("ill-formed") << QByteArray(R"({"a":)") << false;
        QTest::newRow("not UTF-8") << QByteArray("\"\xff\"") << false;
    }

    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        // A rejected text comes back as a discarded value, not as an exception, so the test checks
        // is_discarded().
        const nlohmann::json value = parseJson(std::string_view(text.constData(), size_t(text.size())));
        QCOMPARE(!value.is_discarded(), accepted);
        if (accepted)
            QCOMPARE(QByteArray::fromStdString(value.dump()), text);
    }
};

QTEST_GUILESS_MAIN(JsonTextTest)
#include "tst_json_text.moc"
