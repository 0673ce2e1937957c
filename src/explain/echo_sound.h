// The drawn echoes as sound: one arrival per ranked path, the room's impulse response, and a clap heard in it.
#pragma once

#include "explain/echo_paths.h"

#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <vector>

/// Speed of sound in air at about 20 degrees Celsius, metres per second.
inline constexpr double SpeedOfSoundMps = 343.0;
/// Pixels from the left wall to the right one: the picture's room is this wide. Pixels are square,
/// so the room is (SurfaceHeight - 1) / (SurfaceWidth - 1) as deep as it is wide.
inline constexpr double RoomWidthPixels = SurfaceWidth - 1;

/// Default --room-width, metres, a large hall. At the default positions the first echo then comes
/// about 59 ms after the direct sound: past the 50 ms or so within which the ear fuses a reflection
/// with the sound before it, so that it is heard as an echo and not as part of the clap.
inline constexpr double DefaultRoomWidthMetres = 50.0;
/// Widest room accepted, metres: a kilometre already gives echoes seconds long.
inline constexpr double MaxRoomWidthMetres = 1000.0;
/// Default --reflection: the share of the sound pressure a wall sends back. 0.8 (36 % of the energy
/// absorbed, about 2 dB lost at each wall) sets each order of echo audibly below the one before it,
/// while the three-wall echoes stay some 20 dB below the direct sound rather than lost under it.
inline constexpr double DefaultReflection = 0.8;
/// Largest reflection factor: a wall sends back at most all of the sound.
inline constexpr double MaxReflection = 1.0;

/// Samples per second of both sound files: 16-bit PCM, one channel.
inline constexpr int SoundSampleRateHz = 48000;
/// Samples on each side of an arrival's exact time that its fractional-delay filter spans.
inline constexpr int FractionalDelayHalfSamples = 32;
/// Cut-off of the filter as a fraction of half the sample rate: 12 kHz, above most of a clap's sound.
/// The main lobe is then wide enough that an arrival's largest sample is never below 90 % of its
/// true peak, less a tenth of a percent, whatever fraction of a sample it falls on, so the spikes
/// stand nearly in the ratio of the arrivals' loudness; at 0.9, for instance, an arrival half-way
/// between two samples would show 30 % lower than one on a sample.
inline constexpr double FractionalDelayCutoff = 0.5;
/// The largest sample of each file, as a fraction of full scale (-3 dBFS): headroom for the peaks
/// between samples, at most about a tenth higher for a response limited to 12 kHz, and for
/// resampling on playback, so that neither clips.
inline constexpr double SoundPeakFraction = 0.7;
/// Paths shorter than this, metres, are as loud as one this long: a clap is not a point, and 1 /
/// distance would grow without bound as the listener comes up to the source.
inline constexpr double NearestDistanceMetres = 1.0;
/// Silence after the last arrival has died away, seconds, so that no player cuts its end.
inline constexpr double SoundTailSeconds = 0.05;
/// Longest sound file, seconds: a listener far outside the picture could otherwise ask for hours.
inline constexpr double MaxSoundSeconds = 60.0;

/// One path's sound at the listener.
struct SoundArrival {
    std::int32_t Rank;      ///< the path's rank in the table, 1 for the heaviest
    std::int32_t Order;     ///< walls met
    double DistanceMetres;  ///< the path's length
    double DelaySeconds;    ///< DistanceMetres / SpeedOfSoundMps
    double Amplitude;       ///< reflection^Order / DistanceMetres (at least NearestDistanceMetres), 1/m
};

/// The room's acoustics as the command line sets them.
struct RoomSound {
    double WidthMetres = DefaultRoomWidthMetres;
    double Reflection = DefaultReflection;
};

/// "" when the width is above 0 and at most MaxRoomWidthMetres and the reflection above 0 and at
/// most MaxReflection; otherwise what is out of range, in words for the page beside the settings.
std::string RoomSoundRefusal(const RoomSound& room);

/// A path's length in pixels of the picture, as metres of a room `widthMetres` wide.
double PathMetres(double lengthPixels, double widthMetres);
/// Seconds the sound takes along a path of `lengthPixels` in a room `widthMetres` wide.
double ArrivalDelaySeconds(double lengthPixels, double widthMetres);

/// What the page's live line says of a frame: when the direct sound and the first echo off one wall
/// arrive, and which wall that echo meets.
struct FirstArrivals {
    double DirectSeconds;
    double EchoSeconds;
    std::int32_t EchoI, EchoJ;  ///< the echo's image cell: (-1, 0) the left wall, (1, 0) the right,
                                ///< (0, -1) the top, (0, 1) the bottom
};

/// The direct path's arrival and the earliest one-wall echo's in a room `widthMetres` wide, timed by
/// the lengths the walk measured; of echoes that arrive together, the first in table order.
FirstArrivals FirstArrivalsOf(const EchoScene& echoes, double widthMetres);

/// One arrival per path of the table, in table order, each timed by the length the walk measured.
std::vector<SoundArrival> EchoArrivals(const EchoScene& echoes, const RoomSound& room);

/// "" when the impulse response of these arrivals fits in MaxSoundSeconds, else why it does not.
std::string SoundLengthProblem(const std::vector<SoundArrival>& arrivals);

/// The fractional-delay filter before its scaling: a windowed sinc of FractionalDelayCutoff, `t` samples
/// from its centre, zero from FractionalDelayHalfSamples on.
double FractionalDelayKernel(double t);
/// The taps of an arrival `centre` samples after time 0: taps[k] belongs to sample first + k, from the
/// first sample at or after centre - FractionalDelayHalfSamples to the last at or before centre +
/// FractionalDelayHalfSamples. Returns their sum, by which each is divided for unit gain at 0 Hz.
double FractionalDelayTaps(double centre, std::int64_t& first, std::vector<double>& taps);

/// The impulse response at the listener, SoundSampleRateHz: every arrival a windowed-sinc
/// fractional-delay filter of unit gain at 0 Hz, centred on its exact delay and scaled by its
/// amplitude, followed by SoundTailSeconds of silence. Not yet normalised. Returns "" or, when the
/// response would outlast MaxSoundSeconds, why.
std::string ImpulseResponse(const std::vector<SoundArrival>& arrivals, std::vector<double>& response);

/// A hand clap made up here, at SoundSampleRateHz: a burst of noise from a fixed start, band-passed
/// around the 1 to 2 kHz where two cupped hands ring, rising within half a millisecond and dying
/// away within a few tens. The same samples on every call.
std::vector<double> SynthesisedClap();

/// The full convolution of `signal` with `response`: signal.size() + response.size() - 1 samples.
std::vector<double> Convolve(const std::vector<double>& signal, const std::vector<double>& response);

/// Scales `samples` so that the largest magnitude is SoundPeakFraction and rounds them to 16-bit
/// PCM (nearest, ties to even). All zero stays all zero.
std::vector<std::int16_t> NormalisedPcm16(const std::vector<double>& samples);
