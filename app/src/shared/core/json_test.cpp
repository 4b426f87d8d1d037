#include "shared/core/json.h"
#include "shared/core/json_in_place.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace {

TEST(JsonAdapter, QStringAndBytesRoundTripAsUtf8) {
    const QString text = QStringLiteral("héllo 世界 😀");
    Json j = {{"text", text}, {"bytes", QByteArray("a\x01z")}, {"list", QStringList{"x", "y"}}};
    const QByteArray encoded = pelto::toJsonBytes(j);
    EXPECT_EQ(encoded, QByteArray(R"({"text":"héllo 世界 😀","bytes":"a\u0001z","list":["x","y"]})"));
    const auto back = pelto::parseJson(encoded);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ((*back)["text"].get<QString>(), text);
    EXPECT_EQ((*back)["bytes"].get<QByteArray>(), QByteArray("a\x01z"));
    EXPECT_EQ((*back)["list"].get<QStringList>(), (QStringList{"x", "y"}));
}

TEST(JsonAdapter, KeepsKeyOrderAndRejectsBadText) {
    const auto parsed = pelto::parseJson(R"({"z":1,"a":2,"m":3})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(pelto::toJsonBytes(*parsed), QByteArray(R"({"z":1,"a":2,"m":3})"));
    EXPECT_FALSE(pelto::parseJson("{\"a\":").has_value());
    EXPECT_FALSE(pelto::parseJson("").has_value());
    // A string that is not UTF-8 is written with replacement characters instead of throwing.
    Json bad = std::string("\xff");
    EXPECT_EQ(pelto::toJsonBytes(bad), QByteArray("\"\xEF\xBF\xBD\""));
}

// The JSON library's own parser, which parseJson used to call: kept here only as the reference
// that the trees parseJson builds are compared with.
std::optional<Json> referenceParse(QByteArrayView text) {
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// The text with its unprintable bytes escaped, for failure messages.
std::string printable(QByteArrayView text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    return out;
}

// Equal down to the kind of every number and the sign of a zero, neither of which == sees. The
// one difference allowed: "-0" is an unsigned zero where the reference makes it a signed zero,
// because the fast parser keeps no sign for an integer zero; both compare equal and print "0".
::testing::AssertionResult sameTree(const Json &got, const Json &want, const std::string &path = "$") {
    const bool eitherZero = (got.is_number_integer() && want.is_number_integer()) && got == want && got == 0;
    if (got.type() != want.type() && !eitherZero)
        return ::testing::AssertionFailure() << path << ": " << got.type_name() << " " << got.dump() << " instead of "
                                             << want.type_name() << " " << want.dump();
    if (got.is_object()) {
        if (got.size() != want.size())
            return ::testing::AssertionFailure() << path << ": " << got.size() << " keys instead of " << want.size();
        for (auto g = got.begin(), w = want.begin(); g != got.end(); ++g, ++w) {
            if (g.key() != w.key())
                return ::testing::AssertionFailure() << path << ": key " << g.key() << " instead of " << w.key();
            if (auto same = sameTree(g.value(), w.value(), path + "." + g.key()); !same)
                return same;
        }
        return ::testing::AssertionSuccess();
    }
    if (got.is_array()) {
        if (got.size() != want.size())
            return ::testing::AssertionFailure() << path << ": " << got.size() << " items instead of " << want.size();
        for (size_t i = 0; i < got.size(); ++i)
            if (auto same = sameTree(got[i], want[i], path + "[" + std::to_string(i) + "]"); !same)
                return same;
        return ::testing::AssertionSuccess();
    }
    if (got.is_number_float()) {
        const double g = got.get<double>(), w = want.get<double>();
        if (g != w || std::signbit(g) != std::signbit(w))
            return ::testing::AssertionFailure() << path << ": " << got.dump() << " instead of " << want.dump();
        return ::testing::AssertionSuccess();
    }
    if (got != want)
        return ::testing::AssertionFailure() << path << ": " << got.dump() << " instead of " << want.dump();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameOutcome(const std::optional<Json> &got, const std::optional<Json> &want,
                                       QByteArrayView text, const char *how) {
    if (got.has_value() != want.has_value())
        return ::testing::AssertionFailure()
               << how << " \"" << printable(text) << "\" is " << (got ? "JSON " + got->dump() : std::string("not JSON"))
               << " but was " << (want ? "JSON " + want->dump() : std::string("not JSON"));
    if (!got)
        return ::testing::AssertionSuccess();
    if (auto same = sameTree(*got, *want); !same)
        return same << " in \"" << printable(text) << "\" (" << how << ")";
    return ::testing::AssertionSuccess();
}

// parseJson gives the reference's answer: the same tree, or "not JSON" for both. So does a parse in
// place, with bytes after the text that would change the answer if they were read as part of it:
// the end of a string, of an object and of an array, digits and a zero byte.
::testing::AssertionResult parsesLikeReference(QByteArrayView text) {
    const std::optional<Json> want = referenceParse(text);
    if (auto same = sameOutcome(pelto::parseJson(text), want, text, "parsed"); !same)
        return same;
    QByteArray buffer = text.toByteArray();
    const QByteArray after = QByteArray("\"}]\\u0041 9e9,", 14) + QByteArray(1, '\0');
    while (buffer.size() < text.size() + pelto::jsonReadAhead)
        buffer += after;
    return sameOutcome(pelto::parseJsonInPlace(QByteArrayView(buffer).first(text.size())), want, text,
                       "parsed in place");
}

QByteArray nested(int depth, const char *open, const char *close, const char *inner = "1") {
    return QByteArray(open).repeated(depth) + inner + QByteArray(close).repeated(depth);
}

// An object wide enough that its keys are indexed rather than searched, with keys repeated.
QByteArray wideObjectWithRepeats() {
    QByteArray text = "{";
    for (int i = 0; i < 40; ++i)
        text += "\"k" + QByteArray::number(i % 31) + "\":" + QByteArray::number(i) + ",";
    return text + "\"k3\":[\"last\"]}";
}

TEST(ParseJson, OddInputsGiveTheReferenceTreeOrNone) {
    const QByteArray cases[] = {
        // Nothing, and only whitespace or a byte order mark (skipped only at the very start).
        "",
        " \n\t\r ",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF{\"a\":1}",
        "\xEF\xBB\xBF \"x\"",
        "\xEF\xBB{}",
        "{}\xEF\xBB\xBF",
        " \xEF\xBB\xBF{}",
        "\xEF\xBB\xBF\xEF\xBB\xBF{}",
        // Scalars at the top, and words that are almost literals.
        "null",
        "true",
        "false",
        " false ",
        "nul",
        "truex",
        "True",
        "\"top\"",
        "\"\"",
        // Numbers: sign, zero, leading zeros, fractions, exponents, overflow and underflow.
        "0",
        "-0",
        "-0.0",
        "[-0,0,-0.0,0.0]",
        "01",
        "-01",
        "1.",
        ".5",
        "-",
        "+1",
        "1e5",
        "1E+2",
        "1e-2",
        "1e",
        "2.5E-3",
        "1e400",
        "-1e400",
        "1e-400",
        "-1e-400",
        "4.9e-324",
        "2.2250738585072014e-308",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "0.1000000000000000055511151231257827021181583404541015625",
        "[100000000000000000000000000000e-10]",
        "[1e99999999999999999999]",
        "[0.1e-2147483649]",
        // Integers at and past the 64-bit limits, where the tree holds the nearest double.
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "123456789012345678901234567890",
        "-123456789012345678901234567890",
        "[18446744073709551616,\"18446744073709551616\",1]",
        "{\"big\":99999999999999999999999,\"a\\\"99999999999999999999999\":-99999999999999999999999e0}",
        "[00000000000000000000000001]",
        "[-00000000000000000000000001]",
        "[99999999999999999999999.]",
        "[" + QByteArray("1").repeated(400) + "]",
        "[18446744073709551616, 1e400]",
        "[18446744073709551616 1]",
        // Words other parsers allow.
        "NaN",
        "[NaN]",
        "Infinity",
        "[-Infinity]",
        "[undefined]",
        "'single'",
        "/* c */ 1",
        "// c\n1",
        "[1,]",
        "{\"a\":1,}",
        "[,1]",
        "{,}",
        // Structure.
        "[1 2]",
        "{\"a\" 1}",
        "{\"a\":}",
        "{1:2}",
        "{\"a\":1}}",
        "[[]",
        "[]]",
        "[[[]]]",
        "{\"a\":[{}]}",
        "[\"a\"\"b\"]",
        "[1] x",
        "1 2",
        "[1]\n\t\r ",
        "\f[1]",
        "[1]\f",
        "[1]\v",
        QByteArray("[1]\0", 4),
        QByteArray("\0[1]", 4),
        QByteArray("\0", 1),
        "[1]\x1a",
        // Repeated keys: the first place and the last value, also when one is spelled with escapes.
        "{\"a\":1,\"a\":2}",
        "{\"a\":1,\"b\":2,\"a\":3}",
        "{\"a\":{\"x\":1},\"a\":[2]}",
        "{\"ab\":1,\"a\\u0062\":2}",
        "{\"\":1,\"\":2}",
        wideObjectWithRepeats(),
        // Strings: escapes, surrogates, control characters and broken UTF-8.
        "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]",
        "[\"\\u0000\"]",
        "\"\\u00e9\\u00E9\"",
        "[\"\\ud83d\\ude00\"]",
        "[\"\\ud800\"]",
        "[\"\\udc00\"]",
        "[\"\\ud800\\u0041\"]",
        "[\"\\ud800\\ud800\"]",
        "[\"\\udbff\\udfff\"]",
        "[\"\\x\"]",
        "[\"\\u12\"]",
        "[\"\\u12g4\"]",
        "[\"\\'\"]",
        "\"unterminated",
        "\"a\\\"",
        "[\"a\x01\"]",
        "[\"a\tb\"]",
        "[\"a\nb\"]",
        "[\"\x7f\"]",
        "[\"\xff\"]",
        "[\"\xc3\"]",
        "[\"\xc3\xa9\"]",
        "[\"\xed\xa0\x80\"]",
        "[\"\xf4\x8f\xbf\xbf\"]",
        "[\"\xf4\x90\x80\x80\"]",
        "[\"\xc0\xaf\"]",
        "[\"\xe0\x80\xaf\"]",
        "[\"\xef\xbf\xbe\"]",
        "[\"é\",\"世界\",\"😀\"]",
        "[1,\xff]",
        "{\"\xff\":1}",
        "{\"k\\u0000\":1}",
        // Nesting up to the limit parseJson keeps.
        nested(1023, "[", "]"),
        nested(1024, "[", "]"),
        nested(1023, "{\"a\":", "}"),
        nested(1024, "{\"a\":", "}"),
        nested(100, "[", "]", "") + "]",
        nested(100, "[", "]", "[") + "]",
    };
    for (const QByteArray &text : cases)
        EXPECT_TRUE(parsesLikeReference(text));
}

// Parsing one document must leave nothing behind for the next on the same thread: a short number
// after a long one, a document after a broken one, a small document after one too big to share
// the thread's parser.
TEST(ParseJson, EachDocumentStandsAlone) {
    QByteArray large = "[";
    for (int i = 0; i < 20000; ++i)
        large += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"item " + QByteArray::number(i) + "\"},";
    large += "{\"id\":18446744073709551616,\"id\":-1}]";
    ASSERT_GT(large.size(), 64 * 1024);
    const QByteArray sequence[] = {"123456789",  "1",    "\"abcdefgh\"",   "7",      "[1,", "2", large, "3",
                                   "{\"a\":\"b", "true", large.chopped(1), "[\"x\"]"};
    for (const QByteArray &text : sequence)
        EXPECT_TRUE(parsesLikeReference(text));
}

// Over a megabyte, a document's long arrays are built on several threads: their items keep their
// order, their repeated keys and their number kinds, and an item's own long array reads as well.
TEST(ParseJson, ALargeDocumentsLongArraysBuildAsTheReferenceDoes) {
    QByteArray text = "{\"id\":\"1\",\"messages\":[";
    for (int i = 0; i < 3800; ++i) {
        text += "{\"i\":" + QByteArray::number(i) + ",\"text\":\"" + QByteArray(200 + i % 50, char('a' + i % 26)) +
                "\",\"tags\":[";
        for (int k = 0; k < (i % 20 == 0 ? 300 : 2); ++k)
            text += QByteArray::number(k) + ",";
        text += "-1],\"i\":" + (i % 7 ? "-" + QByteArray::number(i) : QByteArray("1.5e3")) + "},";
    }
    const QByteArray ordinary = text + "0]}";
    ASSERT_GT(ordinary.size(), 1024 * 1024);
    EXPECT_TRUE(parsesLikeReference(ordinary));
    // An integer beyond 64 bits has the whole text read again, as decimals.
    EXPECT_TRUE(parsesLikeReference(text + "18446744073709551616]}"));
}

// A JSON-ish text: a document written with random spacing, number spellings, escapes and repeated
// keys, then bent by a few random edits so that most of the texts are almost, but not quite, JSON.
class JsonishTexts {
public:
    explicit JsonishTexts(unsigned seed) : random_(seed) {}

    QByteArray next() {
        std::string text = value(0);
        const int edits = pick(4) == 0 ? 0 : 1 + pick(3);
        for (int i = 0; i < edits; ++i)
            edit(text);
        return QByteArray::fromStdString(text);
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    template <size_t N>
    const char *oneOf(const char *const (&choices)[N]) {
        return choices[pick(static_cast<int>(N))];
    }

    std::string space() {
        static const char *const spaces[] = {"", "", "", " ", "\n", "\t", "\r\n", "  "};
        return oneOf(spaces);
    }

    std::string number() {
        static const char *const spelled[] = {"0",
                                              "-0",
                                              "-0.0",
                                              "1",
                                              "-1",
                                              "0.5",
                                              "1e5",
                                              "1E+2",
                                              "2.5e-3",
                                              "1e400",
                                              "1e-400",
                                              "9223372036854775807",
                                              "9223372036854775808",
                                              "-9223372036854775808",
                                              "-9223372036854775809",
                                              "18446744073709551615",
                                              "18446744073709551616",
                                              "123456789012345678901234567890",
                                              "-123456789012345678901234567890",
                                              "4.9e-324",
                                              "1.7976931348623157e308",
                                              "0.1000000000000000055511151231257827021181583404541015625"};
        if (pick(3) == 0)
            return oneOf(spelled);
        std::string out = pick(3) == 0 ? "-" : "";
        const int digits = 1 + pick(pick(4) == 0 ? 30 : 6);
        out += static_cast<char>('1' + pick(9));
        for (int i = 1; i < digits; ++i)
            out += static_cast<char>('0' + pick(10));
        if (pick(3) == 0) {
            out += '.';
            for (int i = 0, n = 1 + pick(20); i < n; ++i)
                out += static_cast<char>('0' + pick(10));
        }
        if (pick(4) == 0)
            out += std::string(pick(2) ? "e" : "E") + (pick(2) ? "-" : pick(2) ? "+" : "") + std::to_string(pick(330));
        return out;
    }

    std::string string() {
        static const char *const pieces[] = {
            "a",       "key",  " ",         "é",         "世界",    "😀",       "\\\"",    "\\\\",
            "\\/",     "\\n",  "\\t",       "\\b\\f\\r", "\\u0000", "\\u00e9", "\\u4E16", "\\ud83d\\ude00",
            "\\u001f", "\x7f", "0123456789"};
        std::string out = "\"";
        for (int i = 0, n = pick(6); i < n; ++i)
            out += oneOf(pieces);
        return out + "\"";
    }

    std::string key() {
        // A small pool, so objects often repeat a key, sometimes spelled with an escape.
        static const char *const keys[] = {"\"a\"", "\"b\"", "\"\\u0061\"", "\"type\"", "\"\"", "\"k\\n\""};
        return pick(3) == 0 ? string() : oneOf(keys);
    }

    std::string value(int depth) {
        const int kind = depth >= 4 ? 2 + pick(6) : pick(8);
        std::string out = space();
        if (kind == 0) {
            out += "[";
            for (int i = 0, n = pick(5); i < n; ++i)
                out += (i ? "," : "") + value(depth + 1);
            out += space() + "]";
        } else if (kind == 1) {
            out += "{";
            for (int i = 0, n = pick(5); i < n; ++i)
                out += (i ? "," : "") + space() + key() + space() + ":" + value(depth + 1);
            out += space() + "}";
        } else if (kind <= 3) {
            out += number();
        } else if (kind <= 5) {
            out += string();
        } else {
            static const char *const literals[] = {"true", "false", "null"};
            out += oneOf(literals);
        }
        return out + space();
    }

    void edit(std::string &text) {
        static const char bytes[] = "{}[]\",:\\ -+.0123456789eEtfnu\n\t\x01\x7f\xff\xc3\xed\xa9\xef\xbb\xbf";
        const char byte = bytes[pick(sizeof bytes)];  // the terminating zero is a byte to try as well
        const size_t at = text.empty() ? 0 : static_cast<size_t>(pick(static_cast<int>(text.size())));
        switch (pick(6)) {
        case 0:
            if (!text.empty())
                text[at] = byte;
            break;
        case 1:
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte);
            break;
        case 2:
            if (!text.empty())
                text.erase(at, 1);
            break;
        case 3:
            text.resize(at);
            break;
        case 4:
            text.insert(at, text.substr(at, static_cast<size_t>(pick(8))));
            break;
        default:
            text = (pick(2) ? "\xEF\xBB\xBF" : "") + text + (pick(2) ? space() : std::string(1, byte));
            break;
        }
    }

    std::mt19937 random_;
};

TEST(ParseJson, RandomJsonishTextsGiveTheReferenceTreeOrNone) {
    JsonishTexts texts(20261217);
    int documents = 0;
    for (int i = 0; i < 40000; ++i) {
        const QByteArray text = texts.next();
        ASSERT_TRUE(parsesLikeReference(text)) << "case " << i;
        documents += referenceParse(text).has_value();
    }
    // The edits should break many texts but not all, or one of the two outcomes goes untested.
    EXPECT_GT(documents, 8000);
    EXPECT_LT(documents, 32000);
}

// Deeper nesting than the limit is refused, where the library's parser accepted any depth and
// left a tree that copying, comparing or writing, all recursive, could not handle without
// running out of stack.
TEST(ParseJson, RefusesNestingDeeperThanTheLimit) {
    EXPECT_TRUE(pelto::parseJson(nested(1024, "[", "]")).has_value());
    EXPECT_TRUE(pelto::parseJson(nested(1024, "{\"a\":", "}")).has_value());
    EXPECT_FALSE(pelto::parseJson(nested(1025, "[", "]")).has_value());
    EXPECT_FALSE(pelto::parseJson(nested(1025, "{\"a\":", "}")).has_value());
    EXPECT_FALSE(pelto::parseJson(nested(100000, "[", "]")).has_value());
}

// What a reader of the tree sees for the inputs where JSON parsers commonly differ, written out
// so a change in any of them is a decision rather than an accident.
TEST(ParseJson, TreeForInputsParsersDisagreeOn) {
    struct Case {
        const char *text;
        const char *written;  // the tree written back, or nullptr for "not JSON"
    };
    const Case cases[] = {
        {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        {"[18446744073709551615,18446744073709551616]", "[18446744073709551615,1.8446744073709552e+19]"},
        {"[-9223372036854775808,-9223372036854775809]", "[-9223372036854775808,-9.223372036854776e+18]"},
        {"[1e400]", nullptr},
        {"[1e-400,-1e-400]", "[0.0,-0.0]"},
        {"[-0,-0.0]", "[0,-0.0]"},
        {"\xEF\xBB\xBF[1]", "[1]"},
        {"[NaN]", nullptr},
        {"[1] [2]", nullptr},
        {R"(["\u0000"])", R"(["\u0000"])"},
        {R"(["\udc00"])", nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<Json> tree = pelto::parseJson(c.text);
        if (!c.written)
            EXPECT_FALSE(tree.has_value()) << printable(c.text);
        else if (tree)
            EXPECT_EQ(pelto::toJsonBytes(*tree), QByteArray(c.written)) << printable(c.text);
        else
            ADD_FAILURE() << printable(c.text) << " is not JSON";
    }
    const std::optional<Json> numbers = pelto::parseJson("[1,-1,1.0,18446744073709551615]");
    ASSERT_TRUE(numbers);
    EXPECT_TRUE((*numbers)[0].is_number_unsigned());
    EXPECT_TRUE((*numbers)[1].is_number_integer() && !(*numbers)[1].is_number_unsigned());
    EXPECT_TRUE((*numbers)[2].is_number_float());
    EXPECT_TRUE((*numbers)[3].is_number_unsigned());
}

// Every thread keeps its own parser, so threads parsing at once never see each other's documents.
TEST(ParseJson, ThreadsParseAtOnce) {
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 2000; ++i) {
                const Json want = {
                    {"thread", t}, {"i", i}, {"text", std::string(static_cast<size_t>(i % 300), 'a' + t)}};
                const std::optional<Json> got = pelto::parseJson(pelto::toJsonBytes(want));
                if (!got || *got != want)
                    ++wrong;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
