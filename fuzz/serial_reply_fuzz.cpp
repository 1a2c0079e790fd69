// Feeds the reply collection the serial channel uses with arbitrary byte streams in arbitrary
// chunks at arbitrary times, as a light (or line noise) could deliver them, and judges what was
// collected as the reply to each kind of frame. Besides crashes and sanitizer reports it checks
// that a read never takes a byte after it ended or beyond its buffer, that what it took is
// reported exactly, that it ends by its deadline and never while a reply is still short of a
// frame before the deadline, and that the verdict matches the reply texts.

#include "device/device_protocol.h"
#include "device/reply_assembler.h"
#include "fuzz/fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <vector>

using namespace lumora;
using Clock = ReplyAssembler::Clock;
using std::chrono::milliseconds;

namespace {

constexpr std::array<FrameKind, 3> kKinds = {FrameKind::Program,
                                             FrameKind::StartStop,
                                             FrameKind::Probe};

void checkVerdict(const std::string &text)
{
    for (const FrameKind kind : kKinds) {
        const ReplyVerdict verdict = judgeReply(kind, text);
        LUMORA_FUZZ_CHECK((verdict == ReplyVerdict::NoReply) == text.empty());
        LUMORA_FUZZ_CHECK((verdict == ReplyVerdict::Acknowledged)
                          == (text == replyText(kind, true)));
        LUMORA_FUZZ_CHECK((verdict == ReplyVerdict::Refused) == (text == replyText(kind, false)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const Clock::time_point start{};
    Clock::time_point now = start;
    const milliseconds total(input.ConsumeIntegralInRange<int>(0, 2000));
    const milliseconds patience(input.ConsumeIntegralInRange<int>(0, 1000));

    ReplyAssembler reply;
    reply.begin(start + total);
    std::vector<std::uint8_t> taken;
    bool extended = false;

    while (input.remaining_bytes() > 0) {
        const auto gap = milliseconds(input.ConsumeIntegralInRange<int>(0, 300));
        const std::vector<std::uint8_t> chunk = input.ConsumeBytes<std::uint8_t>(
            input.ConsumeIntegralInRange<std::size_t>(0, 300));
        const Clock::time_point arrives = now + gap;

        if (reply.isOver(arrives)) {
            // The read is over before the chunk arrives; the caller may listen on once.
            if (extended || reply.hasWholeFrame() || patience.count() == 0)
                break;
            const Clock::time_point endedAt = reply.isFull() ? now : reply.endsAt();
            LUMORA_FUZZ_CHECK(endedAt <= start + total);
            reply.extend(endedAt + patience);
            extended = true;
            if (reply.isOver(arrives))
                break;
        }
        now = arrives;
        const std::size_t before = reply.size();
        const std::size_t count = reply.add(chunk, now);
        LUMORA_FUZZ_CHECK(count <= chunk.size());
        LUMORA_FUZZ_CHECK(reply.size() == before + count);
        LUMORA_FUZZ_CHECK(reply.size() <= ReplyAssembler::kMaxBytes);
        LUMORA_FUZZ_CHECK(count == chunk.size() || reply.isFull());
        taken.insert(taken.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));

        // A reply short of a frame is waited for to the deadline; a whole one ends quietly.
        if (!reply.hasWholeFrame())
            LUMORA_FUZZ_CHECK(reply.endsAt() >= start + total);
        else
            LUMORA_FUZZ_CHECK(reply.endsAt() <= now + ReplyAssembler::kReadInterval);
    }

    const std::string text = reply.text();
    LUMORA_FUZZ_CHECK(text == replyText(taken));
    LUMORA_FUZZ_CHECK(reply.bytes().size() == taken.size());
    checkVerdict(text);
    return 0;
}
