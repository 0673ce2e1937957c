// What the page's lesson panels ask of the explanations: the table of the ranked paths and the echoes
// as 16-bit samples, for the positions of the last frame and the page's room width and reflection.
// Linked into the web site only; the page calls these when the points have moved, a few times a second
// at most.
#include "explain/echo_paths.h"
#include "explain/echo_sound.h"
#include "geometry/path_drawing.h"
#include "platform/web/web_bridge.h"

#include <emscripten/em_macros.h>

#include <cstdio>
#include <string>

namespace {

/// The walk of every frame; its Complete segments are those of the frame shown last, whole while the
/// page calls in, which it does only during the frame loop's pause.
WalkRecorder Walk;
std::string Answer;                 // the latest text handed to the page; valid until the next call
std::vector<std::int16_t> Samples;  // the latest sound handed to the page

void OnFrameShown(void*) { WalkFrameComplete(Walk); }

/// A JSON string of `text`; only the quote and the backslash need escaping in what the table holds.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

/// A real that reads back to the same double.
std::string Real(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

/// The walk of the last frame described; "" or what is missing, such as a frame not yet watched.
std::string Describe(EchoScene& echoes) {
    if (Walk.Complete.empty()) return "no frame drawn yet";
    return DescribeEchoes(Walk.Complete, static_cast<std::int64_t>(WebFramesShown()), echoes);
}

std::string Problem(const std::string& what) { return "{\"error\":" + Quoted(what) + "}"; }

}  // namespace

extern "C" {
/// Starts (1) or stops (0) watching the path walk; the panels are shown only while it is watched.
EMSCRIPTEN_KEEPALIVE void WebLessonWatch(int on) {
    Walk = {};
    RecordWalk(on != 0 ? &Walk : nullptr);
    WebWatchFrames(on != 0 ? &OnFrameShown : nullptr, nullptr);
}

/// The refusal of a room `width` metres wide with walls sending back `reflection`, or "" when both are
/// in range.
EMSCRIPTEN_KEEPALIVE const char* WebLessonRefusal(double width, double reflection) {
    Answer = RoomSoundRefusal({width, reflection});
    return Answer.c_str();
}

/// The ranked paths of the last frame as JSON: {"source": [x, y], "listener": [x, y] (room units),
/// "paths": [{rank, i, j, order, weight, image [x, y] (room units, unfolded plane), length (pixels),
/// metres, delay (ms), gain, points [[x, y], ...] in pixels from the source}]} or {"error": text}.
EMSCRIPTEN_KEEPALIVE const char* WebLessonTable(double width, double reflection) {
    const RoomSound room{width, reflection};
    EchoScene echoes;
    std::string problem = RoomSoundRefusal(room);
    if (problem.empty()) problem = Describe(echoes);
    if (!problem.empty()) return (Answer = Problem(problem)).c_str();
    const std::vector<SoundArrival> arrivals = EchoArrivals(echoes, room);
    Answer = "{\"source\":[" + Real(echoes.SourceX) + ',' + Real(echoes.SourceY) + "],\"listener\":[" +
             Real(echoes.ListenerX) + ',' + Real(echoes.ListenerY) + "],\"paths\":[";
    for (std::size_t k = 0; k < echoes.Paths.size(); ++k) {
        const EchoPath& path = echoes.Paths[k];
        Answer += (k == 0 ? "{" : ",{") + std::string("\"rank\":") + std::to_string(path.Rank) +
                  ",\"i\":" + std::to_string(path.I) + ",\"j\":" + std::to_string(path.J) +
                  ",\"order\":" + std::to_string(path.Order) + ",\"weight\":" + std::to_string(path.Weight) +
                  ",\"image\":[" + Real(path.ImageX) + ',' + Real(path.ImageY) + "]" +
                  ",\"length\":" + Real(path.Length) + ",\"metres\":" + Real(arrivals[k].DistanceMetres) +
                  ",\"delay\":" + Real(ArrivalDelaySeconds(path.Length, room.WidthMetres) * 1000.0) +
                  ",\"gain\":" + Real(arrivals[k].Amplitude) + ",\"points\":[";
        for (std::size_t p = 0; p < path.Points.size(); ++p)
            Answer += (p == 0 ? "[" : ",[") + Real(path.Points[p].X) + ',' + Real(path.Points[p].Y) + ']';
        Answer += "]}";
    }
    Answer += "]}";
    return Answer.c_str();
}

/// The impulse response (clap 0) or the clap heard in the room (clap 1) of the last frame as 16-bit
/// samples at SoundSampleRateHz, as the renderer writes them; the count, or -1 with the reason in
/// WebLessonRefusal's text. The samples are at WebLessonSamples() until the next call.
EMSCRIPTEN_KEEPALIVE int WebLessonSound(int clap, double width, double reflection) {
    const RoomSound room{width, reflection};
    EchoScene echoes;
    Answer = RoomSoundRefusal(room);
    if (Answer.empty()) Answer = Describe(echoes);
    std::vector<double> response;
    if (Answer.empty()) Answer = ImpulseResponse(EchoArrivals(echoes, room), response);
    if (!Answer.empty()) return -1;
    Samples = NormalisedPcm16(clap != 0 ? Convolve(SynthesisedClap(), response) : response);
    return static_cast<int>(Samples.size());
}

/// The live line's arrivals in the last frame, for a room `width` metres wide: the direct sound's delay
/// and the first one-wall echo's, ms, and that echo's wall, 0 left, 1 right, 2 top, 3 bottom; null
/// before a frame has been watched or when the width is out of range.
EMSCRIPTEN_KEEPALIVE const double* WebLiveArrivals(double width) {
    static double answer[3];
    EchoScene echoes;
    if (!RoomSoundRefusal({width, DefaultReflection}).empty() || !Describe(echoes).empty()) return nullptr;
    const FirstArrivals first = FirstArrivalsOf(echoes, width);
    answer[0] = first.DirectSeconds * 1000.0;
    answer[1] = first.EchoSeconds * 1000.0;
    answer[2] = first.EchoI < 0 ? 0 : first.EchoI > 0 ? 1 : first.EchoJ < 0 ? 2 : 3;
    return answer;
}

EMSCRIPTEN_KEEPALIVE const std::int16_t* WebLessonSamples() { return Samples.data(); }
/// The text of the latest refusal, for WebLessonSound.
EMSCRIPTEN_KEEPALIVE const char* WebLessonText() { return Answer.c_str(); }
/// Samples per second of the sounds.
EMSCRIPTEN_KEEPALIVE int WebLessonSampleRate() { return SoundSampleRateHz; }
}
