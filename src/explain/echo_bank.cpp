// The room heard while the points move: the source's sound through 25 gliding fractional delays.
#include "explain/echo_bank.h"

#include "geometry/mirror_images.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

/// Pixels from the top wall to the bottom one.
constexpr double RoomDepthPixels = SurfaceHeight - 1;
/// Taps a filter spans at most: both ends of the window when the delay is a whole number of samples.
constexpr int MostTaps = 2 * FractionalDelayHalfSamples + 1;
/// Samples of the shortest glide.
const double GlideSamples = std::ceil(GlideSeconds * SoundSampleRateHz);

/// The voice: a glottal pulse, open for this share of the period and closing in the next share.
constexpr double VoiceOpenShare = 0.4;
constexpr double VoiceClosingShare = 0.16;
/// The formants of an open "ah", Hz, each with its bandwidth, Hz.
constexpr double VoiceFormants[][2] = {{730.0, 90.0}, {1090.0, 110.0}, {2440.0, 170.0}};
/// Periods the formant filters run before the one kept: their ringing from the start has died away
/// to below 1e-12 by then, so the period kept repeats without a seam.
constexpr int VoiceSettlingPeriods = 40;

constexpr double Pi = std::numbers::pi;

/// The filter at KernelTableSteps points a sample from -FractionalDelayHalfSamples to its other end,
/// and one more so that the interpolation at the very end has a right neighbour.
const std::vector<double>& KernelTable() {
    static const std::vector<double> table = [] {
        std::vector<double> points(2 * FractionalDelayHalfSamples * KernelTableSteps + 2);
        for (std::size_t k = 0; k < points.size(); ++k)
            points[k] = FractionalDelayKernel(static_cast<double>(k) / KernelTableSteps - FractionalDelayHalfSamples);
        return points;
    }();
    return table;
}

std::vector<double> ClapPeriod() {
    std::vector<double> period(static_cast<std::size_t>(std::lround(ClapTrainSeconds * SoundSampleRateHz)), 0.0);
    const std::vector<double> clap = SynthesisedClap();
    std::copy(clap.begin(), clap.end(), period.begin());
    return period;
}

std::vector<double> VoicePeriod() {
    const auto length = static_cast<std::size_t>(std::lround(SoundSampleRateHz / VoicePitchHz));
    const double open = VoiceOpenShare * static_cast<double>(length);
    const double closing = VoiceClosingShare * static_cast<double>(length);
    // The glottal flow of one period, and its change from sample to sample, as the lips radiate it.
    std::vector<double> pulse(length);
    for (std::size_t n = 0; n < length; ++n) {
        const double t = static_cast<double>(n);
        pulse[n] = t < open             ? 0.5 * (1.0 - std::cos(Pi * t / open))
                   : t < open + closing ? std::cos(Pi * (t - open) / (2.0 * closing))
                                        : 0.0;
    }
    std::vector<double> flow(length);
    for (std::size_t n = 0; n < length; ++n) flow[n] = pulse[n] - pulse[(n + length - 1) % length];
    // The formants in a row, each a two-pole resonator of unit gain at 0 Hz.
    std::vector<double> sound(length * VoiceSettlingPeriods);
    for (std::size_t n = 0; n < sound.size(); ++n) sound[n] = flow[n % length];
    for (const auto& formant : VoiceFormants) {
        const double r = std::exp(-Pi * formant[1] / SoundSampleRateHz);
        const double b = 2.0 * r * std::cos(2.0 * Pi * formant[0] / SoundSampleRateHz), c = -r * r;
        const double a = 1.0 - b - c;
        double y1 = 0.0, y2 = 0.0;
        for (double& sample : sound) {
            const double y = a * sample + b * y1 + c * y2;
            y2 = y1;
            y1 = y;
            sample = y;
        }
    }
    std::vector<double> period(sound.end() - static_cast<std::ptrdiff_t>(length), sound.end());
    double peak = 0.0;
    for (double sample : period) peak = std::max(peak, std::fabs(sample));
    for (double& sample : period) sample /= peak;
    return period;
}

/// Taps of `line` at its present delay from the filter's table, scaled to unit gain at 0 Hz, for a
/// delay that changes every sample. Returns their count.
int GlidingTaps(const EchoLine& line, std::int64_t& first, double* taps) {
    const std::vector<double>& table = KernelTable();
    constexpr double half = FractionalDelayHalfSamples;
    first = static_cast<std::int64_t>(std::ceil(line.Delay - half));
    const auto last = static_cast<std::int64_t>(std::floor(line.Delay + half));
    const int count = static_cast<int>(last - first + 1);
    double sum = 0.0;
    for (int k = 0; k < count; ++k) {
        const double at = (static_cast<double>(first + k) - line.Delay + half) * KernelTableSteps;
        const auto index = static_cast<std::size_t>(at);
        const double fraction = at - static_cast<double>(index);
        taps[k] = table[index] + fraction * (table[index + 1] - table[index]);
        sum += taps[k];
    }
    for (int k = 0; k < count; ++k) taps[k] /= sum;
    return count;
}

void StandStill(EchoLine& line) {
    line.Delay = line.TargetDelay;
    line.Gain = line.TargetGain;
    line.GlideLeft = 0;
    const double sum = FractionalDelayTaps(line.Delay, line.TapsFirst, line.Taps);
    for (double& tap : line.Taps) tap /= sum;
}

/// The source's sound through one line's taps at sample `n`: taps[k] weighs the sound first + k
/// samples before n.
double Filtered(const EchoBank& bank, std::int64_t n, std::int64_t first, const double* taps, int count) {
    const std::int64_t earliest = n - (first + count - 1);
    double sum = 0.0;
    if (earliest >= bank.OnsetSamples && earliest >= 0 && first >= 0) {
        // The period is followed by its first samples again, so the window is read without a seam.
        const double* sound = bank.Period.data() + earliest % bank.PeriodLength;
        for (int k = 0; k < count; ++k) sum += taps[k] * sound[count - 1 - k];
    } else {
        // Taps before time 0, of a listener within a few centimetres of the source, are dropped, as
        // the impulse response drops them.
        for (int k = static_cast<int>(std::max<std::int64_t>(0, -first)); k < count; ++k)
            sum += taps[k] * EchoSourceSample(bank, n - first - k);
    }
    return sum;
}

/// The level at which the lines' targets, standing still, peak at SoundPeakFraction: the loudest sum
/// of the source's sound at the targets' delays rounded to whole samples, over one period of the
/// sound repeating for ever, with LevelHeadroom for the peaks between samples.
double StillLevel(EchoBank& bank) {
    std::fill(bank.Sums.begin(), bank.Sums.end(), 0.0);
    const std::int64_t period = bank.PeriodLength;
    for (const EchoLine& line : bank.Lines) {
        const std::int64_t shift = static_cast<std::int64_t>(std::llround(line.TargetDelay)) % period;
        for (std::int64_t m = 0; m < bank.SoundingLength; ++m)
            bank.Sums[static_cast<std::size_t>((m + shift) % period)] +=
                line.TargetAmplitude * bank.Period[static_cast<std::size_t>(m)];
    }
    double peak = 0.0;
    for (double sum : bank.Sums) peak = std::max(peak, std::fabs(sum));
    return peak == 0.0 ? 0.0 : SoundPeakFraction / (LevelHeadroom * peak);
}

}  // namespace

void EchoBankStart(EchoBank& bank, ListenSound sound) {
    bank.Sound = sound;
    bank.Period = sound == ListenSound::Voice ? VoicePeriod() : ClapPeriod();
    bank.PeriodLength = static_cast<std::int64_t>(bank.Period.size());
    bank.SoundingLength = bank.PeriodLength;
    while (bank.SoundingLength > 0 && bank.Period[static_cast<std::size_t>(bank.SoundingLength - 1)] == 0.0)
        --bank.SoundingLength;
    bank.Period.insert(bank.Period.end(), bank.Period.begin(), bank.Period.begin() + MostTaps);
    bank.OnsetSamples =
        sound == ListenSound::Voice ? static_cast<std::int64_t>(std::lround(VoiceOnsetSeconds * SoundSampleRateHz)) : 0;
    bank.Now = 0;
    bank.Aimed = false;
    for (EchoLine& line : bank.Lines) {
        line = EchoLine{};
        line.Taps.reserve(MostTaps);
    }
    bank.Level = 0.0;
    bank.Sums.assign(static_cast<std::size_t>(bank.PeriodLength), 0.0);
    KernelTable();
}

EchoScene StraightEchoes(double sourceX, double sourceY, double listenerX, double listenerY) {
    EchoScene echoes{0, sourceX, sourceY, listenerX, listenerY, {}};
    for (std::int32_t j = -ImageRange; j <= ImageRange; ++j)
        for (std::int32_t i = -ImageRange; i <= ImageRange; ++i) {
            const std::int32_t order = std::abs(i) + std::abs(j);
            if (order > ImageRange) continue;
            EchoPath path{};
            path.Rank = static_cast<std::int32_t>(echoes.Paths.size()) + 1;
            path.I = i;
            path.J = j;
            path.Order = order;
            path.ImageX = ImageCoordinate(i, sourceX);
            path.ImageY = ImageCoordinate(j, sourceY);
            const double dx = (path.ImageX - listenerX) * RoomWidthPixels;
            const double dy = (path.ImageY - listenerY) * RoomDepthPixels;
            path.Length = std::sqrt(dx * dx + dy * dy);
            path.TravelFrames = path.Length / DotStepPixels;
            echoes.Paths.push_back(path);
        }
    return echoes;
}

std::string EchoBankAim(EchoBank& bank, double sourceX, double sourceY, double listenerX, double listenerY,
                        const RoomSound& room) {
    if (std::string refusal = RoomSoundRefusal(room); !refusal.empty()) return refusal;
    if (sourceX == 0.0) return "";
    const EchoScene echoes = StraightEchoes(sourceX, sourceY, listenerX, listenerY);
    const std::vector<SoundArrival> arrivals = EchoArrivals(echoes, room);
    bool moved = !bank.Aimed;
    for (std::size_t p = 0; p < bank.Lines.size(); ++p) {
        EchoLine& line = bank.Lines[p];
        const double delay = arrivals[p].DelaySeconds * SoundSampleRateHz;
        moved = moved || delay != line.TargetDelay || arrivals[p].Amplitude != line.TargetAmplitude;
        line.I = echoes.Paths[p].I;
        line.J = echoes.Paths[p].J;
        line.TargetDelay = delay;
        line.TargetAmplitude = arrivals[p].Amplitude;
    }
    if (!moved) return "";
    // The lines glide their gains at the new level, not the level and the gains each on its own: half
    // way the sound is then a blend of the old and the new, never louder than the louder of them.
    bank.Level = StillLevel(bank);
    for (EchoLine& line : bank.Lines) {
        line.TargetGain = line.TargetAmplitude * bank.Level;
        if (!bank.Aimed) {
            StandStill(line);
            continue;
        }
        if (line.TargetDelay == line.Delay && line.TargetGain == line.Gain && line.GlideLeft == 0) continue;
        const double samples =
            std::max(GlideSamples, std::ceil(std::fabs(line.TargetDelay - line.Delay) / MaxDelayRate));
        line.DelayStep = (line.TargetDelay - line.Delay) / samples;
        line.GainStep = (line.TargetGain - line.Gain) / samples;
        line.GlideLeft = static_cast<std::int64_t>(samples);
    }
    bank.Aimed = true;
    return "";
}

std::int64_t ListenFrameStart(std::int64_t frame) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(frame - 1) * ListenFrameSamples + 0.5));
}

std::vector<std::int16_t> ListenPcm16(const std::vector<double>& samples) {
    std::vector<std::int16_t> pcm(samples.size());
    // The bank keeps every sample within SoundPeakFraction of full scale: no conversion can overflow.
    for (std::size_t n = 0; n < samples.size(); ++n)
        pcm[n] = static_cast<std::int16_t>(std::nearbyint(samples[n] * 32767.0));
    return pcm;
}

double EchoSourceSample(const EchoBank& bank, std::int64_t m) {
    if (m < 0 || bank.PeriodLength == 0) return 0.0;
    const double sample = bank.Period[static_cast<std::size_t>(m % bank.PeriodLength)];
    if (m < bank.OnsetSamples) return sample * static_cast<double>(m) / static_cast<double>(bank.OnsetSamples);
    return sample;
}

double EchoBankLevel(const EchoBank& bank) { return bank.Level; }

void EchoBankRender(EchoBank& bank, double* out, std::size_t count) {
    double taps[MostTaps];
    for (std::size_t s = 0; s < count; ++s, ++bank.Now) {
        if (!bank.Aimed) {
            out[s] = 0.0;
            continue;
        }
        for (EchoLine& line : bank.Lines) {
            if (line.GlideLeft == 0) continue;
            if (--line.GlideLeft == 0) {
                StandStill(line);
            } else {
                line.Delay += line.DelayStep;
                line.Gain += line.GainStep;
            }
        }
        double sum = 0.0;
        for (const EchoLine& line : bank.Lines) {
            if (line.GlideLeft == 0) {
                sum += line.Gain *
                       Filtered(bank, bank.Now, line.TapsFirst, line.Taps.data(), static_cast<int>(line.Taps.size()));
            } else {
                std::int64_t first = 0;
                const int used = GlidingTaps(line, first, taps);
                sum += line.Gain * Filtered(bank, bank.Now, first, taps, used);
            }
        }
        // Where echoes gliding past each other meet, or a peak falls between samples higher than the
        // headroom allows, the sound is held at the clap's peak. Held, a sample moves no further from
        // its neighbours than it would have: no step grows.
        out[s] = std::clamp(sum, -SoundPeakFraction, SoundPeakFraction);
    }
}
