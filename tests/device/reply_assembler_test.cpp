// The rules that end a read of the light's reply, driven by bytes and times alone: the same
// rules the serial channel and the browser edition drive with their own clocks.

#include "device/device_protocol.h"
#include "device/reply_assembler.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace lumora {
namespace {

using namespace std::chrono_literals;

// When a read ends, for chunks arriving at given times (ms after the read began, which has a
// 256 ms deadline).
TEST(ReplyAssemblerTest, AReadEndsQuietlyOnlyOnceAWholeReplyIsIn)
{
    struct Chunk
    {
        int atMs;
        std::vector<std::uint8_t> bytes;
    };
    struct Case
    {
        const char *name;
        std::vector<Chunk> chunks;
        int endsAtMs;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, 256, ""},
        {"whole at once", {{10, {8, 10, 255, 245, 9}}}, 30, "-8-10-255-245-9"},
        {"in two parts", {{10, {8, 10}}, {70, {255, 245, 9}}}, 90, "-8-10-255-245-9"},
        {"part only", {{10, {8, 10}}}, 256, "-8-10"},
        {"doubled",
         {{5, {8, 10, 255, 245, 9, 8, 10, 255, 245, 9}}},
         25,
         "-8-10-255-245-9-8-10-255-245-9"},
        {"whole near the deadline", {{250, {4, 7, 255, 248, 5}}}, 256, "-4-7-255-248-5"},
    };
    const ReplyAssembler::Clock::time_point start{};
    const auto at = [start](int ms) { return start + std::chrono::milliseconds(ms); };
    for (const Case &c : cases) {
        ReplyAssembler reply;
        reply.begin(at(256));
        for (const Chunk &chunk : c.chunks)
            reply.add(chunk.bytes, at(chunk.atMs));
        EXPECT_EQ(reply.endsAt(), at(c.endsAtMs)) << c.name;
        EXPECT_EQ(reply.text(), c.text) << c.name;
    }
}

// A read that awaits the answer to a frame ends right after exactly that answer, and waits
// out the read interval on anything else (chunks at ms after the read began; 256 ms deadline).
TEST(ReplyAssemblerTest, OnlyTheAwaitedAnswerEndsAReadEarly)
{
    using Bytes = std::vector<std::uint8_t>;
    struct Chunk
    {
        int atMs;
        Bytes bytes;
    };
    struct Case
    {
        const char *name;
        FrameKind awaited;
        std::vector<Chunk> chunks;
        int endsAtMs;
        bool answer;
    };
    const Bytes probeAck = {8, 10, 255, 245, 9};
    // One byte a millisecond from `atMs` on, as the paced line delivers them.
    const auto paced = [](int atMs, const Bytes &bytes) {
        std::vector<Chunk> chunks;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            chunks.push_back({atMs + static_cast<int>(i), {bytes[i]}});
        return chunks;
    };
    Bytes doubled = probeAck;
    doubled.insert(doubled.end(), probeAck.begin(), probeAck.end());
    const std::vector<Case> cases = {
        {"nothing", FrameKind::Probe, {}, 256, false},
        {"acknowledged at once", FrameKind::Probe, {{10, probeAck}}, 12, true},
        {"refused at once", FrameKind::Probe, {{10, {8, 23, 255, 232, 9}}}, 12, true},
        {"stop acknowledged", FrameKind::StartStop, {{10, {4, 7, 255, 248, 5}}}, 12, true},
        {"stop refused", FrameKind::StartStop, {{10, {4, 22, 255, 233, 5}}}, 12, true},
        {"program acknowledged", FrameKind::Program, {{90, {2, 6, 255, 249, 3}}}, 92, true},
        {"program refused", FrameKind::Program, {{90, {2, 21, 255, 234, 3}}}, 92, true},
        {"byte by byte", FrameKind::Probe, paced(10, probeAck), 16, true},
        {"in two parts", FrameKind::Probe, {{10, {8, 10}}, {70, {255, 245, 9}}}, 72, true},
        {"part only", FrameKind::Probe, {{10, {8, 10, 255, 245}}}, 256, false},
        {"another kind's answer", FrameKind::StartStop, {{10, probeAck}}, 30, false},
        {"garbled code", FrameKind::Probe, {{10, {8, 80, 255, 245, 9}}}, 30, false},
        {"bad check byte", FrameKind::Probe, {{10, {8, 10, 255, 246, 9}}}, 30, false},
        {"doubled at once", FrameKind::Probe, {{10, doubled}}, 30, false},
        {"doubled byte by byte", FrameKind::Probe, paced(10, doubled), 39, false},
        {"answer and a stray byte", FrameKind::Probe, {{10, probeAck}, {11, {0}}}, 31, false},
        {"answer near the deadline", FrameKind::Probe, {{255, probeAck}}, 256, true},
    };
    const ReplyAssembler::Clock::time_point start{};
    const auto at = [start](int ms) { return start + std::chrono::milliseconds(ms); };
    for (const Case &c : cases) {
        ReplyAssembler reply;
        reply.begin(at(256), c.awaited);
        for (const Chunk &chunk : c.chunks) {
            ASSERT_FALSE(reply.isOver(at(chunk.atMs))) << c.name << ": over before " << chunk.atMs;
            reply.add(chunk.bytes, at(chunk.atMs));
        }
        EXPECT_EQ(reply.endsAt(), at(c.endsAtMs)) << c.name;
        EXPECT_EQ(reply.hasAwaitedAnswer(), c.answer) << c.name;
    }
}

// A stop answered too late for its own read is still owed when the program's read begins:
// what completes it comes first and is set aside; the program's answer is judged alone.
TEST(ReplyAssemblerTest, TheAnswerOwedToTheFrameBeforeIsSetAside)
{
    using Bytes = std::vector<std::uint8_t>;
    struct Case
    {
        const char *name;
        Bytes stopRead;            // what the stop's own read got
        std::vector<Bytes> chunks; // what the program's read gets, chunk by chunk
        std::string reply;         // the program's reply
        bool owedCame;
    };
    const Bytes programAck = {2, 6, 255, 249, 3};
    const std::vector<Case> cases = {
        {"nothing owed came", {}, {programAck}, "-2-6-255-249-3", false},
        {"stop then program", {}, {{4, 7, 255, 248, 5}, programAck}, "-2-6-255-249-3", true},
        {"both in one chunk", {}, {{4, 7, 255, 248, 5, 2, 6, 255, 249, 3}}, "-2-6-255-249-3", true},
        {"refused stop then program", {}, {{4, 22, 255, 233, 5}, programAck}, "-2-6-255-249-3", true},
        {"the rest of a split stop", {4, 7}, {{255, 248, 5}, programAck}, "-2-6-255-249-3", true},
        {"the stop alone", {}, {{4, 7, 255, 248}, {5}}, "", true},
        // Not the stop's answer after all: it is this read's, and judged as it stands.
        {"garbage first", {}, {{4, 9, 1}, programAck}, "-4-9-1-2-6-255-249-3", false},
        {"a second stop answer",
         {},
         {{4, 7, 255, 248, 5, 4, 7, 255, 248, 5}},
         "-4-7-255-248-5",
         true},
    };
    const ReplyAssembler::Clock::time_point start{};
    for (const Case &c : cases) {
        ReplyAssembler stop;
        stop.begin(start + 256ms, FrameKind::StartStop);
        stop.add(c.stopRead, start + 10ms);
        const std::optional<OwedAnswer> owed = stop.stillOwed(FrameKind::StartStop);
        ASSERT_TRUE(owed) << c.name;

        ReplyAssembler program;
        program.begin(start + 2000ms, FrameKind::Program, owed);
        int ms = 900;
        for (const Bytes &chunk : c.chunks)
            program.add(chunk, start + std::chrono::milliseconds(ms += 20));
        EXPECT_EQ(program.text(), c.reply) << c.name;
        EXPECT_EQ(program.owedAnswerCame(), c.owedCame) << c.name;
    }

    // A whole answer, or bytes that cannot begin one, leave nothing owing.
    for (const Bytes &got : {Bytes{4, 7, 255, 248, 5}, Bytes{9}, Bytes{4, 8}}) {
        ReplyAssembler stop;
        stop.begin(start + 256ms, FrameKind::StartStop);
        stop.add(got, start + 10ms);
        EXPECT_FALSE(stop.stillOwed(FrameKind::StartStop)) << got.size();
    }
}

TEST(ReplyAssemblerTest, ExtendingKeepsWhatCameAndTakesNoMoreThanTheBuffer)
{
    const ReplyAssembler::Clock::time_point start{};
    ReplyAssembler reply;
    reply.begin(start + 256ms);
    reply.add(std::vector<std::uint8_t>{4, 7}, start + 200ms);
    reply.extend(start + 800ms);
    EXPECT_EQ(reply.endsAt(), start + 800ms);
    reply.add(std::vector<std::uint8_t>{255, 248, 5}, start + 300ms);
    EXPECT_EQ(reply.endsAt(), start + 320ms);
    EXPECT_EQ(reply.text(), "-4-7-255-248-5");

    const std::vector<std::uint8_t> flood(300, 1);
    EXPECT_EQ(reply.add(flood, start + 310ms), ReplyAssembler::kMaxBytes - 5);
    EXPECT_TRUE(reply.isFull());
    EXPECT_TRUE(reply.isOver(start));
}

} // namespace
} // namespace lumora
