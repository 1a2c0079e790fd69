// The core as the browser edition's page sees it: one editing session whose every gesture is a
// call, and the program's state as JSON for the page to draw. The page draws and listens; what a
// gesture does, and why a place refuses a tile, is decided here, by the core.

#include "device/light_exchange.h"
#include "device/light_words.h"
#include "model/editor_session.h"
#include "model/light_program.h"
#include "report/report_texts.h"
#include "sim/light_engine.h"
#include "sim/light_unit.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumora {
namespace {

// The page names a tile by its family (0 the palette, 1 the light tiles; anything else is not
// one of ours) and its index in the family.
std::optional<TileRef> tileFrom(int family, int index)
{
    // Family 0 is the palette, 1 the light tiles, and the index goes into the TileRef as the page
    // sent it. Any other family gives nullopt, which the refusal and drop calls below receive as
    // no tile at all.
    if (family == 0)
        return TileRef::palette(index);
    if (family == 1)
        return TileRef::light(index);
    return std::nullopt;
}

void appendString(std::string &json, const std::string &text)
{
    json += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        default:
            // The cast matters where char is signed: bytes from 0x80 up would be negative and
            // would otherwise count as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                static constexpr char kHex[] = "0123456789abcdef";
                json += "\\u00";
                json += kHex[(c >> 4) & 0xF];
                json += kHex[c & 0xF];
            } else {
                json += c;
            }
        }
    }
    json += '"';
}

// Names a mark the way the page's JSON spells it. None, and any value outside the listed cases,
// gives "none".
const char *markKind(const RepeatMark &mark)
{
    switch (mark.kind) {
    case RepeatMark::Kind::Start:
        return "start";
    case RepeatMark::Kind::End:
        return "end";
    case RepeatMark::Kind::ContinuousEnd:
        return "continuous";
    case RepeatMark::Kind::None:
        break;
    }
    return "none";
}

// Gives the bare JSON literals; the callers insert them without quotes.
const char *boolText(bool value)
{
    return value ? "true" : "false";
}

// Copies the bytes one by one into a new Uint8Array of the given size. With size 0 the loop never
// reads data, so answer() can pass nullptr.
emscripten::val bytesToJs(const std::uint8_t *data, std::size_t size)
{
    emscripten::val array = emscripten::val::global("Uint8Array").new_(size);
    for (std::size_t i = 0; i < size; ++i)
        array.set(i, data[i]);
    return array;
}

// Holds one EditorSession per page Editor object. Each method hands a gesture to the session or to
// the refusal checks, and the page redraws from state() after a call.
class WebEditor
{
public:
    // Builds the JSON by hand: kStepCount step objects, then the sensor settings, then the
    // session's changed, canUndo and canRedo flags.
    std::string state() const
    {
        const LightProgram &program = m_session.program();
        std::string json = "{\"steps\":[";
        for (int i = 0; i < kStepCount; ++i) {
            const Step &step = program.steps[i];
            if (i > 0)
                json += ',';
            // A step without a colour is sent as -1. colourName is still called with the stored
            // value, so colourName also receives the value of an empty step.
            json += "{\"colour\":" + std::to_string(step.hasColour() ? int(step.colour) : -1);
            json += ",\"colourName\":";
            appendString(json, std::string(colourName(step.colour)));
            json += ",\"time\":" + std::to_string(step.timeIndex);
            json += ",\"timeText\":";
            appendString(json, timeText(step.timeIndex));
            json += ",\"mark\":\"";
            json += markKind(step.repeatMark);
            // The count is written for every mark, including a step whose mark is "none".
            json += "\",\"count\":" + std::to_string(step.repeatMark.count);
            json += ",\"markText\":";
            appendString(json, markText(step.repeatMark));
            json += '}';
        }
        const SensorSettings &sensors = program.sensors;
        json += "],\"sensors\":{\"lightSlots\":[";
        for (int c = 0; c < kLightSlotCount; ++c) {
            if (c > 0)
                json += ',';
            // Each light slot is sent as the number lightTileIndex gives for it, not as the slot's
            // own value.
            json += std::to_string(lightTileIndex(sensors.lightSlots[c]));
        }
        json += "],\"lightSensitivity\":" + std::to_string(sensors.lightSensitivity);
        json += ",\"soundShown\":";
        json += boolText(sensors.soundShown);
        json += ",\"soundOn\":";
        json += boolText(sensors.soundOn);
        json += ",\"soundSensitivity\":" + std::to_string(sensors.soundSensitivity);
        json += ",\"infraredShown\":";
        json += boolText(sensors.infraredShown);
        json += ",\"infraredOn\":";
        json += boolText(sensors.infraredOn);
        json += "},\"changed\":";
        json += boolText(m_session.changed());
        json += ",\"canUndo\":";
        json += boolText(m_session.canUndo());
        json += ",\"canRedo\":";
        json += boolText(m_session.canRedo());
        json += '}';
        return json;
    }

    // These three only read the program, so the page can ask before a drop. Each returns the
    // core's text about the drop of that tile on that place.
    std::string stepRefusal(int step, int family, int index) const
    {
        return stepDropRefusal(m_session.program(), step, tileFrom(family, index));
    }
    std::string markerRefusal(int step, int family, int index) const
    {
        return markerDropRefusal(m_session.program(), step, tileFrom(family, index));
    }
    std::string cellRefusal(int cell, int family, int index) const
    {
        return cellDropRefusal(m_session.program(), cell, tileFrom(family, index));
    }
    // Unlike the refusal calls, the drops go through the session and so change its program.
    std::string dropOnStep(int step, int family, int index)
    {
        return m_session.dropOnStep(step, tileFrom(family, index));
    }
    std::string dropOnMarker(int step, int family, int index)
    {
        return m_session.dropOnMarker(step, tileFrom(family, index));
    }
    std::string dropOnCell(int cell, int family, int index)
    {
        return m_session.dropOnCell(cell, tileFrom(family, index));
    }

    bool setTime(int step, int timeIndex) { return m_session.setTime(step, timeIndex); }
    // The count arrives as text. repeatCounts() lists its entries as strings, and the last of them
    // is a mark text rather than a number.
    bool setRepeatCount(int step, const std::string &count)
    {
        return m_session.setRepeatCount(step, count);
    }
    bool clearStep(int step) { return m_session.clearStep(step); }
    bool deleteRow(int step) { return m_session.deleteRow(step); }
    bool insertRow(int step) { return m_session.insertRow(step); }
    bool clearMark(int step) { return m_session.clearMark(step); }
    bool clearCell(int cell) { return m_session.clearCell(cell); }
    bool setLightSensitivity(int value) { return m_session.setLightSensitivity(value); }
    bool setSoundSensitivity(int value) { return m_session.setSoundSensitivity(value); }
    bool setSoundOn(bool on) { return m_session.setSoundOn(on); }
    bool setInfraredOn(bool on) { return m_session.setInfraredOn(on); }
    void toggleSoundShown() { m_session.toggleSoundShown(); }
    void toggleInfraredShown() { m_session.toggleInfraredShown(); }
    void initialise() { m_session.initialise(); }
    bool undo() { return m_session.undo(); }
    bool redo() { return m_session.redo(); }

    // The 76 bytes of a .dat file; the session counts as saved.
    emscripten::val save()
    {
        // Asking the session to save marks it saved at once. fileImage() followed by markSaved()
        // splits the same thing in two, so the mark can wait until the write succeeds.
        const FileImage image = m_session.save();
        return bytesToJs(image.data(), image.size());
    }
    // The same bytes without counting them saved, for a writer that may still fail.
    emscripten::val fileImage() const
    {
        const FileImage image = m_session.fileImage();
        return bytesToJs(image.data(), image.size());
    }
    // The second half of fileImage(): call it only once the bytes are written.
    void markSaved() { m_session.markSaved(); }
    // A file's bytes; empty when they opened, otherwise why not (nothing changed then).
    std::string open(const emscripten::val &bytes)
    {
        // The JS array becomes a byte vector first, because the session takes a std::vector.
        const std::vector<std::uint8_t> data
            = emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
        return m_session.open(data);
    }
    // The bytes a transfer sends.
    emscripten::val frame() const
    {
        // Only reads the session, unlike save(): taking a frame does not count as saving.
        const TransferFrame frame = m_session.frame();
        return bytesToJs(frame.data(), frame.size());
    }

    std::string programText() const
    {
        // A fresh ReportTexts on each call, so nothing from an earlier report is carried into this
        // one.
        ReportTexts texts;
        return getProgramText(m_session.program(), texts);
    }
    std::string sensorText() const
    {
        ReportTexts texts;
        return getSensorText(m_session.program(), texts);
    }
    // What the worksheet places one by one: {"steps":[{"number","repeat","colour","time"}…],
    // "condition1", "condition2", "lightSensitivity", "soundSwitch", "soundSensitivity",
    // "infraredSwitch"}.
    std::string worksheetTexts() const
    {
        // Both text builders run for what they leave in texts. Their returned strings are dropped,
        // and printSteps and the sensor fields are read from texts afterwards.
        ReportTexts texts;
        (void) getProgramText(m_session.program(), texts);
        (void) getSensorText(m_session.program(), texts);
        std::string json = "{\"steps\":[";
        for (std::size_t i = 0; i < texts.printSteps.size(); ++i) {
            const PrintStepFields &step = texts.printSteps[i];
            // A comma before every step object except the first.
            json += i > 0 ? ",{" : "{";
            // Pairs each JSON name with a pointer into step, so one loop writes the four fields in
            // this order. The pointers stay valid because step outlives the loop.
            const std::pair<const char *, const std::string *> fields[] = {
                {"number", &step.number},
                {"repeat", &step.repeat},
                {"colour", &step.colour},
                {"time", &step.time},
            };
            for (std::size_t f = 0; f < std::size(fields); ++f) {
                if (f > 0)
                    json += ',';
                appendString(json, fields[f].first);
                json += ':';
                appendString(json, *fields[f].second);
            }
            json += '}';
        }
        json += ']';
        // These fields follow the steps array inside the same object, so each one is written with
        // a leading comma.
        const std::pair<const char *, const std::string *> sensors[] = {
            {"condition1", &texts.condition1Text},
            {"condition2", &texts.condition2Text},
            {"lightSensitivity", &texts.lightSensitivityText},
            {"soundSwitch", &texts.soundSwitchText},
            {"soundSensitivity", &texts.soundSensitivityText},
            {"infraredSwitch", &texts.infraredSwitchText},
        };
        for (const auto &[name, text] : sensors) {
            json += ',';
            appendString(json, name);
            json += ':';
            appendString(json, *text);
        }
        return json + "}";
    }

private:
    // The single session behind the Editor object; every call from the page reads or changes this
    // one program.
    EditorSession m_session;
};

// The virtual light in the page: bytes in from the page's port, replies out, and the LED running
// what it stored on the clock the page advances — the same light as the desktop's.
class WebLight
{
public:
    // Bytes the light received; returns its replies (none while the power is off).
    emscripten::val receive(const emscripten::val &bytes)
    {
        // m_engine.receive runs before answer(), because it is answer()'s argument. So the frames
        // it completed are already queued when answer() hands them to the unit.
        const std::vector<std::uint8_t> data
            = emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
        return answer(m_engine.receive(data));
    }
    // The line went quiet with a frame unfinished.
    emscripten::val lineIdle() { return answer(m_engine.lineIdle()); }

    // Both halves are told. The unit takes the power state, and the engine refuses everything
    // while the power is off.
    void setPowered(bool powered)
    {
        m_unit.setPowered(powered);
        // Switched off, it takes nothing in: no program stored, no start.
        m_engine.setRefuseAll(!powered);
    }
    void setBright(bool bright) { m_unit.setBright(bright); }
    void setSoundHeard(bool heard) { m_unit.setSoundHeard(heard); }
    void clap() { m_unit.clap(); }
    void setPersonPresent(bool present) { m_unit.setPersonPresent(present); }
    // Zero or negative steps are ignored. A fraction is cut off by the cast, so 16.7 advances the
    // unit by 16 ms.
    void advance(double milliseconds)
    {
        if (milliseconds > 0)
            m_unit.advance(std::chrono::milliseconds(static_cast<long long>(milliseconds)));
    }
    bool needsClock() const { return m_unit.needsClock(); }

    // Colour None goes out as -1, no remaining time as -1, and no repeat in progress as null. The
    // page therefore has to accept these placeholder values.
    std::string state() const
    {
        const sim::LedState led = m_unit.ledState();
        const sim::Environment environment = m_unit.environment();
        std::string json = "{\"powered\":";
        json += boolText(m_unit.powered());
        json += ",\"hasProgram\":";
        json += boolText(m_unit.hasProgram());
        json += ",\"running\":";
        json += boolText(led.running);
        json += ",\"step\":" + std::to_string(led.step);
        json += ",\"colour\":"
                + std::to_string(led.colour == LedColour::None ? -1 : int(led.colour));
        json += ",\"lit\":";
        json += boolText(led.lit());
        json += ",\"darkText\":";
        appendString(json, sim::darkReasonWords(m_unit.darkReason()));
        const auto remaining = m_unit.remainingInStep();
        // The value is the duration's count in its own units. -1 means remainingInStep reported
        // nothing.
        json += ",\"remainingMs\":" + std::to_string(remaining ? remaining->count() : -1);
        json += ",\"repeat\":";
        if (const auto repeat = m_unit.repeatProgress()) {
            json += "{\"firstStep\":" + std::to_string(repeat->firstStep)
                    + ",\"lastStep\":" + std::to_string(repeat->lastStep)
                    + ",\"rounds\":" + std::to_string(repeat->rounds)
                    + ",\"round\":" + std::to_string(repeat->round) + "}";
        } else {
            json += "null";
        }
        json += ",\"bright\":";
        json += boolText(environment.bright);
        json += ",\"soundHeard\":";
        json += boolText(environment.soundHeard);
        json += ",\"personPresent\":";
        json += boolText(environment.personPresent);
        return json + "}";
    }

private:
    // Hands every frame the engine collected to the unit, in order, then clears the list so no
    // frame is handled twice on a later call. The frames are applied even when the unit is off;
    // only the replies are withheld then.
    emscripten::val answer(const std::vector<std::uint8_t> &replies)
    {
        for (const sim::ReceivedFrame &frame : m_engine.frames())
            m_unit.handleFrame(frame);
        m_engine.clearFrames();
        // A light without power answers nothing.
        if (!m_unit.powered())
            return bytesToJs(nullptr, 0);
        return bytesToJs(replies.data(), replies.size());
    }

    // The engine takes the line's bytes and collects frames; the unit gets those frames in
    // answer() and carries the LED state and the environment.
    sim::LightEngine m_engine;
    sim::LightUnit m_unit;
};

// One command to the light (check, start, stop, or program with the frame's bytes), driven by the
// page over Web Serial with its own clock (milliseconds, as performance.now() counts them): the
// desktop's rules for when a read ends and how an answer is judged, decided here.
class WebConversation
{
public:
    // The conversation is chosen once, from the command text. conversationFor takes the
    // parameters, not the members, so the order in which the members are set does not matter for
    // it.
    WebConversation(const std::string &command, const emscripten::val &frame)
        : m_command(command)
        , m_conversation(conversationFor(command, frame))
    {}

    // {"write":[bytes]} | {"wait":untilMs} | {"done":true}
    std::string next(double nowMs)
    {
        // Turns the page's milliseconds into a time point on the conversation's clock, asks for
        // the next step and renders it as exactly one of the three JSON forms.
        const LightConversation::Step step = m_conversation.next(timeAt(nowMs));
        switch (step.kind) {
        case LightConversation::Step::Kind::Write: {
            std::string json = "{\"write\":[";
            for (std::size_t i = 0; i < step.bytes.size(); ++i) {
                if (i > 0)
                    json += ',';
                json += std::to_string(step.bytes[i]);
            }
            return json + "]}";
        }
        case LightConversation::Step::Kind::Wait: {
            // Converts back to milliseconds from the same epoch timeAt uses, so the page can
            // compare the number with its own clock. timeAt(1500.0) comes back as 1500.000000,
            // since to_string writes six decimals.
            const auto until = std::chrono::duration<double, std::milli>(
                step.until.time_since_epoch());
            return "{\"wait\":" + std::to_string(until.count()) + "}";
        }
        case LightConversation::Step::Kind::Done:
            break;
        }
        // Done, and any kind not listed above, ends in {"done":true}.
        return "{\"done\":true}";
    }
    // The time given is when the page finished writing, on the same clock as next().
    void written(double atMs) { m_conversation.written(timeAt(atMs)); }
    void received(const emscripten::val &bytes, double atMs)
    {
        const std::vector<std::uint8_t> data
            = emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
        m_conversation.received(data, timeAt(atMs));
    }
    void lost() { m_conversation.lost(); }

    // {"outcome":…, "reply":…, "devicePresent":…, "probesSent":…, "sentence":…}, the sentence
    // being what to tell the pupil when the light did not take the command.
    std::string result() const
    {
        // The outcome name goes in unescaped because outcomeName returns only fixed words; the
        // reply and the sentence are escaped.
        std::string json = "{\"outcome\":\"";
        json += outcomeName(m_conversation.outcome());
        json += "\",\"reply\":";
        appendString(json, m_conversation.reply());
        json += ",\"devicePresent\":";
        json += boolText(m_conversation.devicePresent());
        json += ",\"probesSent\":" + std::to_string(m_conversation.probesSent());
        json += ",\"sentence\":";
        appendString(json, sentence());
        return json + "}";
    }

private:
    std::string sentence() const
    {
        // "check" or an empty command is judged as a check. "program" is judged as a program
        // frame, and any other text is judged as start/stop.
        if (m_command == "check" || m_command.empty()) {
            return checkFailureSentence(m_conversation.devicePresent(),
                                        m_conversation.outcome() == CommandOutcome::DeviceLost,
                                        m_conversation.reply());
        }
        const FrameKind kind = m_command == "program" ? FrameKind::Program : FrameKind::StartStop;
        return commandFailureSentence(kind, m_conversation.outcome(), m_conversation.reply());
    }

    // "start", "stop" and "program" get their own conversations; any other text, the empty string
    // included, becomes a check.
    static LightConversation conversationFor(const std::string &command,
                                             const emscripten::val &frame)
    {
        if (command == "start")
            return LightConversation::start();
        if (command == "stop")
            return LightConversation::stop();
        if (command == "program") {
            const std::vector<std::uint8_t> bytes
                = emscripten::convertJSArrayToNumberVector<std::uint8_t>(frame);
            // The frame starts zeroed and takes at most its own size from the page. Shorter input
            // leaves the rest zero, and longer input is cut off at the frame's size.
            TransferFrame program{};
            std::copy_n(bytes.begin(), std::min(bytes.size(), program.size()), program.begin());
            return LightConversation::program(program);
        }
        return LightConversation::check();
    }

    // Reads the page's milliseconds as a time since the Clock's epoch. duration_cast cuts the
    // value down to the Clock's resolution, so only differences between these time points carry
    // meaning.
    static LightConversation::Clock::time_point timeAt(double milliseconds)
    {
        return LightConversation::Clock::time_point(
            std::chrono::duration_cast<LightConversation::Clock::duration>(
                std::chrono::duration<double, std::milli>(milliseconds)));
    }

    // A value not listed here falls back to "noReply".
    static const char *outcomeName(CommandOutcome outcome)
    {
        switch (outcome) {
        case CommandOutcome::Acknowledged:
            return "acknowledged";
        case CommandOutcome::Refused:
            return "refused";
        case CommandOutcome::Unexpected:
            return "unexpected";
        case CommandOutcome::NoReply:
            return "noReply";
        case CommandOutcome::PortNotOpened:
            return "portNotOpened";
        case CommandOutcome::DeviceLost:
            return "deviceLost";
        }
        return "noReply";
    }

    std::string m_command;
    LightConversation m_conversation;
};

// Puts a comma before every field but the first. json is "{" (size 1) before the first field, so
// no comma goes in then, and after that the size is always above 1.
void appendField(std::string &json, const char *name, const std::string &text)
{
    if (json.size() > 1)
        json += ',';
    appendString(json, name);
    json += ':';
    appendString(json, text);
}

// The titles and sentences every front end says about the light, by name.
std::string lightWords()
{
    // Must start as "{" alone, because appendField decides on the comma by the string's length.
    std::string json = "{";
    appendField(json, "connectionTitle", kLightConnectionTitle);
    appendField(json, "confirmationTitle", kLightConfirmationTitle);
    appendField(json, "startFailedTitle", kStartFailedTitle);
    appendField(json, "stopFailedTitle", kStopFailedTitle);
    appendField(json, "started", kStartedWords);
    appendField(json, "stopped", kStoppedWords);
    appendField(json, "transferringTitle", kTransferringTitle);
    appendField(json, "transferringStatus", kTransferringStatus);
    appendField(json, "transferringSentence", kTransferringSentence);
    appendField(json, "transferFailedTitle", kTransferFailedTitle);
    appendField(json, "transferFailedStatus", kTransferFailedStatus);
    appendField(json, "transferDoneTitle", kTransferDoneTitle);
    appendField(json, "transferDoneStatus", kTransferDoneStatus);
    appendField(json, "transferDoneSentence", kTransferDoneSentence);
    appendField(json, "virtualName", lightConnectionWords(true));
    appendField(json, "cableName", lightConnectionWords(false));
    appendField(json, "reconnectVirtual", reconnectAdvice(true));
    appendField(json, "reconnectCable", reconnectAdvice(false));
    appendField(json, "noAdapter", noAdapterSentence());
    appendField(json, "deviceLost", deviceLostSentence());
    return json + "}";
}

// A sentence with a teacher's detail on a line of its own, as every message puts it.
std::string withTeacher(const std::string &sentence, const std::string &detail)
{
    // Exported under the name withTeacherLine, so the page calls it with the core's own name.
    return withTeacherLine(sentence, detail);
}

// The counts the repeat count offers, in its order.
std::string repeatCounts()
{
    // The counts 1 to kMaxRepeatCount as strings, then the continuous mark's text last. With a
    // maximum of 3 that would be ["1","2","3",<continuous text>].
    std::string json = "[";
    for (int count = 1; count <= kMaxRepeatCount; ++count)
        json += (count > 1 ? "," : "") + std::string("\"") + std::to_string(count) + "\"";
    json += ',';
    appendString(json, markText(RepeatMark::continuousEnd()));
    return json + "]";
}

// The texts of the time list (index 0 … 21) as the time box shows them.
std::string timeEntries()
{
    // Entry i is timeText(i), the same text state() sends as timeText for a step whose time index
    // is i.
    std::string json = "[";
    for (int i = 0; i < kTimeListSize; ++i) {
        if (i > 0)
            json += ',';
        appendString(json, timeText(i));
    }
    return json + "]";
}

std::string colourNames()
{
    std::string json = "[";
    // Each index is cast to LedColour, so entry k names colour value k. state() sends the same
    // numbers as "colour", with -1 for none.
    for (int k = 0; k < kColourCount; ++k) {
        if (k > 0)
            json += ',';
        appendString(json, std::string(colourName(static_cast<LedColour>(k))));
    }
    return json + "]";
}

} // namespace
} // namespace lumora

EMSCRIPTEN_BINDINGS(lumora_core)
{
    using lumora::WebEditor;
    // The JS names differ from the C++ ones: WebEditor is exposed as Editor, WebLight as
    // VirtualLight and WebConversation as Conversation.
    emscripten::class_<WebEditor>("Editor")
        .constructor<>()
        .function("state", &WebEditor::state)
        .function("stepRefusal", &WebEditor::stepRefusal)
        .function("markerRefusal", &WebEditor::markerRefusal)
        .function("cellRefusal", &WebEditor::cellRefusal)
        .function("dropOnStep", &WebEditor::dropOnStep)
        .function("dropOnMarker", &WebEditor::dropOnMarker)
        .function("dropOnCell", &WebEditor::dropOnCell)
        .function("setTime", &WebEditor::setTime)
        .function("setRepeatCount", &WebEditor::setRepeatCount)
        .function("clearStep", &WebEditor::clearStep)
        .function("deleteRow", &WebEditor::deleteRow)
        .function("insertRow", &WebEditor::insertRow)
        .function("clearMark", &WebEditor::clearMark)
        .function("clearCell", &WebEditor::clearCell)
        .function("setLightSensitivity", &WebEditor::setLightSensitivity)
        .function("setSoundSensitivity", &WebEditor::setSoundSensitivity)
        .function("setSoundOn", &WebEditor::setSoundOn)
        .function("setInfraredOn", &WebEditor::setInfraredOn)
        .function("toggleSoundShown", &WebEditor::toggleSoundShown)
        .function("toggleInfraredShown", &WebEditor::toggleInfraredShown)
        .function("initialise", &WebEditor::initialise)
        .function("undo", &WebEditor::undo)
        .function("redo", &WebEditor::redo)
        .function("save", &WebEditor::save)
        .function("fileImage", &WebEditor::fileImage)
        .function("markSaved", &WebEditor::markSaved)
        .function("open", &WebEditor::open)
        .function("frame", &WebEditor::frame)
        .function("programText", &WebEditor::programText)
        .function("sensorText", &WebEditor::sensorText)
        .function("worksheetTexts", &WebEditor::worksheetTexts);
    using lumora::WebLight;
    emscripten::class_<WebLight>("VirtualLight")
        .constructor<>()
        .function("receive", &WebLight::receive)
        .function("lineIdle", &WebLight::lineIdle)
        .function("setPowered", &WebLight::setPowered)
        .function("setBright", &WebLight::setBright)
        .function("setSoundHeard", &WebLight::setSoundHeard)
        .function("clap", &WebLight::clap)
        .function("setPersonPresent", &WebLight::setPersonPresent)
        .function("advance", &WebLight::advance)
        .function("needsClock", &WebLight::needsClock)
        .function("state", &WebLight::state);
    using lumora::WebConversation;
    // The constructor takes the command text and a frame value. The frame is read only for
    // "program", so the other commands can pass any value.
    emscripten::class_<WebConversation>("Conversation")
        .constructor<const std::string &, const emscripten::val &>()
        .function("next", &WebConversation::next)
        .function("written", &WebConversation::written)
        .function("received", &WebConversation::received)
        .function("lost", &WebConversation::lost)
        .function("result", &WebConversation::result);
    // Lists the page needs for its choice boxes and texts; each call builds a fresh JSON string.
    emscripten::function("repeatCounts", &lumora::repeatCounts);
    emscripten::function("timeEntries", &lumora::timeEntries);
    emscripten::function("colourNames", &lumora::colourNames);
    emscripten::function("lightWords", &lumora::lightWords);
    emscripten::function("withTeacherLine", &lumora::withTeacher);
}
