#include "shared/core/json.h"

#include <gtest/gtest.h>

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

}  // namespace
