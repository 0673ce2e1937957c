// varnotel-render --impulse and --wav run as a program and read back with libsndfile: every arrival
// where the test itself puts it from the image positions, the loudness of each, the clap and its
// echoes, and the same bytes on every run.
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double SampleRate = 48000.0;
constexpr double SpeedOfSound = 343.0;
/// The largest sample of either file, as the README documents it: 0.7 of full scale.
constexpr double PeakSample = 0.7 * 32767.0;
/// Samples on each side of an arrival that its filter may reach, as the README documents it.
constexpr int Reach = 33;

// One arrival as the test expects it, from the images and the listener alone.
struct Expected {
    int I, J, Order;
    double Metres;
    double Delay;      ///< samples after the start of the file
    double Amplitude;  ///< reflection^order / metres
};

// A mono 16-bit WAV as libsndfile reads it back: its format word, rate and samples.
struct DecodedWav {
    int Format = 0, Rate = 0, Channels = 0;
    std::vector<std::int16_t> Samples;
};

// Decodes with libsndfile; `error` set when it cannot.
DecodedWav DecodeWav(const std::string& path, std::string& error) {
    DecodedWav wav;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        error = "libsndfile cannot read " + path + ": " + sf_strerror(nullptr);
        return wav;
    }
    wav.Format = info.format;
    wav.Rate = info.samplerate;
    wav.Channels = info.channels;
    wav.Samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_count_t read = sf_read_short(file, wav.Samples.data(), static_cast<sf_count_t>(wav.Samples.size()));
    if (read != static_cast<sf_count_t>(wav.Samples.size()))
        error = "libsndfile read " + std::to_string(read) + " of " + std::to_string(wav.Samples.size()) + " samples";
    sf_close(file);
    return wav;
}

struct SoundCase {
    const char* Name;
    std::vector<std::string> Args;               ///< position and room options
    int SourceX, SourceY, ListenerX, ListenerY;  ///< pixels
    double Width, Reflection;
};

const SoundCase SoundCases[] = {
    {"default positions and room", {}, 0, 0, 0, 0, 50.0, 0.8},
    {"source low left, listener high right, a 30 m room, walls sending back 0.6",
     {"--source", "120,480", "--listener", "610,90", "--room-width", "30", "--reflection", "0.6"},
     120,
     480,
     610,
     90,
     30.0,
     0.6},
    {"source high right, listener low left, walls sending back everything",
     {"--source", "700,100", "--listener", "150,400", "--reflection", "1"},
     700,
     100,
     150,
     400,
     50.0,
     1.0},
    {"an 8 m classroom, the listener a metre from the source: echoes a few ms apart",
     {"--source", "400,300", "--listener", "500,350", "--room-width", "8"},
     400,
     300,
     500,
     350,
     8.0,
     0.8},
};

std::vector<Expected> ExpectedArrivals(const SoundCase& c) {
    // Without --source and --listener the program starts at a third and two thirds of the room.
    const double sx = c.SourceX == 0 ? 1.0 / 3.0 : c.SourceX / 799.0,
                 sy = c.SourceX == 0 ? 1.0 / 3.0 : c.SourceY / 599.0;
    const double lx = c.SourceX == 0 ? 2.0 / 3.0 : c.ListenerX / 799.0,
                 ly = c.SourceX == 0 ? 2.0 / 3.0 : c.ListenerY / 599.0;
    std::vector<Expected> arrivals;
    for (const LatticeImage& image : LatticeImages(sx, sy)) {
        const int order = std::abs(image.I) + std::abs(image.J);
        const double metres = ImageMetres(image, lx, ly, c.Width);
        arrivals.push_back({image.I, image.J, order, metres, metres / SpeedOfSound * SampleRate,
                            std::pow(c.Reflection, order) / metres});
    }
    std::sort(arrivals.begin(), arrivals.end(), [](const Expected& a, const Expected& b) { return a.Delay < b.Delay; });
    return arrivals;
}

std::string Where(const SoundCase& c, const Expected& a) {
    return std::string(c.Name) + ": image (" + std::to_string(a.I) + ", " + std::to_string(a.J) + "), " +
           std::to_string(a.Metres) + " m, delay " + std::to_string(a.Delay) + " samples";
}

DecodedWav RunSound(const ScratchFolder& folder, std::vector<std::string> args, const std::string& option,
                    const std::string& name) {
    args.insert(args.end(), {option, folder / name});
    ToolRun run = RunRenderTool(args);
    EXPECT_EQ(run.Exit, 0) << ShowArgs(args) << "\nstderr: " << run.Err;
    EXPECT_EQ(run.Out + run.Err, "") << ShowArgs(args);
    std::string error;
    DecodedWav wav = DecodeWav(folder / name, error);
    EXPECT_EQ(error, "") << ShowArgs(args);
    EXPECT_EQ(wav.Format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << ShowArgs(args) << std::hex << ": format word";
    EXPECT_EQ(wav.Rate, 48000) << ShowArgs(args);
    EXPECT_EQ(wav.Channels, 1) << ShowArgs(args);
    return wav;
}

int At(const std::vector<std::int16_t>& samples, long n) {
    return n >= 0 && n < static_cast<long>(samples.size()) ? samples[static_cast<std::size_t>(n)] : 0;
}

TEST(RenderSound, ImpulseResponseHasEveryArrivalWhereAndAsLoudAsTheImagesSay) {
    ScratchFolder folder;
    for (const SoundCase& c : SoundCases) {
        const std::vector<std::int16_t> h = RunSound(folder, c.Args, "--impulse", "impulse.wav").Samples;
        ASSERT_FALSE(h.empty()) << c.Name;
        const std::vector<Expected> arrivals = ExpectedArrivals(c);
        ASSERT_EQ(arrivals.size(), 25u);
        const Expected& direct = arrivals.front();
        ASSERT_EQ(direct.Order, 0) << c.Name << ": the direct path is the shortest";

        // The loudest sample is the direct sound's, at the documented level.
        auto loudest = std::max_element(h.begin(), h.end(), [](int a, int b) { return std::abs(a) < std::abs(b); });
        const long peak = loudest - h.begin();
        EXPECT_LE(std::fabs(static_cast<double>(peak) - direct.Delay), 1.0)
            << Where(c, direct) << ": the loudest sample, " << *loudest << ", is at sample " << peak;
        EXPECT_NEAR(*loudest, PeakSample, 0.5) << c.Name;

        // Each arrival shows as a positive local peak within one sample of its delay.
        for (const Expected& a : arrivals) {
            bool found = false;
            for (long n = static_cast<long>(std::ceil(a.Delay - 1.0));
                 n <= static_cast<long>(std::floor(a.Delay + 1.0)); ++n)
                found = found || (At(h, n) > 0 && At(h, n) >= At(h, n - 1) && At(h, n) >= At(h, n + 1));
            const long near = std::lround(a.Delay);
            EXPECT_TRUE(found) << Where(c, a) << ": no peak within one sample; samples " << near - 2 << " to "
                               << near + 2 << ": " << At(h, near - 2) << " " << At(h, near - 1) << " " << At(h, near)
                               << " " << At(h, near + 1) << " " << At(h, near + 2);
        }

        // Loudness: arrivals within two filter lengths of each other form a group whose samples, summed,
        // give the group's total amplitude (a fractional-delay filter passes 0 Hz unchanged), each
        // rounding to 16 bits adding at most half a unit.
        std::vector<std::vector<const Expected*>> groups;
        for (const Expected& a : arrivals) {
            if (groups.empty() || a.Delay - groups.back().back()->Delay > 2 * Reach + 1) groups.push_back({});
            groups.back().push_back(&a);
        }
        auto sum = [&](const std::vector<const Expected*>& group, double& amplitude, long& count) {
            const long first = static_cast<long>(std::ceil(group.front()->Delay)) - Reach;
            const long last = static_cast<long>(std::floor(group.back()->Delay)) + Reach;
            double total = 0;
            for (long n = first; n <= last; ++n) total += At(h, n);
            amplitude = 0;
            for (const Expected* a : group) amplitude += a->Amplitude;
            count = last - first + 1;
            return total;
        };
        double directAmplitude = 0;
        long directCount = 0;
        const double directSum = sum(groups.front(), directAmplitude, directCount);
        ASSERT_EQ(groups.front().size(), 1u)
            << Where(c, direct) << ": another arrival comes too soon after the direct one";
        for (const auto& group : groups) {
            double amplitude = 0;
            long count = 0;
            const double total = sum(group, amplitude, count);
            const double ratio = amplitude / directAmplitude;
            EXPECT_NEAR(total, ratio * directSum,
                        0.5 * (static_cast<double>(count) + ratio * static_cast<double>(directCount)))
                << Where(c, *group.front()) << " and " << group.size() - 1 << " more: samples sum to " << total
                << ", expected " << ratio << " of the direct sound's " << directSum;
        }

        // Silence before the direct sound, and after the last arrival 50 ms of it at least.
        const long start = static_cast<long>(std::ceil(direct.Delay)) - Reach;
        for (long n = 0; n < start; ++n)
            ASSERT_EQ(At(h, n), 0) << c.Name << ": sample " << n << " before the direct sound";
        const long end = static_cast<long>(std::floor(arrivals.back().Delay)) + Reach;
        EXPECT_GE(static_cast<long>(h.size()) - end, 2400) << Where(c, arrivals.back()) << ": file of " << h.size();
        for (long n = end + 1; n < static_cast<long>(h.size()); ++n)
            ASSERT_EQ(At(h, n), 0) << Where(c, arrivals.back()) << ": sample " << n << " after the last arrival";
    }
}

TEST(RenderSound, ClapIsHeardThenEachEchoApartFromIt) {
    ScratchFolder folder;
    const SoundCase& c = SoundCases[0];
    const std::vector<std::int16_t> w = RunSound(folder, {}, "--wav", "clap.wav").Samples;
    const std::vector<std::int16_t> h = RunSound(folder, {}, "--impulse", "impulse.wav").Samples;
    const std::vector<Expected> arrivals = ExpectedArrivals(c);
    const double direct = arrivals[0].Delay, firstEcho = arrivals[1].Delay;
    ASSERT_GT(w.size(), h.size()) << "the clap in the room lasts longer than the bare response";

    const long start = static_cast<long>(std::ceil(direct)) - Reach;
    for (long n = 0; n < start; ++n)
        ASSERT_EQ(At(w, n), 0) << "sample " << n << ", before the clap reaches the listener";
    auto loudest = std::max_element(w.begin(), w.end(), [](int a, int b) { return std::abs(a) < std::abs(b); });
    const long peak = loudest - w.begin();
    EXPECT_NEAR(std::abs(*loudest), PeakSample, 0.5);
    EXPECT_TRUE(peak >= start && static_cast<double>(peak) < direct + 0.01 * SampleRate)
        << "the loudest sample, " << *loudest << ", at " << peak << ", is not in the first 10 ms of the direct clap at "
        << direct;

    // The clap has died away before its first echo comes, which then rings out as a clap of its own.
    auto largest = [&](double from, double to) {
        int most = 0;
        for (long n = static_cast<long>(from); n < static_cast<long>(to); ++n)
            most = std::max(most, std::abs(At(w, n)));
        return most;
    };
    const int between = largest(direct + 0.045 * SampleRate, firstEcho - Reach);
    const int echo = largest(firstEcho - Reach, firstEcho + 0.01 * SampleRate);
    EXPECT_LT(between, 0.01 * PeakSample)
        << "45 ms after the clap, before its first echo at " << firstEcho / 48.0 << " ms";
    EXPECT_GT(echo, 0.3 * PeakSample) << "the first echo, at " << firstEcho / 48.0 << " ms";
}

// The chunks of a RIFF WAVE file, by their four-letter names.
std::vector<std::string> Chunks(const std::string& bytes) {
    std::vector<std::string> names;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return {"not RIFF WAVE"};
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);  // little-endian, as the machines this runs on are
        names.push_back(bytes.substr(at, 4));
        at += 8 + size + (size & 1);
    }
    return names;
}

TEST(RenderSound, SameInputSameBytesWithNothingThatVaries) {
    ScratchFolder folder;
    for (const char* run : {"one", "two"}) {
        std::vector<std::string> args{"--source",     "130,410",
                                      "--reflection", "0.7",
                                      "--impulse",    folder / (std::string(run) + "-impulse.wav"),
                                      "--wav",        folder / (std::string(run) + "-clap.wav")};
        ASSERT_EQ(RunRenderTool(args).Exit, 0) << ShowArgs(args);
    }
    for (const char* kind : {"impulse", "clap"}) {
        const std::string one = ReadBytes(folder / (std::string("one-") + kind + ".wav"));
        EXPECT_TRUE(one == ReadBytes(folder / (std::string("two-") + kind + ".wav")))
            << kind << ": two runs, two files";
        // No chunk of times or software versions that could differ between runs or machines.
        EXPECT_EQ(Chunks(one), (std::vector<std::string>{"fmt ", "data"})) << kind;
    }
}

/// Samples --listen writes for `frames` frames: 4.22 ms each.
long ListenLength(int frames) { return std::lround(std::floor(frames * 0.00422 * SampleRate + 0.5)); }

// With the points still, each clap of --listen's train is the clap of --wav at the listen file's own
// level: the same echoes, as loud against each other, at the same times. The listener stands at its
// place from frame 2, so the first clap begins with a glide: the second and third are compared.
TEST(RenderSound, ListenWithThePointsStillIsTheClapOfWavEverySecond) {
    ScratchFolder folder;
    const std::vector<std::string> points{"--source",     "150,420", "--listener",   "560,200",
                                          "--room-width", "30",      "--reflection", "0.7"};
    const DecodedWav clap = RunSound(folder, points, "--wav", "clap.wav");
    std::vector<std::string> args = points;
    args.insert(args.end(), {"--frames", "750"});
    const DecodedWav listen = RunSound(folder, args, "--listen", "listen.wav");
    ASSERT_EQ(static_cast<long>(listen.Samples.size()), ListenLength(750)) << "750 frames of 4.22 ms";
    ASSERT_LT(clap.Samples.size(), 48000u);
    const std::size_t second = 48000;
    // The listen file's level against the clap's, fitted over the clap by least squares, then every sample.
    double both = 0.0, clapOnly = 0.0;
    for (std::size_t n = 0; n < clap.Samples.size(); ++n) {
        both += static_cast<double>(listen.Samples[second + n]) * clap.Samples[n];
        clapOnly += static_cast<double>(clap.Samples[n]) * clap.Samples[n];
    }
    const double level = both / clapOnly;
    EXPECT_GT(level, 0.5) << "the listen file is far quieter than the clap";
    EXPECT_LE(level, 1.0) << "the listen file is louder than the clap";
    for (std::size_t n = 0; n < 48000; ++n) {
        const double expected = level * At(clap.Samples, static_cast<long>(n));
        // Both files are rounded to 16 bits, the clap's rounding scaled by the fitted level.
        ASSERT_LE(std::fabs(listen.Samples[second + n] - expected), 1.5)
            << "sample " << second + n << ": --listen " << listen.Samples[second + n] << ", --wav "
            << At(clap.Samples, static_cast<long>(n)) << " x " << level;
    }
    for (std::size_t n = 2 * second; n < listen.Samples.size(); ++n)
        ASSERT_EQ(listen.Samples[n], listen.Samples[n - second])
            << "sample " << n << ": the third clap is not the second";
}

// A drag is heard from the frame it begins: until then the sound is the still one, then it differs,
// glides without a jump and stays under the clap's peak.
TEST(RenderSound, ListenHearsTheScriptsDragFromItsFrame) {
    ScratchFolder folder;
    std::string script = "1 mouse 200 300 1\n2 mouse 600 300 2\n";
    // Appended piece by piece: GCC 12 at -O2 warns of a bounds fault inside a string's operator+ here.
    for (int frame = 120; frame <= 240; frame += 2) {
        script += std::to_string(frame);
        script += " mouse ";
        script += std::to_string(200 + 2 * (frame - 120));
        script += " 300 1\n";
    }
    WriteBytes(folder / "drag.txt", script);
    const DecodedWav still =
        RunSound(folder, {"--frames", "400", "--source", "200,300", "--listener", "600,300", "--listen-sound", "voice"},
                 "--listen", "still.wav");
    const DecodedWav end =
        RunSound(folder, {"--frames", "400", "--source", "440,300", "--listener", "600,300", "--listen-sound", "voice"},
                 "--listen", "end.wav");
    const DecodedWav moving =
        RunSound(folder, {"--frames", "400", "--script", folder / "drag.txt", "--listen-sound", "voice"}, "--listen",
                 "drag.wav");
    ASSERT_EQ(moving.Samples.size(), still.Samples.size());
    const long dragStart = std::lround(std::floor(119 * 0.00422 * SampleRate + 0.5));
    long firstDifference = -1;
    int largestStep = 0, largestStillStep = 0, peak = 0;
    for (std::size_t n = 0; n < moving.Samples.size(); ++n) {
        if (firstDifference < 0 && moving.Samples[n] != still.Samples[n]) firstDifference = static_cast<long>(n);
        peak = std::max(peak, std::abs(static_cast<int>(moving.Samples[n])));
        if (n == 0) continue;
        largestStep = std::max(largestStep, std::abs(moving.Samples[n] - moving.Samples[n - 1]));
        largestStillStep = std::max({largestStillStep, std::abs(still.Samples[n] - still.Samples[n - 1]),
                                     std::abs(end.Samples[n] - end.Samples[n - 1])});
    }
    // The first sample of the glide moves the delays by a small fraction of a sample, which may round
    // to the same 16-bit sample: the drag is heard within the shortest glide.
    EXPECT_GE(firstDifference, dragStart) << "frame 120 is heard from sample " << dragStart;
    EXPECT_LT(firstDifference, dragStart + 960) << "frame 120 is heard from sample " << dragStart;
    // At most the pitch shift of a glide, and a quarter for echoes meeting in new phases (EchoBank's tests).
    EXPECT_LE(largestStep, 1.25 * 1.25 * largestStillStep + 1) << "a jump in the sound";
    EXPECT_LE(peak, std::lround(PeakSample));
}

}  // namespace
