/*
 * Checks how bytes of unknown encoding become text and how text becomes bytes for sorting.
 * Decoding tries strict UTF-8 first and falls back to CP932, so the validator decides which path a
 * name takes. Sort keys go the other way, with CP932 preferred and UTF-8 as the fallback.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace tesuvo::platform {
namespace {

TEST(CodePage, Utf8Validation) {
    struct Case {
        QByteArray bytes;
        bool valid;
    };
    const Case cases[] = {
        {"plain ascii", true},       {"\xe7\x94\xbb\xe5\x83\x8f", true},  // 画像
        {"\xf0\x9f\x98\x80", true},                                       // an emoji, four bytes
        {"\xc0\xaf", false},                                              // overlong "/"
        {"\xed\xa0\x80", false},                                          // a surrogate
        {"\xe7\x94", false},                                              // cut short
        {"\x89\xe6\x91\x9c", false},                                      // 画像 in CP932
        {"\xf4\x90\x80\x80", false},                                      // beyond U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes.toHex().data();
}

TEST(CodePage, LegacyTextIsUtf8FirstThenCp932) {
    EXPECT_EQ(decodeLegacyText("\xe7\x94\xbb\xe5\x83\x8f"), QString::fromUtf8("画像"));
    EXPECT_EQ(decodeLegacyText("\x89\xe6\x91\x9c.jpg"), QString::fromUtf8("画像.jpg"));
    // Both bytes are UTF-8 continuation bytes, which can't start a character, so the text falls
    // through to CP932.
    EXPECT_EQ(decodeLegacyText("\xb1\xb2"), QString::fromUtf8("ｱｲ"));  // half-width kana
    // Neither: replacement characters, never a failure.
    EXPECT_FALSE(decodeLegacyText("\xff\xfe").isEmpty());
    // The strict decoder reports the failure that decodeLegacyText covers with replacement
    // characters.
    EXPECT_FALSE(decodeCp932("\xff\xfe").has_value());
}

TEST(CodePage, SortKeysAreCp932WhenEveryCharacterConverts) {
    EXPECT_EQ(sortKeyBytes(QString::fromUtf8("画像")), QByteArray("\x89\xe6\x91\x9c"));
    EXPECT_EQ(sortKeyBytes("abc"), QByteArray("abc"));
    const QString emoji = QString::fromUtf8("a\xf0\x9f\x98\x80");
    // One character without a CP932 form switches the whole key to UTF-8, the "a" included, so a
    // key never mixes encodings.
    EXPECT_EQ(sortKeyBytes(emoji), emoji.toUtf8());
    // The second byte equals an ASCII backslash, so a byte-wise search can hit the middle of a
    // character.
    EXPECT_EQ(encodeCp932(QString::fromUtf8("表")), QByteArray("\x95\x5c"));
}

}  // namespace
}  // namespace tesuvo::platform
