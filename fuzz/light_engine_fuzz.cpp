// Feeds the virtual light's protocol engine arbitrary byte streams, cut into chunks the input
// chooses, with quiet lines, refuse-everything spells and log clearing in between.
//
// Input layout (FuzzedDataProvider): the stream bytes come from the front, one action byte at
// a time from the back. Action 0..249 passes that many stream bytes, 250 lets the line go
// idle, 251/252 switch refuse-everything on/off, 253 clears the frame log, 254 passes no bytes
// and 255 passes a 16-bit count of bytes.
//
// Checked besides crashes and sanitizer reports:
// - every reply is a whole five-byte reply frame, one per logged frame, of the frame's kind
//   and verdict;
// - a logged frame starts with its kind's start byte and has its kind's size (a frame cut off
//   by a quiet line is shorter and refused);
// - a frame is acknowledged exactly when it is well formed, its command is known and the
//   light can do it (refuse-everything refuses all);
// - an acknowledged program is kept as it came and stops the light; start and stop move the
//   running state;
// - the chunking does not matter: a second engine fed one byte at a time answers and ends
//   up alike.

#include "fuzz/fuzz_check.h"
#include "sim/light_engine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

using namespace lumora;
using namespace lumora::sim;

namespace {

constexpr std::uint8_t kIdleAction = 250;
constexpr std::uint8_t kRefuseOnAction = 251;
constexpr std::uint8_t kRefuseOffAction = 252;
constexpr std::uint8_t kClearAction = 253;
constexpr std::uint8_t kEmptyChunkAction = 254;
constexpr std::uint8_t kLongChunkAction = 255;
constexpr std::size_t kCommandFrameSize = 5;

std::size_t frameSize(FrameKind kind)
{
    return kind == FrameKind::Program ? kTransferFrameSize : kCommandFrameSize;
}

bool wellFormed(const ReceivedFrame &frame)
{
    const std::vector<std::uint8_t> &bytes = frame.bytes;
    const std::size_t size = bytes.size();
    if (size != frameSize(frame.kind) || bytes.front() != frameBytes(frame.kind).start)
        return false;
    std::uint8_t check = 0;
    for (std::size_t i = 1; i + 2 < size; ++i)
        check ^= bytes[i];
    return bytes[size - 3] == kFrameMarker && bytes[size - 2] == check
           && bytes[size - 1] == frameBytes(frame.kind).end;
}

// What the light should hold after the frames it logged, followed along from the outside.
struct ExpectedLight
{
    std::optional<TransferFrame> program;
    bool running = false;
    bool refuseAll = false;
};

// Checks the replies against the frames logged since `firstNew` and follows their effect.
void checkReplies(const LightEngine &engine,
                  std::size_t firstNew,
                  std::span<const std::uint8_t> replies,
                  bool lineWentIdle,
                  ExpectedLight &expected)
{
    const std::vector<ReceivedFrame> &frames = engine.frames();
    LUMORA_FUZZ_CHECK(firstNew <= frames.size());
    LUMORA_FUZZ_CHECK(replies.size() == (frames.size() - firstNew) * kCommandFrameSize);

    for (std::size_t i = firstNew; i < frames.size(); ++i) {
        const ReceivedFrame &frame = frames[i];
        const auto reply = replies.subspan((i - firstNew) * kCommandFrameSize, kCommandFrameSize);
        const CommandFrame wanted = replyFrame(frame.kind, frame.accepted);
        LUMORA_FUZZ_CHECK(std::equal(reply.begin(), reply.end(), wanted.begin()));
        LUMORA_FUZZ_CHECK(!frame.bytes.empty()
                          && frame.bytes.front() == frameBytes(frame.kind).start);

        if (lineWentIdle) {
            // Only the unfinished frame goes when the line falls quiet.
            LUMORA_FUZZ_CHECK(i + 1 == frames.size() && !frame.accepted);
            LUMORA_FUZZ_CHECK(frame.bytes.size() < frameSize(frame.kind));
            continue;
        }
        LUMORA_FUZZ_CHECK(frame.bytes.size() == frameSize(frame.kind));

        bool shouldAccept = !expected.refuseAll && wellFormed(frame);
        if (shouldAccept) {
            switch (frame.kind) {
            case FrameKind::Probe:
                shouldAccept = frame.bytes[1] == kProbeCommand;
                break;
            case FrameKind::StartStop:
                shouldAccept = frame.bytes[1] == kStopCommand
                               || (frame.bytes[1] == kStartCommand && expected.program);
                break;
            case FrameKind::Program:
                break;
            }
        }
        LUMORA_FUZZ_CHECK(frame.accepted == shouldAccept);
        if (!frame.accepted)
            continue;
        if (frame.kind == FrameKind::Program) {
            TransferFrame program{};
            std::copy(frame.bytes.begin(), frame.bytes.end(), program.begin());
            expected.program = program;
            expected.running = false;
        } else if (frame.kind == FrameKind::StartStop) {
            expected.running = frame.bytes[1] == kStartCommand;
        }
    }
    LUMORA_FUZZ_CHECK(engine.program() == expected.program);
    LUMORA_FUZZ_CHECK(engine.running() == expected.running);
}

std::size_t chunkSize(std::uint8_t action, FuzzedDataProvider &input)
{
    switch (action) {
    case kLongChunkAction:
        return input.ConsumeIntegral<std::uint16_t>();
    case kEmptyChunkAction:
        return 0;
    default:
        return action;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    LightEngine engine;
    LightEngine byteByByte;
    ExpectedLight expected;

    while (input.remaining_bytes() > 0) {
        const auto action = input.ConsumeIntegral<std::uint8_t>();
        const std::size_t logged = engine.frames().size();
        std::vector<std::uint8_t> replies;
        std::vector<std::uint8_t> repliesByByte;
        bool lineWentIdle = false;

        switch (action) {
        case kIdleAction: {
            const bool partial = engine.hasPartialFrame();
            LUMORA_FUZZ_CHECK(partial == byteByByte.hasPartialFrame());
            replies = engine.lineIdle();
            repliesByByte = byteByByte.lineIdle();
            // An unfinished frame always begins with a start byte, so it is always answered.
            LUMORA_FUZZ_CHECK(replies.size() == (partial ? kCommandFrameSize : 0));
            LUMORA_FUZZ_CHECK(!engine.hasPartialFrame());
            lineWentIdle = true;
            break;
        }
        case kRefuseOnAction:
        case kRefuseOffAction:
            expected.refuseAll = action == kRefuseOnAction;
            engine.setRefuseAll(expected.refuseAll);
            byteByByte.setRefuseAll(expected.refuseAll);
            break;
        case kClearAction:
            engine.clearFrames();
            byteByByte.clearFrames();
            LUMORA_FUZZ_CHECK(engine.frames().empty());
            break;
        default: {
            const std::vector<std::uint8_t> chunk = input.ConsumeBytes<std::uint8_t>(
                chunkSize(action, input));
            replies = engine.receive(chunk);
            for (const std::uint8_t byte : chunk) {
                const auto reply = byteByByte.receive(std::span(&byte, 1));
                repliesByByte.insert(repliesByByte.end(), reply.begin(), reply.end());
            }
            break;
        }
        }

        checkReplies(engine, action == kClearAction ? 0 : logged, replies, lineWentIdle, expected);
        LUMORA_FUZZ_CHECK(replies == repliesByByte);
        LUMORA_FUZZ_CHECK(engine.frames() == byteByByte.frames());
        LUMORA_FUZZ_CHECK(engine.program() == byteByByte.program());
        LUMORA_FUZZ_CHECK(engine.running() == byteByByte.running());
        LUMORA_FUZZ_CHECK(engine.hasPartialFrame() == byteByByte.hasPartialFrame());
    }
    return 0;
}
