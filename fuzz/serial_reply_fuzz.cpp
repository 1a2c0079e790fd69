// Feeds the reply collection the serial channel uses with arbitrary byte streams in arbitrary
// chunks at arbitrary times, as a light (or line noise) could deliver them, and judges what was
// collected as the reply to each kind of frame. Besides crashes and sanitizer reports it checks
// that a read never takes a byte after it ended or beyond its buffer, that what it took is
// reported exactly, that it ends by its deadline and never while a reply is still short of a
// frame before the deadline, that it ends early (before the read interval has passed in quiet)
// only on exactly the acknowledgement or refusal of the kind it awaits, and then promptly, and
// that the verdict matches the reply texts.

#include "device/device_protocol.h"
#include "device/reply_assembler.h"
#include "fuzz/fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace lumora;
using Clock = ReplyAssembler::Clock;
using std::chrono::milliseconds;

namespace {

constexpr std::array<FrameKind, 3> kKinds = {FrameKind::Program,
                                             FrameKind::StartStop,
                                             FrameKind::Probe};

// The read may end early only on exactly the answer it awaits.
bool isAwaitedAnswer(std::optional<FrameKind> awaited, const std::string &text)
{
    if (!awaited)
        return false;
    const ReplyVerdict verdict = judgeReply(*awaited, text);
    return verdict == ReplyVerdict::Acknowledged || verdict == ReplyVerdict::Refused;
}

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
    // 0: any reply, as a bare read; otherwise the answer to a frame of one kind.
    const std::size_t awaitedIndex = input.ConsumeIntegralInRange<std::size_t>(0, kKinds.size());
    const std::optional<FrameKind> awaited = awaitedIndex == 0
                                                 ? std::nullopt
                                                 : std::optional(kKinds[awaitedIndex - 1]);

    ReplyAssembler reply;
    reply.begin(start + total, awaited);
    std::vector<std::uint8_t> taken;
    bool extended = false;
    Clock::time_point deadline = start + total;
    Clock::time_point lastByte{};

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
            deadline = std::max(deadline, endedAt + patience);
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
        if (count > 0)
            lastByte = now;

        // A reply short of a frame is waited for to the deadline; a whole one ends quietly,
        // and early only when it is exactly the awaited answer.
        const std::string text = replyText(taken);
        const bool answer = isAwaitedAnswer(awaited, text);
        LUMORA_FUZZ_CHECK(reply.hasAwaitedAnswer() == answer);
        LUMORA_FUZZ_CHECK(!answer || taken.size() == ReplyAssembler::kFrameBytes);
        if (!reply.hasWholeFrame()) {
            LUMORA_FUZZ_CHECK(reply.endsAt() >= start + total);
            LUMORA_FUZZ_CHECK(reply.endsAt() == deadline);
        } else if (answer) {
            LUMORA_FUZZ_CHECK(reply.endsAt()
                              == std::min(deadline, lastByte + ReplyAssembler::kAnswerQuiet));
        } else {
            LUMORA_FUZZ_CHECK(reply.endsAt() <= now + ReplyAssembler::kReadInterval);
            LUMORA_FUZZ_CHECK(reply.endsAt()
                              == std::min(deadline, lastByte + ReplyAssembler::kReadInterval));
        }
    }

    const std::string text = reply.text();
    LUMORA_FUZZ_CHECK(text == replyText(taken));
    LUMORA_FUZZ_CHECK(reply.bytes().size() == taken.size());
    checkVerdict(text);
    return 0;
}
