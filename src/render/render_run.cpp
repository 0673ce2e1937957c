// One run of varnotel-render: the frame loop over the headless backend, fed by the script, and its pictures written.
#include "render/render_run.h"

#include "explain/echo_bank.h"
#include "explain/echo_paths.h"
#include "explain/echo_sound.h"
#include "render/echo_table.h"
#include "render/image_encoding.h"
#include "render/lattice_picture.h"
#include "render/output_file.h"
#include "render/slide_marks.h"
#include "render/sound_encoding.h"

#include "app/frame_loop.h"
#include "platform/headless/headless_control.h"
#include "platform/platform.h"
#include "scene/scene_state.h"

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <iterator>

namespace {

constexpr const char* ProgramName = "varnotel-render";
constexpr std::size_t PagePixels = static_cast<std::size_t>(SurfaceWidth) * SurfaceHeight;

// What the frame hook keeps of the run.
struct Capture {
    bool KeepLast = false;
    std::vector<std::uint32_t> Last;  ///< the picture of the latest frame
    GifAnimation* Gif = nullptr;      ///< encoded frame by frame into GifFile
    PendingFile* GifFile = nullptr;
    std::string GifError;
    std::int64_t LastFrame = 0;    ///< the latest frame whose drawing is complete
    WalkRecorder* Walk = nullptr;  ///< the segments the path walk drew, when asked for

    bool Marks = false;                 ///< pictures marked for slides
    SlidePoints LastPoints{};           ///< where the marks of the latest frame stand
    std::vector<std::uint32_t> Marked;  ///< the latest frame with its marks, for the GIF
    const RoomSound* Room = nullptr;    ///< the room of the sound files asked for, whose length is checked
    std::int64_t PointsSettled = 0;     ///< the frame of the last scripted mouse event: later ones move no point
    bool SoundChecked = false;
    std::string SoundError;      ///< why the sound cannot be written; the run ends at the frame that found it
    EchoBank* Listen = nullptr;  ///< the sound heard while the points move, when asked for
    const RoomSound* ListenRoom = nullptr;
    std::vector<double> ListenSamples;  ///< what it has played so far
};

/// Plays the bank on to where frame `frame` is heard from.
void ListenUntil(Capture& capture, std::int64_t frame) {
    const auto start = static_cast<std::size_t>(ListenFrameStart(frame));
    const std::size_t done = capture.ListenSamples.size();
    if (start <= done) return;
    capture.ListenSamples.resize(start);
    EchoBankRender(*capture.Listen, capture.ListenSamples.data() + done, start - done);
}

// The positions of each frame reach the bank when the frame is heard, as the page hands the positions
// of each frame it shows to its sound.
void ListenToFrame(Capture& capture, std::int64_t frame) {
    if (capture.Listen == nullptr) return;
    // The loop runs with floating-point traps armed; the sound is ordinary arithmetic, kept apart.
    std::fenv_t loop;
    feholdexcept(&loop);
    ListenUntil(capture, frame);
    EchoBankAim(*capture.Listen, Scene.SourceX, Scene.SourceY, Scene.ListenerX, Scene.ListenerY, *capture.ListenRoom);
    std::fesetenv(&loop);
}

// Once no scripted event can move either point, the last frame will have this frame's echoes: a sound
// too long for its file is refused at once, not after the rest of the run. A source in column 0 is
// not settled yet: the next frame puts both points back to their defaults.
void CheckSoundLength(Capture& capture, std::int64_t frame) {
    if (capture.Room == nullptr || capture.SoundChecked || frame < capture.PointsSettled || Scene.SourceX == 0.0)
        return;
    capture.SoundChecked = true;
    // The loop runs with floating-point traps armed; the check is ordinary arithmetic, kept apart.
    std::fenv_t loop;
    feholdexcept(&loop);
    EchoScene echoes;
    if (DescribeEchoes(capture.Walk->Complete, frame, echoes).empty())
        capture.SoundError = SoundLengthProblem(EchoArrivals(echoes, *capture.Room));
    std::fesetenv(&loop);
    if (!capture.SoundError.empty()) HeadlessEndAfterFrame(frame);
}

void OnFrame(std::int64_t frame, const std::uint32_t* page, void* context) {
    auto& capture = *static_cast<Capture*>(context);
    capture.LastFrame = frame;
    if (capture.Walk != nullptr) WalkFrameComplete(*capture.Walk);
    CheckSoundLength(capture, frame);
    ListenToFrame(capture, frame);
    // Copied every frame: only the key step after this hook knows whether the frame was the last.
    if (capture.KeepLast) std::memcpy(capture.Last.data(), page, PagePixels * sizeof(std::uint32_t));
    if (capture.Marks) capture.LastPoints = CurrentSlidePoints();
    // giflib computes in integers only, so the floating-point traps armed for the loop cannot fire here.
    if (capture.Gif != nullptr && capture.GifError.empty()) {
        if (capture.Marks) {
            capture.Marked.assign(page, page + PagePixels);
            DrawSlideMarks(capture.Marked, SurfaceWidth, SurfaceHeight, capture.LastPoints);
            page = capture.Marked.data();
        }
        capture.GifError = GifAddFrame(*capture.Gif, page);
        PendingWrite(*capture.GifFile, capture.Gif->Bytes);
        capture.Gif->Bytes.clear();
    }
}

// The samples at the file's peak level as 16-bit PCM WAV, written whole or not at all.
std::string WriteSoundFile(const std::string& path, const std::vector<double>& samples) {
    std::vector<std::uint8_t> wav;
    std::string error = EncodeWavPcm16(NormalisedPcm16(samples), SoundSampleRateHz, wav);
    return error.empty() ? WriteWholeFile(path, wav) : error;
}

int Fail(std::FILE* errors, int code, const std::string& message) {
    std::fprintf(errors, "%s: %s\n", ProgramName, message.c_str());
    return code;
}

/// The script's events followed by those of --source and --listener: for one frame the command line
/// comes last, so it wins over the script.
std::vector<ScriptEvent> InputEvents(const RenderOptions& options, const std::vector<ScriptEvent>& script) {
    std::vector<ScriptEvent> events = script;
    if (options.Source) events.push_back({1, false, options.Source->X, options.Source->Y, SourceButton, 0});
    if (options.Listener) events.push_back({2, false, options.Listener->X, options.Listener->Y, ListenerButtons, 0});
    return events;
}

/// The lit (not black) pixels of a page as "x y" lines, rows top to bottom, left to right in a row.
std::string DotsText(const std::uint32_t* page, int width, int height) {
    std::string text;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((page[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] &
                 0xFFFFFFu) != BackgroundColour)
                text += std::to_string(x) + ' ' + std::to_string(y) + '\n';
    return text;
}

/// What a run reads before its frames and keeps for its outputs. Not moved once the frames run: the
/// frame hook holds its address.
struct RunState {
    std::vector<ScriptEvent> Script;
    Capture Frames;
    GifAnimation Gif;
    PendingFile GifFile;
    WalkRecorder Walk;
    RoomSound Room;
    EchoBank Listen;
};

/// Fails the run with `code`, leaving no GIF behind.
int Abandon(RunState& run, std::FILE* errors, const std::string& message, int code = ExitCannotWrite) {
    GifAbandon(run.Gif);
    PendingAbandon(run.GifFile);
    return Fail(errors, code, message);
}

/// Whether the run writes the impulse response or the clap heard in the room.
bool SoundAsked(const RenderOptions& options) { return options.ImpulsePath || options.WavPath; }

/// Reads the script, checks that the pictures can be written and begins the GIF, before any frame
/// runs. Returns ExitSuccess or the exit code of the failure, after its one line on `errors`.
int PrepareOutputs(const RenderOptions& options, RunState& run, std::FILE* errors) {
    if (options.ScriptPath) {
        std::string error = ReadScriptFile(*options.ScriptPath, options.Frames, run.Script);
        if (!error.empty()) return Fail(errors, ExitBadInput, error);
    }
    for (const std::optional<std::string>& path :
         {options.PngPath, options.LatticePath, options.ImpulsePath, options.WavPath, options.ListenPath}) {
        if (!path) continue;
        std::string error = CheckWritable(*path);
        if (!error.empty()) return Fail(errors, ExitCannotWrite, error);
    }
    run.Frames.KeepLast = options.PngPath || options.Dots;
    run.Frames.Marks = options.Marks;
    if (run.Frames.KeepLast) run.Frames.Last.assign(PagePixels, BackgroundColour);
    if (options.Table || options.LatticePath || SoundAsked(options)) run.Frames.Walk = &run.Walk;
    run.Room = {options.RoomWidth.value_or(DefaultRoomWidthMetres), options.Reflection.value_or(DefaultReflection)};
    if (SoundAsked(options)) {
        run.Frames.Room = &run.Room;
        for (const ScriptEvent& event : InputEvents(options, run.Script))
            if (!event.IsKey) run.Frames.PointsSettled = std::max(run.Frames.PointsSettled, event.Frame);
    }
    if (options.ListenPath) {
        run.Frames.ListenRoom = &run.Room;
        EchoBankStart(run.Listen, options.ListenSoundName == "voice" ? ListenSound::Voice : ListenSound::ClapTrain);
        run.Frames.Listen = &run.Listen;
    }
    if (options.GifPath) {
        std::string error = PendingOpen(run.GifFile, *options.GifPath);
        if (!error.empty()) return Abandon(run, errors, error);
        std::vector<std::uint32_t> palette = {BackgroundColour, DotColour};
        if (options.Marks) palette.insert(palette.end(), std::begin(SlideMarkColours), std::end(SlideMarkColours));
        error = GifBegin(run.Gif, SurfaceWidth, SurfaceHeight, palette, GifFrameDelayCs);
        if (!error.empty()) return Abandon(run, errors, error);
        PendingWrite(run.GifFile, run.Gif.Bytes);
        run.Gif.Bytes.clear();
        run.Frames.Gif = &run.Gif;
        run.Frames.GifFile = &run.GifFile;
    }
    return ExitSuccess;
}

/// Runs the frame loop over the headless backend fed by the script and the command line, capturing
/// what the outputs need. Returns the loop's exit code.
int RunFrames(const RenderOptions& options, RunState& run) {
    HeadlessReset();
    for (const ScriptEvent& event : InputEvents(options, run.Script)) HeadlessSchedule(event);
    HeadlessEndAfterFrame(options.Frames);
    HeadlessSetFrameHook(&OnFrame, &run.Frames);
    if (run.Frames.Walk != nullptr) RecordWalk(run.Frames.Walk);
    // What follows the run is library code (zlib, libpng, Cairo), which expects the usual masked
    // exceptions: the run masks them again at its end.
    const int code = RunProgram();
    HeadlessSetFrameHook(nullptr, nullptr);
    RecordWalk(nullptr);
    return code;
}

/// Writes the pictures, the sounds, the table and the dots that were asked for, of the last frame.
/// Returns ExitSuccess or the exit code of the failure, after its one line on `errors`.
int WriteOutputs(const RenderOptions& options, RunState& run, std::FILE* out, std::FILE* errors) {
    const bool sound = SoundAsked(options);
    // The table, the lattice and the sounds describe the last frame: its positions, its ranking and its walk.
    EchoScene echoes;
    if (options.Table || options.LatticePath || sound) {
        std::string error = DescribeEchoes(run.Walk.Complete, run.Frames.LastFrame, echoes);
        if (!error.empty()) return Abandon(run, errors, error);
    }
    const RoomSound& room = run.Room;
    // Worked out before any file is written, so that echoes too late for a sound file are refused
    // with nothing left behind.
    std::vector<double> response;
    if (sound) {
        std::string error = ImpulseResponse(EchoArrivals(echoes, room), response);
        if (!error.empty()) return Abandon(run, errors, error, ExitBadInput);
    }

    if (options.PngPath) {
        std::vector<std::uint8_t> png;
        // --dots lists the picture as drawn; only the PNG carries the marks.
        std::vector<std::uint32_t> picture = run.Frames.Last;
        if (options.Marks) DrawSlideMarks(picture, SurfaceWidth, SurfaceHeight, run.Frames.LastPoints);
        std::string error = EncodePng(picture.data(), SurfaceWidth, SurfaceHeight, png);
        if (error.empty()) error = WriteWholeFile(*options.PngPath, png);
        if (!error.empty()) return Abandon(run, errors, error);
    }
    if (options.GifPath) {
        std::string error = run.Frames.GifError;
        if (error.empty()) error = GifEnd(run.Gif);
        if (!error.empty()) return Abandon(run, errors, error);
        PendingWrite(run.GifFile, run.Gif.Bytes);
        error = PendingCommit(run.GifFile);
        if (!error.empty()) return Abandon(run, errors, error);
    }
    if (options.LatticePath) {
        std::vector<std::uint32_t> pixels;
        std::vector<std::uint8_t> png;
        std::string error = DrawLatticePicture(echoes, pixels);
        if (error.empty()) error = EncodePng(pixels.data(), LatticePictureWidth, LatticePictureHeight, png);
        if (error.empty()) error = WriteWholeFile(*options.LatticePath, png);
        if (!error.empty()) return Abandon(run, errors, error);
    }
    if (options.ImpulsePath) {
        std::string error = WriteSoundFile(*options.ImpulsePath, response);
        if (!error.empty()) return Abandon(run, errors, error);
    }
    if (options.WavPath) {
        std::string error = WriteSoundFile(*options.WavPath, Convolve(SynthesisedClap(), response));
        if (!error.empty()) return Abandon(run, errors, error);
    }
    if (options.ListenPath) {
        // The sound lasts as long as the frames: the last one is heard for a frame's time too.
        std::fenv_t masked;
        feholdexcept(&masked);
        ListenUntil(run.Frames, run.Frames.LastFrame + 1);
        std::fesetenv(&masked);
        std::vector<std::uint8_t> wav;
        std::string error = EncodeWavPcm16(ListenPcm16(run.Frames.ListenSamples), SoundSampleRateHz, wav);
        if (error.empty()) error = WriteWholeFile(*options.ListenPath, wav);
        if (!error.empty()) return Abandon(run, errors, error);
    }
    if (options.Table) {
        std::string text = options.Format == TableFormat::Csv ? EchoTableCsv(echoes, room.WidthMetres)
                                                              : EchoTableText(echoes, room.WidthMetres);
        std::fwrite(text.data(), 1, text.size(), out);
        if (std::fflush(out) != 0 || std::ferror(out))
            return Fail(errors, ExitCannotWrite,
                        std::string("cannot write the table to standard output: ") + std::strerror(errno));
    }
    if (options.Dots) {
        std::string text = DotsText(run.Frames.Last.data(), SurfaceWidth, SurfaceHeight);
        std::fwrite(text.data(), 1, text.size(), out);
        if (std::fflush(out) != 0 || std::ferror(out))
            return Fail(errors, ExitCannotWrite,
                        std::string("cannot write the dots to standard output: ") + std::strerror(errno));
    }
    return ExitSuccess;
}

}  // namespace

int RunRender(const RenderOptions& options, std::FILE* out, std::FILE* errors) {
    RunState run;
    if (const int code = PrepareOutputs(options, run, errors); code != ExitSuccess) return code;
    if (RunFrames(options, run) != 0) return Abandon(run, errors, "the frame loop could not run");
    if (!run.Frames.SoundError.empty()) return Abandon(run, errors, run.Frames.SoundError, ExitBadInput);
    return WriteOutputs(options, run, out, errors);
}
