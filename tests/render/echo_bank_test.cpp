// The echo bank called directly: with the points still it plays the source's sound through the
// impulse response the renderer writes, a glide from one place to another never clicks, and the sound
// never goes above the clap's peak.
#include "explain/echo_bank.h"

#include "app/frame_loop.h"
#include "explain/echo_paths.h"
#include "platform/headless/headless_control.h"
#include "scene/scene_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double FullScale = 32767.0;

struct Points {
    int SourceX, SourceY, ListenerX, ListenerY;  ///< pixels
};

/// The points in room units, as the frame loop sets them for a click at these pixels.
struct RoomPoints {
    double SourceX, SourceY, ListenerX, ListenerY;
};

void KeepWalk(std::int64_t, const std::uint32_t*, void* context) {
    WalkFrameComplete(*static_cast<WalkRecorder*>(context));
}

/// Runs the program over the headless backend with the points clicked at `points`, as varnotel-render
/// does, and returns the walk's description of the last frame and where the points stand.
EchoScene WalkedEchoes(const Points& points, RoomPoints& placed) {
    WalkRecorder walk;
    HeadlessReset();
    HeadlessScheduleMouse(1, static_cast<std::uint16_t>(points.SourceX), static_cast<std::uint16_t>(points.SourceY),
                          SourceButton);
    HeadlessScheduleMouse(2, static_cast<std::uint16_t>(points.ListenerX), static_cast<std::uint16_t>(points.ListenerY),
                          ListenerButtons);
    HeadlessEndAfterFrame(3);
    HeadlessSetFrameHook(&KeepWalk, &walk);
    RecordWalk(&walk);
    RunProgram();
    HeadlessSetFrameHook(nullptr, nullptr);
    RecordWalk(nullptr);
    EchoScene echoes;
    std::string error = DescribeEchoes(walk.Complete, 3, echoes);
    EXPECT_EQ(error, "");
    placed = {Scene.SourceX, Scene.SourceY, Scene.ListenerX, Scene.ListenerY};
    return echoes;
}

std::vector<double> Render(EchoBank& bank, std::size_t count) {
    std::vector<double> out(count);
    EchoBankRender(bank, out.data(), count);
    return out;
}

double Pcm(double sample) { return std::nearbyint(sample * FullScale); }

/// The largest change from one 16-bit sample to the next.
double LargestStep(const std::vector<double>& sound) {
    double most = 0.0;
    for (std::size_t n = 1; n < sound.size(); ++n) most = std::max(most, std::fabs(Pcm(sound[n]) - Pcm(sound[n - 1])));
    return most;
}

double LargestSample(const std::vector<double>& sound) {
    double most = 0.0;
    for (double sample : sound) most = std::max(most, std::fabs(Pcm(sample)));
    return most;
}

const char* SoundName(ListenSound sound) { return sound == ListenSound::Voice ? "voice" : "clap train"; }

struct StillCase {
    const char* Name;
    Points At;
    RoomSound Room;
    ListenSound Sound;
};

const StillCase StillCases[] = {
    {"default-like positions, default room, clap train", {266, 200, 533, 400}, {}, ListenSound::ClapTrain},
    {"source low left, listener high right, 30 m, 0.6", {120, 480, 610, 90}, {30.0, 0.6}, ListenSound::ClapTrain},
    {"listener half a metre from the source, walls sending back all",
     {400, 300, 408, 302},
     {50.0, 1.0},
     ListenSound::ClapTrain},
    {"a 300 m hall: the echoes of one clap reach past the next",
     {700, 100, 150, 400},
     {300.0, 0.8},
     ListenSound::ClapTrain},
    {"voice, source near the top wall", {500, 3, 200, 450}, {20.0, 0.9}, ListenSound::Voice},
};

TEST(EchoBank, WithThePointsStillTheSoundIsTheSourceThroughTheRenderersImpulseResponse) {
    for (const StillCase& c : StillCases) {
        RoomPoints placed{};
        const EchoScene walked = WalkedEchoes(c.At, placed);
        std::vector<double> response;
        ASSERT_EQ(ImpulseResponse(EchoArrivals(walked, c.Room), response), "") << c.Name;

        EchoBank bank;
        EchoBankStart(bank, c.Sound);
        ASSERT_EQ(EchoBankAim(bank, placed.SourceX, placed.SourceY, placed.ListenerX, placed.ListenerY, c.Room), "");
        const std::size_t count = static_cast<std::size_t>(2.3 * SoundSampleRateHz);
        const std::vector<double> heard = Render(bank, count);

        // The source's sound repeats before the start too; what is heard rises over the onset.
        const auto before = static_cast<std::int64_t>(response.size());
        std::vector<double> source(count + response.size());
        for (std::size_t n = 0; n < source.size(); ++n)
            source[n] = EchoSourceSample(bank, static_cast<std::int64_t>(n) - before);
        const std::vector<double> through = Convolve(source, response);
        std::vector<double> expected(count);
        for (std::size_t n = 0; n < count; ++n)
            expected[n] = through[n + response.size()] *
                          std::min(1.0, static_cast<double>(n) / static_cast<double>(bank.OnsetSamples));
        const double level = EchoBankLevel(bank);
        double worst = 0.0;
        std::size_t worstAt = 0;
        for (std::size_t n = 0; n < count; ++n) {
            const double difference = std::fabs(Pcm(heard[n]) - Pcm(expected[n] * level));
            if (difference > worst) worst = difference, worstAt = n;
        }
        EXPECT_LE(worst, 1.0) << c.Name << ": sample " << worstAt << " is " << Pcm(heard[worstAt])
                              << ", the source through the impulse response " << Pcm(expected[worstAt] * level);
        EXPECT_GT(LargestSample(heard), 1000.0) << c.Name << ": the sound is all but silent";
    }
}

struct GlideCase {
    const char* Name;
    ListenSound Sound;
    RoomPoints From, To;
    int Frames;  ///< frames over which the points move from From to To in equal steps; 1 is a jump
};

const GlideCase GlideCases[] = {
    {"voice, the source thrown across the room", ListenSound::Voice, {0.1, 0.5, 0.6, 0.5}, {0.9, 0.2, 0.6, 0.5}, 1},
    {"voice, the listener dragged to the source's side",
     ListenSound::Voice,
     {0.3, 0.3, 0.8, 0.8},
     {0.3, 0.3, 0.35, 0.32},
     120},
    {"voice, the listener dragged into a corner", ListenSound::Voice, {0.5, 0.5, 0.6, 0.6}, {0.5, 0.5, 0.99, 0.99}, 60},
    {"clap train, the source thrown into the listener",
     ListenSound::ClapTrain,
     {0.2, 0.8, 0.7, 0.3},
     {0.7, 0.3, 0.7, 0.3},
     1},
    {"clap train, both points dragged", ListenSound::ClapTrain, {0.2, 0.2, 0.4, 0.4}, {0.8, 0.7, 0.1, 0.9}, 200},
};

/// The bank standing at `at` for a second and a little more, after its onset: the source's sound
/// repeats as if it had always been going on, so a second holds every echo of a whole period.
std::vector<double> StillSound(ListenSound sound, const RoomPoints& at) {
    // A started bank copied: its tables are made once for each sound.
    static const EchoBank started[] = {[] {
                                           EchoBank b;
                                           EchoBankStart(b, ListenSound::ClapTrain);
                                           return b;
                                       }(),
                                       [] {
                                           EchoBank b;
                                           EchoBankStart(b, ListenSound::Voice);
                                           return b;
                                       }()};
    EchoBank bank = started[sound == ListenSound::Voice ? 1 : 0];
    EchoBankAim(bank, at.SourceX, at.SourceY, at.ListenerX, at.ListenerY, RoomSound{});
    Render(bank, static_cast<std::size_t>(bank.OnsetSamples));
    return Render(bank, static_cast<std::size_t>(1.05 * SoundSampleRateHz));
}

/// The fastest any line's delay is changing, samples per sample.
double FastestDelayRate(const EchoBank& bank) {
    double most = 0.0;
    for (const EchoLine& line : bank.Lines)
        if (line.GlideLeft > 0) most = std::max(most, std::fabs(line.DelayStep));
    return most;
}

// A delay shortening by r samples a sample plays the sound 1 + r times as fast, its steps that much
// larger: the pitch shift of a moving image, which the glide keeps within MaxDelayRate. Echoes gliding
// past each other also meet in phases that no still place along the way has, and the level lags the
// points by a glide: a quarter more. A click, a delay or a gain that jumps, would step by up to the
// sound's whole height, twice the still steps and more.
TEST(EchoBank, AGlideStepsNoMoreThanTheStillSoundAtItsPitchAndStaysUnderTheClapsPeak) {
    const double clapPeak = std::nearbyint(SoundPeakFraction * FullScale);
    const std::size_t settle = static_cast<std::size_t>(0.2 * SoundSampleRateHz);
    for (const GlideCase& c : GlideCases) {
        const std::size_t span = static_cast<std::size_t>(1.2 * SoundSampleRateHz);
        // The still sound at both ends and at every second frame of the way between.
        double stillStep = 0.0;
        for (int k = 0; k <= c.Frames; k += k + 2 < c.Frames ? 2 : std::max(1, c.Frames - k)) {
            const double t = static_cast<double>(k) / c.Frames;
            const RoomPoints at{c.From.SourceX + t * (c.To.SourceX - c.From.SourceX),
                                c.From.SourceY + t * (c.To.SourceY - c.From.SourceY),
                                c.From.ListenerX + t * (c.To.ListenerX - c.From.ListenerX),
                                c.From.ListenerY + t * (c.To.ListenerY - c.From.ListenerY)};
            stillStep = std::max(stillStep, LargestStep(StillSound(c.Sound, at)));
        }

        EchoBank bank;
        EchoBankStart(bank, c.Sound);
        EchoBankAim(bank, c.From.SourceX, c.From.SourceY, c.From.ListenerX, c.From.ListenerY, RoomSound{});
        Render(bank, static_cast<std::size_t>(bank.OnsetSamples));
        std::vector<double> moving = Render(bank, settle);
        double fastest = 0.0;
        for (int k = 1; k <= c.Frames; ++k) {
            const double t = static_cast<double>(k) / c.Frames;
            EchoBankAim(bank, c.From.SourceX + t * (c.To.SourceX - c.From.SourceX),
                        c.From.SourceY + t * (c.To.SourceY - c.From.SourceY),
                        c.From.ListenerX + t * (c.To.ListenerX - c.From.ListenerX),
                        c.From.ListenerY + t * (c.To.ListenerY - c.From.ListenerY), RoomSound{});
            fastest = std::max(fastest, FastestDelayRate(bank));
            const std::vector<double> part =
                Render(bank, static_cast<std::size_t>(ListenFrameStart(k + 1) - ListenFrameStart(k)));
            moving.insert(moving.end(), part.begin(), part.end());
        }
        const std::vector<double> after = Render(bank, span);
        moving.insert(moving.end(), after.begin(), after.end());

        EXPECT_GT(fastest, 0.0) << c.Name << ": nothing glided";
        EXPECT_LE(fastest, MaxDelayRate) << c.Name;
        // One 16-bit step more for the rounding of both ends of a step.
        const double allowed = std::ceil(stillStep * (1.0 + std::min(fastest, MaxDelayRate)) * 1.25) + 1.0;
        EXPECT_LE(LargestStep(moving), allowed)
            << c.Name << " (" << SoundName(c.Sound) << "): the still sounds on the way step by at most " << stillStep
            << ", the fastest delay changes by " << fastest << " samples a sample";
        EXPECT_LE(LargestSample(moving), clapPeak) << c.Name;
    }
}

TEST(EchoBank, EchoesFallingTogetherStayUnderTheClapsPeak) {
    const double clapPeak = std::nearbyint(SoundPeakFraction * FullScale);
    // At the centre the four one-wall echoes arrive together, and the listener on the source hears
    // the direct sound at its loudest; walls sending back all of it.
    for (ListenSound sound : {ListenSound::ClapTrain, ListenSound::Voice}) {
        EchoBank bank;
        EchoBankStart(bank, sound);
        EchoBankAim(bank, 0.5, 0.5, 0.5, 0.5, RoomSound{10.0, 1.0});
        const std::vector<double> heard = Render(bank, static_cast<std::size_t>(SoundSampleRateHz));
        const double peak = LargestSample(heard);
        EXPECT_LE(peak, clapPeak) << SoundName(sound);
        EXPECT_GT(peak, clapPeak / 8) << SoundName(sound) << ": far quieter than the clap";
    }
}

// The worklet asks for 128 samples at a time, the renderer for a frame's 202 or 203: a line's place in
// the period and a glide must carry over from one call to the next, to the bit.
TEST(EchoBank, TheSoundIsTheSameToTheBitHoweverManySamplesEachCallAsksFor) {
    const std::size_t length = static_cast<std::size_t>(1.3 * SoundSampleRateHz);
    const std::size_t movedAt = length / 3;
    for (ListenSound sound : {ListenSound::ClapTrain, ListenSound::Voice}) {
        std::vector<std::vector<double>> heard;
        for (std::size_t call : {length, std::size_t{1}, std::size_t{7}, std::size_t{128}, std::size_t{203}}) {
            EchoBank bank;
            EchoBankStart(bank, sound);
            EchoBankAim(bank, 0.2, 0.3, 0.7, 0.6, RoomSound{30.0, 0.7});
            std::vector<double> out;
            while (out.size() < length) {
                // The source moves a third of the way in: the lines glide across many calls.
                if (out.size() == movedAt) EchoBankAim(bank, 0.8, 0.1, 0.7, 0.6, RoomSound{30.0, 0.7});
                const std::size_t end = std::min({length, out.size() + call, out.size() < movedAt ? movedAt : length});
                const std::vector<double> part = Render(bank, end - out.size());
                out.insert(out.end(), part.begin(), part.end());
            }
            heard.push_back(out);
        }
        for (std::size_t k = 1; k < heard.size(); ++k) {
            const auto differ = std::mismatch(heard[0].begin(), heard[0].end(), heard[k].begin());
            EXPECT_TRUE(differ.first == heard[0].end())
                << SoundName(sound) << ", call " << k << ": sample " << (differ.first - heard[0].begin()) << " differs";
        }
        EXPECT_GT(LargestSample(heard[0]), 0.0) << SoundName(sound);
    }
}

TEST(EchoBank, SilentBeforeItsFirstPositionsAndRefusesARoomOutOfRange) {
    EchoBank bank;
    EchoBankStart(bank, ListenSound::Voice);
    const std::vector<double> before = Render(bank, 4800);
    EXPECT_EQ(LargestSample(before), 0.0);
    EXPECT_NE(EchoBankAim(bank, 0.3, 0.3, 0.6, 0.6, RoomSound{0.0, 0.8}), "");
    EXPECT_EQ(LargestSample(Render(bank, 4800)), 0.0) << "a refused room gives the bank no positions";
}

}  // namespace
