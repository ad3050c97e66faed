/*
 * Checks that a byte stream cut at arbitrary places comes back as the same whole frames, in order.
 * The lead byte gives a frame's length and the last byte its checksum, and feed() returns the
 * frames completed so far while keeping an unfinished tail for the next call. Most tests join
 * known frames into a stream, feed it through feedInPieces() and compare the result. The others
 * cover garbage between frames, the limit on kept bytes and a reset.
 */
#include "engine/link/FrameAssembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/link/Hex.h"

namespace pacelink::link {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(const std::string& hex) {
    return fromHex(hex).value();
}

// A metric treadmill's status frame and a data frame of it in use.
const Bytes kStatus = bytes("400464A0080F00005F");
// Lead 20 starts 12 bytes and lead 40 starts 9. The checksum is the low byte of the sum before it,
// here 1CA, so CA. The second byte equals a status lead, so a lead value alone does not mark the
// start of a frame.
const Bytes kData = bytes("2040008501230045780103CA");
const Bytes kOtherData = bytes("204000900150005082010115");

Bytes join(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The cuts are offsets into the stream, ascending and no larger than its size, or the subtraction
// in take() would wrap around. Equal cuts, 0 and the stream's size are allowed and feed an empty
// piece.
std::vector<Bytes> feedInPieces(FrameAssembler& assembler, const Bytes& stream,
                                const std::vector<std::size_t>& cuts) {
    std::vector<Bytes> frames;
    std::size_t from = 0;
    auto take = [&](std::size_t to) {
        for (Bytes& frame : assembler.feed(std::span(stream).subspan(from, to - from)))
            frames.push_back(frame);
        from = to;
    };
    for (std::size_t cut : cuts) take(cut);
    // The rest after the last cut; with no cuts this is the whole stream.
    take(stream.size());
    return frames;
}

TEST(FrameAssembler, FixturesAreValidFrames) {
    // The fixtures themselves must pass, or every other test here proves nothing.
    FrameAssembler assembler;
    for (const Bytes& frame : {kStatus, kData, kOtherData}) {
        EXPECT_EQ(assembler.feed(frame), std::vector<Bytes>{frame}) << toHex(frame);
    }
}

TEST(FrameAssembler, IsFrameTakesExactlyOneWholeFrame) {
    Bytes badChecksum = kStatus;
    // Flipping one bit always changes the checksum, whatever value the fixture has.
    badChecksum.back() ^= 0x01;
    Bytes wrongLead = kStatus;
    wrongLead.front() = 0x41;
    struct Case {
        const char* name;
        Bytes bytes;
        bool frame;
    };
    const std::vector<Case> cases{
        {"a status frame", kStatus, true},
        {"a data frame", kData, true},
        {"nothing", {}, false},
        {"a wrong checksum", badChecksum, false},
        {"a lead that starts no frame", wrongLead, false},
        {"a status frame one byte short", Bytes(kStatus.begin(), kStatus.end() - 1), false},
        {"two frames", join({kStatus, kData}), false},
        {"the data length under the status lead", join({Bytes{0x40}, Bytes(kData.begin() + 1, kData.end())}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameAssembler::isFrame(c.bytes), c.frame);
    }
}

TEST(FrameAssembler, FramesCutAtEveryOffsetComeOutWhole) {
    const Bytes stream = join({kStatus, kData, kOtherData});
    const std::vector<Bytes> expected{kStatus, kData, kOtherData};
    // The stream has 9+12+12 = 33 bytes. Both ends are included, so an empty first or last piece
    // is tried too.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        FrameAssembler assembler;
        EXPECT_EQ(feedInPieces(assembler, stream, {cut}), expected);
        EXPECT_EQ(assembler.pendingBytes(), 0u);
    }
    for (std::size_t first = 0; first <= stream.size(); ++first) {
        // Starting at first keeps the cuts ascending and includes an empty middle piece. With 34
        // offsets that makes 595 pairs.
        for (std::size_t second = first; second <= stream.size(); ++second) {
            FrameAssembler assembler;
            ASSERT_EQ(feedInPieces(assembler, stream, {first, second}), expected)
                << "cuts at " << first << " and " << second;
        }
    }
}

TEST(FrameAssembler, ByteByByteAndRandomPiecesGiveTheSameFrames) {
    const Bytes stream = join({kData, kStatus, kData, kOtherData, kStatus});
    const std::vector<Bytes> expected{kData, kStatus, kData, kOtherData, kStatus};
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < stream.size(); ++i) everyByte.push_back(i);
    FrameAssembler single;
    EXPECT_EQ(feedInPieces(single, stream, everyByte), expected);

    // The fixed seed repeats the same cuts on every run with the same standard library, so a
    // failing round can be run again.
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0;;) {
            // Each step is at least 1, so the cuts ascend strictly and the loop ends.
            at +=
                std::uniform_int_distribution<std::size_t>(1, 20)(random);  // BLE notifications hold up to 20
            if (at >= stream.size()) break;
            cuts.push_back(at);
        }
        FrameAssembler assembler;
        ASSERT_EQ(feedInPieces(assembler, stream, cuts), expected) << "round " << round;
    }
}

TEST(FrameAssembler, JoinedFramesInOneNotificationAllComeOut) {
    FrameAssembler assembler;
    EXPECT_EQ(assembler.feed(join({kStatus, kData, kData})), (std::vector<Bytes>{kStatus, kData, kData}));
}

TEST(FrameAssembler, ResynchronisesAfterGarbage) {
    Bytes badChecksum = kData;
    badChecksum.back() ^= 0x01;
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> expected;
    };
    // A failed candidate must not take the real frame behind it along. After the stray 20 and 40,
    // the 12 bytes from 20 sum to 1E but end in 20, and the 9 from the next 40 sum to 9F but end
    // in 00. The status frame then starts at the third byte.
    const std::vector<Case> cases{
        {"noise before a frame", join({bytes("00FF1337"), kStatus}), {kStatus}},
        {"noise between frames", join({kStatus, bytes("0102030405"), kData}), {kStatus, kData}},
        {"stray lead bytes that promise a longer frame",
         join({bytes("2040"), kStatus, kData}),
         {kStatus, kData}},
        {"a frame cut short by a lost notification",
         join({Bytes(kData.begin(), kData.begin() + 5), kStatus}),
         {kStatus}},
        {"a data frame with a wrong checksum", join({badChecksum, kStatus}), {kStatus}},
        {"a status frame with a wrong checksum between data frames",
         join({kData, Bytes(kStatus.begin(), kStatus.end() - 1), Bytes{0x00}, kData}),
         {kData, kData}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameAssembler whole;
        EXPECT_EQ(whole.feed(c.stream), c.expected);
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < c.stream.size(); ++i) everyByte.push_back(i);
        // The same stream byte by byte must give the same frames, so what is dropped may not
        // depend on how the notifications were cut.
        FrameAssembler pieces;
        EXPECT_EQ(feedInPieces(pieces, c.stream, everyByte), c.expected);
        EXPECT_GT(whole.droppedBytes(), 0u);
    }
}

TEST(FrameAssembler, KeepsNoMoreThanOneUnfinishedFrame) {
    // A stream of lead bytes whose checksums never hold must not pile up in memory.
    FrameAssembler assembler;
    // Eleven bytes of 20 sum to hex 160, so the twelfth would have to be 60 and no frame ever
    // holds.
    const Bytes leads(5000, 0x20);
    EXPECT_TRUE(assembler.feed(leads).empty());
    EXPECT_LT(assembler.pendingBytes(), FrameAssembler::frameLength(0x20));
    // No frame came out, so each byte is either dropped or still pending: with at most 11 pending,
    // at least 4989 are dropped.
    EXPECT_EQ(assembler.droppedBytes(), leads.size() - assembler.pendingBytes());
}

TEST(FrameAssembler, ResetForgetsAHalfFrame) {
    FrameAssembler assembler;
    EXPECT_TRUE(assembler.feed(std::span(kData).first(7)).empty());
    assembler.reset();
    // This count is what shows the reset, since resynchronising would also find the status frame
    // behind seven stale bytes.
    EXPECT_EQ(assembler.pendingBytes(), 0u);
    EXPECT_EQ(assembler.feed(kStatus), std::vector<Bytes>{kStatus});
}

}  // namespace
}  // namespace pacelink::link
