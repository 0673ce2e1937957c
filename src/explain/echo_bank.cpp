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

/// The source's sound, repeating for ever, through the filter of a delay of `phase` samples (0 to
/// 1) into table `q` of PhaseTables; `around` holds the sound from FractionalDelayHalfSamples + 1
/// samples before the tables' first sample to as many after their last.
void FillPhase(EchoBank& bank, std::int64_t q, double phase, const std::vector<double>& around,
               std::vector<double>& taps) {
    std::int64_t first = 0;
    const double sum = FractionalDelayTaps(phase, first, taps);
    for (double& tap : taps) tap /= sum;
    const std::int64_t reach = FractionalDelayHalfSamples + 1;
    const auto count = static_cast<std::int64_t>(taps.size());
    double* table = bank.PhaseTables.data() + q * bank.PhaseLength;
    for (std::int64_t k = 0; k < bank.PhaseLength; ++k) {
        // Sample k of the table is bank.PhaseFirst + k of the sound, and tap t weighs the sound first + t
        // samples before it: around[k + reach - first - t].
        const double* sound = around.data() + (k + reach - first - (count - 1));
        double value = 0.0;
        for (std::int64_t t = 0; t < count; ++t) value += taps[static_cast<std::size_t>(t)] * sound[count - 1 - t];
        table[k] = value;
    }
}

/// Where sample `m` of the sound's time stands in each table of PhaseTables, or -1 in the silence
/// outside them, from m's place in the period, `u` (PeriodResidue).
std::int64_t PhaseIndexOfResidue(const EchoBank& bank, std::int64_t u) {
    if (u >= bank.PeriodLength + bank.PhaseFirst) u -= bank.PeriodLength;
    const std::int64_t k = u - bank.PhaseFirst;
    return k < bank.PhaseLength ? k : -1;
}

/// Sample `m` of the sound's time within its period, 0 to PeriodLength - 1.
std::int64_t PeriodResidue(const EchoBank& bank, std::int64_t m) {
    const std::int64_t u = m % bank.PeriodLength;
    return u < 0 ? u + bank.PeriodLength : u;
}

std::int64_t PhaseIndex(const EchoBank& bank, std::int64_t m) {
    return PhaseIndexOfResidue(bank, PeriodResidue(bank, m));
}

/// One line's sound at sample `n`: the source `Delay` samples earlier, its fraction of a sample
/// between two neighbouring tables of PhaseTables.
double LineSound(const EchoBank& bank, const EchoLine& line, std::int64_t n) {
    const double whole = std::floor(line.Delay);
    const std::int64_t k = PhaseIndex(bank, n - static_cast<std::int64_t>(whole));
    if (k < 0) return 0.0;
    const double at = (line.Delay - whole) * PhasesPerSample;
    const double below = std::floor(at);
    const double share = at - below;
    const double* table = bank.PhaseTables.data() + static_cast<std::int64_t>(below) * bank.PhaseLength + k;
    return (1.0 - share) * table[0] + share * table[bank.PhaseLength];
}

/// The level at which the lines' targets, standing still, peak at SoundPeakFraction: the loudest sum
/// of the source's sound at the targets' delays rounded to whole samples, over one period of the
/// sound repeating for ever, with LevelHeadroom for the peaks between samples.
double StillLevel(EchoBank& bank) {
    std::fill(bank.Sums.begin(), bank.Sums.end(), 0.0);
    const std::int64_t period = bank.PeriodLength;
    for (const EchoLine& line : bank.Lines) {
        const std::int64_t shift = static_cast<std::int64_t>(std::llround(line.TargetDelay)) % period;
        // Sample m lands on m + shift, wrapped round the period: the samples before the wrap, then the
        // rest from the period's start (no division a sample; each sum takes the lines in their order).
        const std::int64_t beforeWrap = std::min(bank.SoundingLength, period - shift);
        const double* sound = bank.Period.data();
        double* sums = bank.Sums.data();
        for (std::int64_t m = 0; m < beforeWrap; ++m) sums[m + shift] += line.TargetAmplitude * sound[m];
        for (std::int64_t m = beforeWrap; m < bank.SoundingLength; ++m)
            sums[m + shift - period] += line.TargetAmplitude * sound[m];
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
    bank.OnsetSamples = std::lround(ListenOnsetSeconds * SoundSampleRateHz);
    bank.Now = 0;
    bank.Aimed = false;
    for (EchoLine& line : bank.Lines) line = EchoLine{};
    bank.Level = 0.0;
    bank.Sums.assign(static_cast<std::size_t>(bank.PeriodLength), 0.0);
    // A sound that fills its period is kept whole; the clap train only round its clap, where the
    // filter reaches a sample more than its half on each side.
    const std::int64_t reach = FractionalDelayHalfSamples + 1;
    const bool whole = bank.SoundingLength + 2 * reach >= bank.PeriodLength;
    bank.PhaseFirst = whole ? 0 : -reach;
    bank.PhaseLength = whole ? bank.PeriodLength : bank.SoundingLength + 2 * reach;
    bank.PhaseTables.assign(static_cast<std::size_t>((PhasesPerSample + 1) * bank.PhaseLength), 0.0);
    std::vector<double> around(static_cast<std::size_t>(bank.PhaseLength + 2 * reach));
    for (std::size_t k = 0; k < around.size(); ++k)
        around[k] = EchoSourceSample(bank, bank.PhaseFirst - reach + static_cast<std::int64_t>(k));
    std::vector<double> taps;
    for (std::int64_t q = 0; q <= PhasesPerSample; ++q)
        FillPhase(bank, q, static_cast<double>(q) / PhasesPerSample, around, taps);
}

void EchoBankRestart(EchoBank& bank) {
    bank.Now = 0;
    bank.Aimed = false;
    bank.Level = 0.0;
    for (EchoLine& line : bank.Lines) line = EchoLine{};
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
            line.Delay = line.TargetDelay;
            line.Gain = line.TargetGain;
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
    if (bank.PeriodLength == 0) return 0.0;
    std::int64_t u = m % bank.PeriodLength;
    if (u < 0) u += bank.PeriodLength;
    return bank.Period[static_cast<std::size_t>(u)];
}

double EchoBankLevel(const EchoBank& bank) { return bank.Level; }

void EchoBankRender(EchoBank& bank, double* out, std::size_t count) {
    const std::int64_t first = bank.Now;
    bank.Now += static_cast<std::int64_t>(count);
    std::fill(out, out + count, 0.0);
    if (!bank.Aimed) return;
    // Line by line into each sample's sum, which then takes its lines in the same order as when the
    // samples were made one at a time: the same additions, the same result to the bit.
    for (EchoLine& line : bank.Lines) {
        if (line.GlideLeft == 0) {
            // Standing still: its fraction of a sample and its table are those of every sample, and
            // its place in the period goes up by one a sample.
            const double whole = std::floor(line.Delay);
            const double at = (line.Delay - whole) * PhasesPerSample;
            const double below = std::floor(at);
            const double share = at - below;
            const double* tables = bank.PhaseTables.data() + static_cast<std::int64_t>(below) * bank.PhaseLength;
            std::int64_t u = PeriodResidue(bank, first - static_cast<std::int64_t>(whole));
            for (std::size_t s = 0; s < count; ++s) {
                const std::int64_t k = PhaseIndexOfResidue(bank, u);
                const double sound = k < 0 ? 0.0 : (1.0 - share) * tables[k] + share * tables[k + bank.PhaseLength];
                out[s] += line.Gain * sound;
                if (++u == bank.PeriodLength) u = 0;
            }
            continue;
        }
        for (std::size_t s = 0; s < count; ++s) {
            if (line.GlideLeft > 0) {
                if (--line.GlideLeft == 0) {
                    line.Delay = line.TargetDelay;
                    line.Gain = line.TargetGain;
                } else {
                    line.Delay += line.DelayStep;
                    line.Gain += line.GainStep;
                }
            }
            out[s] += line.Gain * LineSound(bank, line, first + static_cast<std::int64_t>(s));
        }
    }
    // Where echoes gliding past each other meet, or a peak falls between samples higher than the
    // headroom allows, the sound is held at the clap's peak. Held, a sample moves no further from its
    // neighbours than it would have: no step grows.
    for (std::size_t s = 0; s < count; ++s) {
        const std::int64_t n = first + static_cast<std::int64_t>(s);
        const double held = std::clamp(out[s], -SoundPeakFraction, SoundPeakFraction);
        out[s] = n < bank.OnsetSamples ? held * static_cast<double>(n) / static_cast<double>(bank.OnsetSamples) : held;
    }
}
