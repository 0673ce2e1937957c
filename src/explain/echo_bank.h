// The room heard while the points move: a steady sound at the source reaching the listener along the
// 25 paths, each a delay with fractional interpolation and a gain, gliding sample by sample from the
// old values to the new ones whenever the points move.
#pragma once

#include "explain/echo_sound.h"

#include "platform/web/frame_clock.h"
#include "scene/scene_state.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// What the source sounds: a clap every ClapTrainSeconds, or a steady voice-like vowel.
enum class ListenSound : std::int32_t { ClapTrain = 0, Voice = 1 };

/// Seconds from one clap of the train to the next: in the default 50 m room the last of the 25 echoes
/// has died away some 0.4 s before the next clap, so that each clap is heard as "Hear a clap" plays it.
inline constexpr double ClapTrainSeconds = 1.0;
/// Pitch of the voice-like sound, Hz: a low voice, and 400 samples a period, a whole number, so that
/// one period repeated is the whole sound.
inline constexpr double VoicePitchHz = 120.0;
/// Rise of what the listener hears from silence when the sound starts, seconds: the source's sound
/// repeats as if it had always been going on, so that its echoes are there from the start, and a vowel
/// begins without a click.
inline constexpr double ListenOnsetSeconds = 0.02;
/// Shortest glide from one set of delays and gains to the next, seconds: longer than a display frame
/// (16.7 ms at 60 Hz), so that on the page, fed once a display frame, a drag glides without a corner
/// at every frame standing still.
inline constexpr double GlideSeconds = 0.02;
/// Fastest a delay changes in a glide, samples per sample: a point that jumps across the room is heard
/// as a quick swoop, its pitch at most a quarter up or down, never as a jump in the sound. A point
/// dragged at up to a quarter of the speed of sound (86 m/s) is heard with its full Doppler shift.
inline constexpr double MaxDelayRate = 0.25;
/// Seconds a frame of the program lasts, its 4 ms pause and the rest of its work: frame k (from 1) is
/// heard from (k - 1) * ListenFrameSeconds on, as the page runs the frames.
inline constexpr double ListenFrameSeconds = (FrameDelay + DesktopFrameRestMs) / 1000.0;
/// Samples a frame lasts: 202.56 at 48 kHz.
inline constexpr double ListenFrameSamples = ListenFrameSeconds * SoundSampleRateHz;
/// Room left for peaks between samples above the loudest sample of the level's reckoning, which
/// takes the delays to whole samples: at most about a tenth for a sound limited to 12 kHz.
inline constexpr double LevelHeadroom = 1.1;
/// Fractions of a sample at which the source's sound is kept filtered for every delay (PhaseTables):
/// a delay between two of them takes the straight line between their samples. The sounds here lie
/// mostly far below the filter's 12 kHz, where that line is close: with the points still the sound
/// stays within a 16-bit step of the source through the impulse response. A line then costs two
/// look-ups a sample however its delay glides, and the clap train's tables take a quarter of what
/// 128 would at the switch.
inline constexpr std::int64_t PhasesPerSample = 32;

/// One of the 25 paths as the bank plays it.
struct EchoLine {
    std::int32_t I = 0, J = 0;     ///< the image's lattice cell
    double Delay = 0.0;            ///< samples from the source's sound to the listener, now
    double Gain = 0.0;             ///< the arrival's amplitude, now
    double TargetDelay = 0.0;      ///< where the glide ends
    double TargetAmplitude = 0.0;  ///< the arrival's amplitude
    double TargetGain = 0.0;
    double DelayStep = 0.0;  ///< change per sample while gliding
    double GainStep = 0.0;
    std::int64_t GlideLeft = 0;  ///< samples of the glide still to come; 0 when the line stands still
};

/// The bank: the source's sound, the 25 lines, and the samples played so far.
struct EchoBank {
    ListenSound Sound = ListenSound::ClapTrain;
    std::vector<double> Period;  ///< one period of the source's sound, which repeats for ever
    std::int64_t PeriodLength = 0;
    std::int64_t OnsetSamples = 0;    ///< the rise of what the listener hears, ListenOnsetSeconds
    std::int64_t SoundingLength = 0;  ///< the period up to its last sample that is not silent
    double Level = 0.0;               ///< the scale from the lines' sum to full scale, now
    std::vector<double> Sums;         ///< room for the level's reckoning, a period long
    /// The period through the filter of each fraction q / PhasesPerSample of a sample, q from 0 to
    /// PhasesPerSample, each PhaseLength samples from sample PhaseFirst of the period on; silence
    /// outside them.
    std::vector<double> PhaseTables;
    std::int64_t PhaseFirst = 0, PhaseLength = 0;
    std::int64_t Now = 0;  ///< samples played since the sound began
    bool Aimed = false;    ///< false until the first positions arrive
    std::array<EchoLine, ImageTableSize> Lines{};
};

/// Sets the bank to play `sound` from its beginning; it plays silence until EchoBankAim gives it positions.
void EchoBankStart(EchoBank& bank, ListenSound sound);

/// Sets a started bank back to the beginning of its sound, silent until its next aim, keeping its tables.
void EchoBankRestart(EchoBank& bank);

/// The 25 paths from the source to the listener (room units) as straight lines from each image,
/// the lattice cells j outer and i inner, each with its length in pixels.
EchoScene StraightEchoes(double sourceX, double sourceY, double listenerX, double listenerY);

/// New positions and room: the first set is taken at once, every later one glided to from where the
/// lines stand, over at least GlideSeconds and slowly enough for MaxDelayRate. A source at x 0 is the
/// reset click's, which the next frame undoes: the lines wait for that frame. Returns "" or, for a room
/// out of range, why; the lines are then left as they were.
std::string EchoBankAim(EchoBank& bank, double sourceX, double sourceY, double listenerX, double listenerY,
                        const RoomSound& room);

/// The source's sound at sample `m`: the period repeating, before the start too, as if the sound had
/// always been going on; what the listener hears rises from silence in ListenOnsetSeconds instead.
double EchoSourceSample(const EchoBank& bank, std::int64_t m);

/// The scale from the arrivals' amplitudes to full scale for the latest positions: with the points
/// still, the sound peaks at about SoundPeakFraction, as loud as "Hear a clap" plays its clap. No sample
/// goes above SoundPeakFraction.
double EchoBankLevel(const EchoBank& bank);

/// The sample from which frame `frame` (from 1) is heard: the nearest to (frame - 1) * ListenFrameSamples.
std::int64_t ListenFrameStart(std::int64_t frame);

/// Samples of the bank as 16-bit PCM at their own level: full scale 32767, nearest, ties to even.
std::vector<std::int16_t> ListenPcm16(const std::vector<double>& samples);

/// The next `count` samples, as fractions of full scale, at SoundSampleRateHz; silence before the first aim.
void EchoBankRender(EchoBank& bank, double* out, std::size_t count);
