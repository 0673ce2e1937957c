// One run of varnotel-render: the frame loop over the headless backend, fed by the script, and its pictures written.
#include "render/render_run.h"

#include "render/echo_paths.h"
#include "render/echo_sound.h"
#include "render/echo_table.h"
#include "render/image_encoding.h"
#include "render/lattice_picture.h"
#include "render/output_file.h"
#include "render/sound_encoding.h"

#include "app/frame_loop.h"
#include "platform/float_environment.h"
#include "platform/headless/headless_control.h"
#include "platform/platform.h"
#include "scene/scene_state.h"

#include <cstring>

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
};

void OnFrame(std::int64_t frame, const std::uint32_t* page, void* context) {
    auto& capture = *static_cast<Capture*>(context);
    capture.LastFrame = frame;
    if (capture.Walk != nullptr) WalkFrameComplete(*capture.Walk);
    // Copied every frame: only the key step after this hook knows whether the frame was the last.
    if (capture.KeepLast) std::memcpy(capture.Last.data(), page, PagePixels * sizeof(std::uint32_t));
    // giflib computes in integers only, so the floating-point traps armed for the loop cannot fire here.
    if (capture.Gif != nullptr && capture.GifError.empty()) {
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

}  // namespace

std::vector<ScriptEvent> InputEvents(const RenderOptions& options, const std::vector<ScriptEvent>& script) {
    std::vector<ScriptEvent> events = script;
    if (options.Source) events.push_back({1, false, options.Source->X, options.Source->Y, SourceButton, 0});
    if (options.Listener) events.push_back({2, false, options.Listener->X, options.Listener->Y, ListenerButtons, 0});
    return events;
}

std::string DotsText(const std::uint32_t* page, int width, int height) {
    std::string text;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((page[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] &
                 0xFFFFFFu) != BackgroundColour)
                text += std::to_string(x) + ' ' + std::to_string(y) + '\n';
    return text;
}

int RunRender(const RenderOptions& options, std::FILE* out, std::FILE* errors) {
    std::vector<ScriptEvent> script;
    if (options.ScriptPath) {
        std::string error = ReadScriptFile(*options.ScriptPath, options.Frames, script);
        if (!error.empty()) return Fail(errors, ExitBadInput, error);
    }
    for (const std::optional<std::string>& path :
         {options.PngPath, options.LatticePath, options.ImpulsePath, options.WavPath}) {
        if (!path) continue;
        std::string error = CheckWritable(*path);
        if (!error.empty()) return Fail(errors, ExitCannotWrite, error);
    }

    Capture capture;
    capture.KeepLast = options.PngPath || options.Dots;
    if (capture.KeepLast) capture.Last.assign(PagePixels, BackgroundColour);
    GifAnimation gif;
    PendingFile gifFile;
    // Every way out from here on goes through `fail`, which leaves no GIF behind.
    auto fail = [&](const std::string& message, int code = ExitCannotWrite) {
        GifAbandon(gif);
        PendingAbandon(gifFile);
        return Fail(errors, code, message);
    };
    if (options.GifPath) {
        std::string error = PendingOpen(gifFile, *options.GifPath);
        if (!error.empty()) return fail(error);
        const std::uint32_t palette[] = {BackgroundColour, DotColour};
        error = GifBegin(gif, SurfaceWidth, SurfaceHeight, palette, GifFrameDelayCs);
        if (!error.empty()) return fail(error);
        PendingWrite(gifFile, gif.Bytes);
        gif.Bytes.clear();
        capture.Gif = &gif;
        capture.GifFile = &gifFile;
    }

    HeadlessReset();
    for (const ScriptEvent& event : InputEvents(options, script)) {
        if (event.IsKey)
            HeadlessScheduleKey(event.Frame, event.Key);
        else
            HeadlessScheduleMouse(event.Frame, event.X, event.Y, event.Buttons);
    }
    HeadlessEndAfterFrame(options.Frames);
    HeadlessSetFrameHook(&OnFrame, &capture);
    WalkRecorder walk;
    const bool sound = options.ImpulsePath || options.WavPath;
    if (options.Table || options.LatticePath || sound) {
        capture.Walk = &walk;
        RecordWalk(&walk);
    }
    StartPlatform();
    EstablishFloatingPointEnvironment();
    int loopCode = RunFrameLoop();
    StopPlatform();
    HeadlessSetFrameHook(nullptr, nullptr);
    RecordWalk(nullptr);
    // What follows is library code (zlib, libpng, Cairo), which expects the usual masked exceptions.
    MaskFloatingPointTraps();
    if (loopCode != 0) return fail("the frame loop could not run");
    // The table, the lattice and the sounds describe the last frame: its positions, its ranking and its walk.
    EchoScene echoes;
    if (options.Table || options.LatticePath || sound) {
        std::string error = DescribeEchoes(walk.Complete, capture.LastFrame, echoes);
        if (!error.empty()) return fail(error);
    }
    const RoomSound room{options.RoomWidth.value_or(DefaultRoomWidthMetres),
                         options.Reflection.value_or(DefaultReflection)};
    // Worked out before any file is written, so that echoes too late for a sound file are refused
    // with nothing left behind.
    std::vector<double> response;
    if (sound) {
        std::string error = ImpulseResponse(EchoArrivals(echoes, room), response);
        if (!error.empty()) return fail(error, ExitBadInput);
    }

    if (options.PngPath) {
        std::vector<std::uint8_t> png;
        std::string error = EncodePng(capture.Last.data(), SurfaceWidth, SurfaceHeight, png);
        if (error.empty()) error = WriteWholeFile(*options.PngPath, png);
        if (!error.empty()) return fail(error);
    }
    if (options.GifPath) {
        std::string error = capture.GifError;
        if (error.empty()) error = GifEnd(gif);
        if (!error.empty()) return fail(error);
        PendingWrite(gifFile, gif.Bytes);
        error = PendingCommit(gifFile);
        if (!error.empty()) return fail(error);
    }
    if (options.LatticePath) {
        std::vector<std::uint32_t> pixels;
        std::vector<std::uint8_t> png;
        std::string error = DrawLatticePicture(echoes, pixels);
        if (error.empty()) error = EncodePng(pixels.data(), LatticePictureWidth, LatticePictureHeight, png);
        if (error.empty()) error = WriteWholeFile(*options.LatticePath, png);
        if (!error.empty()) return fail(error);
    }
    if (options.ImpulsePath) {
        std::string error = WriteSoundFile(*options.ImpulsePath, response);
        if (!error.empty()) return fail(error);
    }
    if (options.WavPath) {
        std::string error = WriteSoundFile(*options.WavPath, Convolve(SynthesisedClap(), response));
        if (!error.empty()) return fail(error);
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
        std::string text = DotsText(capture.Last.data(), SurfaceWidth, SurfaceHeight);
        std::fwrite(text.data(), 1, text.size(), out);
        if (std::fflush(out) != 0 || std::ferror(out))
            return Fail(errors, ExitCannotWrite,
                        std::string("cannot write the dots to standard output: ") + std::strerror(errno));
    }
    return ExitSuccess;
}
