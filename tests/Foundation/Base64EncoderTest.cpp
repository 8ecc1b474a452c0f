/*
 * Checks both ways into the Base64 encoder: encodeWithSrcLen, which fills a buffer of the
 * caller's, and encodeLogin, which returns a complete Basic authorization value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Base64Encoder.h"
#include "Platform/Core/ValueJson.h"

TEST(Base64EncoderTest, EncodesTheStandardVectors) {
    // The lengths cover each remainder by three: "f" needs two padding signs, "fo" one, "foo"
    // none. The last case passes its length, as its zero byte would otherwise end the string
    // early.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xFF\xFE\x00", 3), "//4A"},
    };
    for (const auto& [plain, encoded] : cases) {
        // The filler shows a missing end: the result is read as a C string, so encodedSize must
        // count the closing zero and the encoder must write it.
        std::vector<char> out(Base64Encoder::encodedSize(plain.size()), 'x');
        ASSERT_TRUE(Base64Encoder::encodeWithSrcLen(plain.size(), reinterpret_cast<const std::uint8_t*>(plain.data()),
                                                    out.size(), out.data()));
        EXPECT_EQ(std::string(out.data()), encoded);
    }
}

TEST(Base64EncoderTest, RefusesABufferWithoutRoomForTheOutputAndItsZero) {
    const std::string plain = "foobar";
    // Six bytes give 6 / 3 * 4 = 8 characters, so 9 is the smallest size that fits.
    std::vector<char> out(8, 'x');  // 8 characters, no room for the zero
    EXPECT_FALSE(Base64Encoder::encodeWithSrcLen(plain.size(), reinterpret_cast<const std::uint8_t*>(plain.data()),
                                                 out.size(), out.data()));
    EXPECT_FALSE(Base64Encoder::encodeWithSrcLen(plain.size(), reinterpret_cast<const std::uint8_t*>(plain.data()), 7,
                                                 out.data()));
}

TEST(Base64EncoderTest, BasicValueOfCredentialsOfAnyLength) {
    EXPECT_EQ(Base64Encoder::encodeLogin("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(Base64Encoder::encodeLogin("user", "p\xC3\xA4ss"), "Basic dXNlcjpww6Rzcw==");
    // Far beyond the 381 bytes an old fixed buffer allowed.
    for (std::size_t length : {380u, 381u, 382u, 5000u}) {
        // The colon and the one-letter password add two bytes, so the encoded text is exactly
        // length bytes long.
        std::string login(length - 2, 'u');
        auto value = Base64Encoder::encodeLogin(login, "p");
        ASSERT_TRUE(value.has_value()) << length;
        ASSERT_EQ(value->rfind("Basic ", 0), 0u);
        // Skips the six characters of "Basic " and decodes the rest.
        auto decoded = platform::base64Decode(value->substr(6));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), login + ":p");
    }
}
