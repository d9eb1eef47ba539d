// The one UTF-8 decoder, strict and generalized: every form each reads, and every form
// each refuses.

#include <gtest/gtest.h>

#include "case_name.h"
#include "quarvane/utf8.h"

namespace quarvane {
namespace {

// One input for both decoders. The bytes may go on after the first sequence, as in "A!", where a
// size of 1 shows that only the first code point is taken.
struct DecodeCase {
    const char* name;
    std::string_view bytes;
    std::size_t size;  // 0: refused
    char32_t point;
    bool strict;  // strict UTF-8 reads it too
};

class Utf8Test : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Test, ReadsOneCodePointOrRefusesTheBytes) {
    const DecodeCase& c = GetParam();
    const std::optional<Utf8Sequence> decoded = DecodeGeneralizedUtf8(c.bytes);
    // An assertion that stops the test here, so the fields below are compared only when both sides
    // agree that there is a code point.
    ASSERT_EQ(decoded.has_value(), c.size != 0);
    if (decoded) {
        EXPECT_EQ(decoded->size, c.size);
        EXPECT_EQ(decoded->point, c.point);
    }
    // The strict decoder may read less than the generalized one but never more: a refused case
    // expects nothing from either, whatever its strict field says.
    EXPECT_EQ(DecodeUtf8(c.bytes).has_value(), c.size != 0 && c.strict);
}

// The lone surrogate is where the two decoders part: ED A0 80 carries the bits of 0xD800, which
// only the generalized one reads. The refused forms sit just past the limits: C0 AF would spell
// 0x2F in two bytes where one is enough, and F4 90 80 80 would be 0x110000, one past the last
// point. The nul case gives its length because a view made from a plain literal would end at the
// zero byte.
INSTANTIATE_TEST_SUITE_P(
    Forms, Utf8Test,
    ::testing::Values(DecodeCase{"ascii", "A!", 1, U'A', true},
                      DecodeCase{"nul", std::string_view("\0x", 2), 1, 0, true},
                      DecodeCase{"two_bytes", "\xC3\xA9", 2, U'\u00E9', true},
                      DecodeCase{"three_bytes", "\xE2\x82\xAC.", 3, U'\u20AC', true},
                      DecodeCase{"four_bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600', true},
                      DecodeCase{"last_point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF, true},
                      DecodeCase{"lone_surrogate", "\xED\xA0\x80", 3, 0xD800, false},
                      DecodeCase{"empty", "", 0, 0, false},
                      DecodeCase{"continuation_first", "\x80", 0, 0, false},
                      DecodeCase{"overlong_two", "\xC0\xAF", 0, 0, false},
                      DecodeCase{"overlong_three", "\xE0\x80\xAF", 0, 0, false},
                      DecodeCase{"overlong_four", "\xF0\x80\x80\xAF", 0, 0, false},
                      DecodeCase{"past_last_point", "\xF4\x90\x80\x80", 0, 0, false},
                      DecodeCase{"lead_f5", "\xF5\x80\x80\x80", 0, 0, false},
                      DecodeCase{"cut_short", "\xE2\x82", 0, 0, false},
                      DecodeCase{"bad_continuation", "\xC3(", 0, 0, false}),
    test::CaseName());

}  // namespace
}  // namespace quarvane
