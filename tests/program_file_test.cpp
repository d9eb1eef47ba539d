// The checksum, the hexadecimal text, the header-offset rule and the in-memory
// repair, on byte buffers.

#include <gtest/gtest.h>

#include "case_name.h"
#include "file_kinds.h"
#include "program_image.h"
#include "quarvane/program_file.h"

namespace quarvane {
namespace {

using test::PrintTo;

using test::Bytes;
using test::ProgramImage;

struct ChecksumCase {
    const char* name;
    Bytes bytes;
    std::int32_t first;
    std::int32_t last;
    std::int32_t expected;
};

class GetChecksumTest : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(GetChecksumTest, SumsTheRangeModulo65536) {
    const ChecksumCase& c = GetParam();
    EXPECT_EQ(GetChecksum(c.bytes, c.first, c.last), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, GetChecksumTest,
    ::testing::Values(ChecksumCase{"wraps_300_times_FF", Bytes(300, 0xFF), 0, 299, 0x2AD4},
                      ChecksumCase{"first_after_last", Bytes(10, 0x01), 5, 4, 0},
                      ChecksumCase{"single_byte", Bytes{0, 0x7F, 0}, 1, 1, 0x7F},
                      ChecksumCase{"range_inside", Bytes{9, 1, 2, 3, 9}, 1, 3, 6},
                      ChecksumCase{"exactly_65536", Bytes(257, 0xFF), 0, 256, 0xFFFF},
                      ChecksumCase{"wraps_to_zero",
                                   [] {
                                       Bytes b(257, 0xFF);
                                       b.push_back(1);
                                       return b;
                                   }(),
                                   0, 257, 0}),
    test::CaseName());

TEST(Hex2Test, FourUpperCaseDigitsAtLeast) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "0000"},     {10, "000A"},       {255, "00FF"},      {0x2AD4, "2AD4"},
        {65535, "FFFF"}, {0x10000, "10000"}, {0xABCDE, "ABCDE"}, {-1, "FFFFFFFF"},
    };
    for (const auto& [number, text] : cases) {
        EXPECT_EQ(Hex2(number), text) << number;
    }
}

struct OffsetCase {
    std::uint16_t lengthWord;
    std::uint8_t a;  // byte 68
    std::uint8_t b;  // byte 69
    std::int32_t expected;
};

class HeaderOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(HeaderOffsetTest, LengthWordDecidesThenBytes68And69) {
    const OffsetCase& c = GetParam();
    Bytes file = test::FileOfLength(80);
    file[55] = static_cast<std::uint8_t>(c.lengthWord & 0xFF);
    file[56] = static_cast<std::uint8_t>(c.lengthWord >> 8);
    file[68] = c.a;
    file[69] = c.b;
    EXPECT_EQ(HeaderOffset(file), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Combinations, HeaderOffsetTest,
    ::testing::Values(
        // An 11-byte variable header: 72, whatever its data length (bytes 68, 69) says.
        OffsetCase{11, 0, 0, 72}, OffsetCase{11, 0, 8, 72}, OffsetCase{11, 0x20, 0, 72},
        OffsetCase{11, 0, 0x80, 72},
        // A 13-byte header: 74, whatever its version and flag bytes.
        OffsetCase{13, 0, 0, 74}, OffsetCase{13, 0, 0x80, 74}, OffsetCase{13, 1, 0, 74},
        OffsetCase{13, 4, 0, 74}, OffsetCase{13, 6, 0x80, 74}, OffsetCase{13, 37, 0, 74},
        // Any other length word: bytes 68 and 69 decide.
        OffsetCase{0, 0, 0, 74}, OffsetCase{0, 0, 8, 74}, OffsetCase{0, 0, 0x80, 72},
        OffsetCase{0, 1, 0, 72}, OffsetCase{0, 0, 1, 72}, OffsetCase{12, 0, 0, 74},
        OffsetCase{0x0B00, 0, 0, 74}, OffsetCase{0x0D00, 1, 8, 72}, OffsetCase{0xFFFF, 0, 8, 74}));

// Up to the most the data-length word can describe: 55 + 65,535 + 2 bytes.
TEST(CheckLengthTest, LimitsAre73To65592) {
    const std::pair<std::int64_t, LengthVerdict> cases[] = {
        {0, LengthVerdict::kTooShort},     {72, LengthVerdict::kTooShort},
        {73, LengthVerdict::kExamined},    {32769, LengthVerdict::kExamined},
        {32770, LengthVerdict::kExamined}, {65592, LengthVerdict::kExamined},
        {65593, LengthVerdict::kTooLarge}, {std::int64_t{1} << 40, LengthVerdict::kTooLarge},
    };
    for (const auto& [length, verdict] : cases) {
        EXPECT_EQ(CheckLength(length), verdict) << length;
    }
}

struct ShellCase {
    const char* name;
    std::uint8_t first;
    std::uint8_t second;
    bool bad;
};

class ShellHeaderTest : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ShellHeaderTest, OnlyBB06IsTheBadForm) {
    const ShellCase& c = GetParam();
    for (const std::uint16_t varHeader : {std::uint16_t{11}, std::uint16_t{13}}) {
        ProgramImage image;
        image.varHeaderLength = varHeader;
        image.program = {c.first, c.second, 0xC9, 0x00};
        Bytes file = image.Build();
        const Bytes before = file;
        const std::int32_t h = test::ProgramOffset(varHeader);

        const Inspection found = InspectAndRepair(file);

        EXPECT_EQ(found.headerOffset, h);
        EXPECT_FALSE(found.badChecksum);
        EXPECT_EQ(found.badShellHeader, c.bad);
        EXPECT_EQ(found.Changed(), c.bad);
        EXPECT_EQ(file[h], c.first) << "the first shell byte is never changed";
        EXPECT_EQ(file[h + 1], c.bad ? 0x6D : c.second);
        const std::int32_t expected = c.bad ? (found.stored + 0x67) & 0xFFFF : found.stored;
        EXPECT_EQ(found.repaired, expected);
        EXPECT_EQ(test::StoredChecksum(file), expected);
        if (!c.bad) {
            EXPECT_EQ(file, before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ShellHeaderTest,
    ::testing::Values(ShellCase{"BB06", 0xBB, 0x06, true}, ShellCase{"BB6D", 0xBB, 0x6D, false},
                      ShellCase{"BC06", 0xBC, 0x06, false}, ShellCase{"06BB", 0x06, 0xBB, false},
                      ShellCase{"BB07", 0xBB, 0x07, false}, ShellCase{"0000", 0x00, 0x00, false}),
    test::CaseName());

TEST(InspectAndRepairTest, WrongChecksumChangesOnlyTheLastTwoBytes) {
    ProgramImage image;
    image.wrongChecksum = true;
    Bytes file = image.Build();
    const Bytes before = file;

    const Inspection found = InspectAndRepair(file);

    EXPECT_TRUE(found.badChecksum);
    EXPECT_FALSE(found.badShellHeader);
    EXPECT_EQ(found.repaired, found.calculated);
    EXPECT_NE(found.stored, found.calculated);
    EXPECT_TRUE(std::equal(file.begin(), file.end() - 2, before.begin()));
    EXPECT_EQ(test::StoredChecksum(file), found.calculated);
}

TEST(InspectAndRepairTest, BothFaultsRepairedTogether) {
    ProgramImage image;
    image.program = {0xBB, 0x06, 0xAF, 0x30};
    image.wrongChecksum = true;
    Bytes file = image.Build();

    const Inspection found = InspectAndRepair(file);

    EXPECT_TRUE(found.badChecksum);
    EXPECT_TRUE(found.badShellHeader);
    EXPECT_EQ(found.repaired, (found.calculated + 0x67) & 0xFFFF);
    EXPECT_EQ(file[75], 0x6D);
    EXPECT_EQ(test::StoredChecksum(file), found.repaired);
}

// A 13-byte header whose version byte is not 0, or which is archived, keeps its shell
// header at 74; the program's length word at 72 is never taken for it.
TEST(InspectAndRepairTest, LengthWordThatLooksLikeBadHeaderIsLeftAlone) {
    for (const auto& [version, flag] : {std::pair<int, int>{1, 0}, {0, 0x80}, {6, 0x80}}) {
        ProgramImage image;
        image.version = static_cast<std::uint8_t>(version);
        image.flag = static_cast<std::uint8_t>(flag);
        image.program = Bytes(0x06BB, 0x00);  // length word 0xBB 0x06 at 72
        image.program[0] = 0xBB;
        image.program[1] = 0x06;
        Bytes file = image.Build();
        ASSERT_EQ(file[72], 0xBB);
        ASSERT_EQ(file[73], 0x06);

        const Inspection found = InspectAndRepair(file);

        EXPECT_EQ(found.headerOffset, 74);
        EXPECT_TRUE(found.badShellHeader) << "the real header at 74 is repaired";
        EXPECT_EQ(file[73], 0x06) << "the length word is untouched";
        EXPECT_EQ(file[75], 0x6D);
    }
}

// In files too short to hold a shell header before the checksum, no header test is made.
TEST(InspectAndRepairTest, ShortFilesHaveNoShellHeaderTest) {
    for (std::size_t length = 73; length <= 77; ++length) {
        Bytes file = test::FileOfLength(length);
        file[55] = 13;
        file[56] = 0;
        for (std::size_t i = 74; i < length; ++i) {
            file[i] = (i % 2 == 0) ? 0xBB : 0x06;
        }
        test::SetRightChecksum(file);
        const Bytes before = file;

        const Inspection found = InspectAndRepair(file);

        const bool room = 74 + 1 <= static_cast<std::int32_t>(length) - 3;
        EXPECT_EQ(found.badShellHeader, room) << length;
        if (!room) {
            EXPECT_EQ(file, before) << length;
        }
    }
}

// In a 77-byte file with the 13-byte header, the shell header's second byte is the
// checksum's low byte: a 0xBB 0x06 there, the 0x06 being the right stored checksum, is
// no shell header, and the file keeps every byte.
TEST(InspectAndRepairTest, BB06ReachingIntoTheChecksumIsNoShellHeader) {
    Bytes file = test::FileOfLength(77);
    file[55] = 13;  // H = 74, the last data byte; H + 1 = 75 is the checksum's low byte
    file[56] = 0;
    file[74] = 0xBB;
    // One byte of the name makes the sum of the data end in 0x06.
    file[60] = 0;
    file[60] = static_cast<std::uint8_t>((0x06 - GetChecksum(file, 55, 74)) & 0xFF);
    test::SetRightChecksum(file);
    ASSERT_EQ(file[74], 0xBB);
    ASSERT_EQ(file[75], 0x06);
    ASSERT_EQ(HeaderOffset(file), 74);
    const Bytes before = file;

    const Inspection found = InspectAndRepair(file);

    EXPECT_FALSE(found.badShellHeader);
    EXPECT_FALSE(found.badChecksum);
    EXPECT_EQ(file, before);
}

// A file longer than any TI-83 Plus program (a TI-84 Plus CE one) has its checksum
// repaired, and its 0xBB 0x06 is left as it is: it cannot be an Ion program.
TEST(InspectAndRepairTest, ShellHeaderOnlyUpToTheTi83PlusLength) {
    const struct {
        std::size_t length;
        bool headerTested;
    } cases[] = {{32768, true}, {32769, true}, {32770, false}, {40000, false}, {65592, false}};
    for (const auto& c : cases) {
        ProgramImage image;
        image.program = {0xBB, 0x06, 0xAF};
        image.wrongChecksum = true;
        image.program.resize(image.program.size() + c.length - image.Build().size(), 0x3F);
        Bytes file = image.Build();
        ASSERT_EQ(file.size(), c.length);
        ASSERT_TRUE(DataLengthMatches(file)) << c.length;

        const Inspection found = InspectAndRepair(file);

        EXPECT_TRUE(found.badChecksum) << c.length;
        EXPECT_EQ(found.badShellHeader, c.headerTested) << c.length;
        EXPECT_EQ(file[75], c.headerTested ? 0x6D : 0x06) << c.length;
        EXPECT_EQ(test::StoredChecksum(file),
                  GetChecksum(file, 55, static_cast<std::int32_t>(c.length) - 3))
            << c.length;
    }
}

// A program is a TI-83 Plus file (its signature) of a program type (byte 59), whatever
// its header form; other kinds, and other calculators' files, are not.
TEST(IsProgramTest, SignatureAndTypeDecide) {
    for (const test::FileKind& kind : test::FileKinds()) {
        for (const bool faulty : {false, true}) {
            EXPECT_EQ(IsProgram(test::FileOf(kind, faulty)), kind.program)
                << kind.name << (faulty ? " faulty" : "");
        }
    }
    for (int type = 0; type < 256; ++type) {
        test::ProgramImage image;
        image.type = static_cast<std::uint8_t>(type);
        EXPECT_EQ(IsProgram(image.Build()), type == 5 || type == 6) << type;
    }
}

}  // namespace
}  // namespace quarvane
