// The drawn echoes as sound: one arrival per ranked path, the room's impulse response, and a clap heard in it.
#include "explain/echo_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace {

/// Start of the clap's noise generator: any fixed number, so that every run makes the same clap.
constexpr std::uint32_t ClapNoiseStart = 1849;
/// Length of the synthesised clap, seconds: its envelope has fallen below 1e-6 by then.
constexpr double ClapSeconds = 0.08;
/// Rise from silence to the clap's loudest point, seconds.
constexpr double ClapAttackSeconds = 0.0005;
/// Time in which the clap's envelope falls to 1/e after its peak, seconds.
constexpr double ClapDecaySeconds = 0.005;
/// Centre, Hz, and quality factor of the band in which the cupped hands ring.
constexpr double ClapBandHz = 1400.0;
constexpr double ClapBandQ = 1.5;
/// Share of the unfiltered burst mixed in: the crack of the palms meeting, in every band.
constexpr double ClapCrackShare = 0.25;
/// Largest value a 16-bit PCM sample takes, the full scale the peak fraction refers to.
constexpr double Pcm16FullScale = 32767.0;

constexpr double Pi = std::numbers::pi;

double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(Pi * x) / (Pi * x); }

// The Blackman window at `t` samples from the centre of a filter `half` samples on each side.
double Blackman(double t, double half) {
    double phase = Pi * t / half;
    return 0.42 + 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase);
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

}  // namespace

std::string RoomSoundRefusal(const RoomSound& room) {
    char text[160];
    if (!(room.WidthMetres > 0.0 && room.WidthMetres <= MaxRoomWidthMetres)) {
        std::snprintf(text, sizeof text, "The room's width must be above 0 and at most %g metres.", MaxRoomWidthMetres);
        return text;
    }
    if (!(room.Reflection > 0.0 && room.Reflection <= MaxReflection)) {
        std::snprintf(text, sizeof text, "The reflection factor must be above 0 and at most %g.", MaxReflection);
        return text;
    }
    return "";
}

double PathMetres(double lengthPixels, double widthMetres) { return lengthPixels / RoomWidthPixels * widthMetres; }

double ArrivalDelaySeconds(double lengthPixels, double widthMetres) {
    return PathMetres(lengthPixels, widthMetres) / SpeedOfSoundMps;
}

FirstArrivals FirstArrivalsOf(const EchoScene& echoes, double widthMetres) {
    FirstArrivals first{0.0, 0.0, 0, 0};
    const EchoPath* echo = nullptr;
    for (const EchoPath& path : echoes.Paths) {
        if (path.Order == 0) first.DirectSeconds = ArrivalDelaySeconds(path.Length, widthMetres);
        if (path.Order == 1 && (echo == nullptr || path.Length < echo->Length)) echo = &path;
    }
    if (echo != nullptr) {
        first.EchoSeconds = ArrivalDelaySeconds(echo->Length, widthMetres);
        first.EchoI = echo->I;
        first.EchoJ = echo->J;
    }
    return first;
}

std::vector<SoundArrival> EchoArrivals(const EchoScene& echoes, const RoomSound& room) {
    std::vector<SoundArrival> arrivals;
    for (const EchoPath& path : echoes.Paths) {
        double metres = PathMetres(path.Length, room.WidthMetres);
        double amplitude = std::pow(room.Reflection, path.Order) / std::max(metres, NearestDistanceMetres);
        arrivals.push_back({path.Rank, path.Order, metres, metres / SpeedOfSoundMps, amplitude});
    }
    return arrivals;
}

std::string SoundLengthProblem(const std::vector<SoundArrival>& arrivals) {
    double latest = 0.0;
    for (const SoundArrival& arrival : arrivals) latest = std::max(latest, arrival.DelaySeconds);
    double total = latest + (FractionalDelayHalfSamples + 1.0) / SoundSampleRateHz + SoundTailSeconds;
    if (total <= MaxSoundSeconds) return "";
    return "the last echo arrives " + Seconds(latest) + " s after the sound, past the " + Seconds(MaxSoundSeconds) +
           " s a sound file may last: give a smaller --room-width or a listener nearer the room";
}

double FractionalDelayKernel(double t) {
    return FractionalDelayCutoff * Sinc(FractionalDelayCutoff * t) * Blackman(t, FractionalDelayHalfSamples);
}

double FractionalDelayTaps(double centre, std::int64_t& first, std::vector<double>& taps) {
    constexpr double half = FractionalDelayHalfSamples;
    first = static_cast<std::int64_t>(std::ceil(centre - half));
    const auto last = static_cast<std::int64_t>(std::floor(centre + half));
    taps.clear();
    double sum = 0.0;
    for (std::int64_t n = first; n <= last; ++n) {
        taps.push_back(FractionalDelayKernel(static_cast<double>(n) - centre));
        sum += taps.back();
    }
    return sum;
}

std::string ImpulseResponse(const std::vector<SoundArrival>& arrivals, std::vector<double>& response) {
    constexpr double rate = SoundSampleRateHz;
    if (std::string problem = SoundLengthProblem(arrivals); !problem.empty()) return problem;
    double latest = 0.0;
    for (const SoundArrival& arrival : arrivals) latest = std::max(latest, arrival.DelaySeconds);
    const auto size = static_cast<std::size_t>(std::floor(latest * rate)) + FractionalDelayHalfSamples + 1 +
                      static_cast<std::size_t>(std::lround(SoundTailSeconds * rate));
    response.assign(size, 0.0);

    std::vector<double> taps;
    for (const SoundArrival& arrival : arrivals) {
        std::int64_t first = 0;
        const double sum = FractionalDelayTaps(arrival.DelaySeconds * rate, first, taps);
        // Unit gain at 0 Hz whatever the fraction, so that every arrival carries exactly its amplitude.
        // Taps before time 0, of a listener within a few centimetres of the source, are dropped.
        for (std::int64_t n = std::max<std::int64_t>(first, 0); n < first + static_cast<std::int64_t>(taps.size()); ++n)
            response[static_cast<std::size_t>(n)] +=
                arrival.Amplitude * taps[static_cast<std::size_t>(n - first)] / sum;
    }
    return "";
}

std::vector<double> SynthesisedClap() {
    constexpr double rate = SoundSampleRateHz;
    const auto size = static_cast<std::size_t>(std::lround(ClapSeconds * rate));
    std::mt19937 noise(ClapNoiseStart);
    std::vector<double> burst(size);
    for (std::size_t n = 0; n < size; ++n) {
        double t = static_cast<double>(n) / rate;
        double envelope =
            t < ClapAttackSeconds ? t / ClapAttackSeconds : std::exp(-(t - ClapAttackSeconds) / ClapDecaySeconds);
        // The generator's raw output is fixed by the language, unlike its distributions: mapped here to [-1, 1).
        double white = static_cast<double>(noise()) / 2147483648.0 - 1.0;
        burst[n] = envelope * white;
    }
    // A band-pass biquad of 0 dB gain at its centre.
    const double w0 = 2.0 * Pi * ClapBandHz / rate;
    const double alpha = std::sin(w0) / (2.0 * ClapBandQ);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos(w0) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<double> clap(size);
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (std::size_t n = 0; n < size; ++n) {
        double x = burst[n];
        double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        clap[n] = (1.0 - ClapCrackShare) * y + ClapCrackShare * x;
    }
    return clap;
}

std::vector<double> Convolve(const std::vector<double>& signal, const std::vector<double>& response) {
    if (signal.empty() || response.empty()) return {};
    std::vector<double> out(signal.size() + response.size() - 1, 0.0);
    // The response is silent but for a few dozen samples round each arrival: skip the rest.
    for (std::size_t k = 0; k < response.size(); ++k) {
        if (response[k] == 0.0) continue;
        const double gain = response[k];
        for (std::size_t n = 0; n < signal.size(); ++n) out[k + n] += gain * signal[n];
    }
    return out;
}

std::vector<std::int16_t> NormalisedPcm16(const std::vector<double>& samples) {
    double peak = 0.0;
    for (double sample : samples) peak = std::max(peak, std::fabs(sample));
    std::vector<std::int16_t> pcm(samples.size(), 0);
    if (peak == 0.0) return pcm;
    const double scale = SoundPeakFraction * Pcm16FullScale / peak;
    // Every value is within half of full scale, so the conversion cannot overflow.
    for (std::size_t n = 0; n < samples.size(); ++n)
        pcm[n] = static_cast<std::int16_t>(std::nearbyint(samples[n] * scale));
    return pcm;
}
