// The page's sound while the points move, for its AudioWorklet: the echo bank on its own, built as a
// WebAssembly module without emscripten's script, which the worklet starts from the module's bytes.
// Nothing here reads the scene: the page hands over the positions of each frame it shows.
#include "explain/echo_bank.h"

#include <emscripten/em_macros.h>

#include <algorithm>

namespace {

/// Most samples one call renders: a render quantum is 128, and a test may ask for more at once.
constexpr int MostSamples = 4096;

/// A bank for each sound, its tables made the first time it is asked for and kept: the worklet keeps
/// this module while its page lives, and the switch turned on again starts at once.
EchoBank Banks[2];
bool Started[2] = {false, false};
EchoBank* Bank = &Banks[0];
double Samples[MostSamples];
float Out[MostSamples];

}  // namespace

extern "C" {
/// Starts the sound from its beginning, silent until the first positions: 0 the clap train, 1 the voice.
EMSCRIPTEN_KEEPALIVE void ListenStart(int sound) {
    const int which = sound == 1 ? 1 : 0;
    Bank = &Banks[which];
    if (Started[which]) {
        EchoBankRestart(*Bank);
    } else {
        EchoBankStart(*Bank, which == 1 ? ListenSound::Voice : ListenSound::ClapTrain);
        Started[which] = true;
    }
}

/// The positions of a frame (room units) and the room's settings: 1 when taken, 0 when the settings
/// are out of range and the sound goes on as it was.
EMSCRIPTEN_KEEPALIVE int ListenAim(double sourceX, double sourceY, double listenerX, double listenerY, double width,
                                   double reflection) {
    return EchoBankAim(*Bank, sourceX, sourceY, listenerX, listenerY, RoomSound{width, reflection}).empty() ? 1 : 0;
}

/// The next `count` samples (at most 4096) as fractions of full scale, valid until the next call.
EMSCRIPTEN_KEEPALIVE const float* ListenRender(int count) {
    const int n = std::clamp(count, 0, MostSamples);
    EchoBankRender(*Bank, Samples, static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) Out[k] = static_cast<float>(Samples[k]);
    return Out;
}

/// Samples played since the sound began.
EMSCRIPTEN_KEEPALIVE double ListenNow() { return static_cast<double>(Bank->Now); }
/// Samples a frame of the program lasts, and the sample from which frame `frame` (from 1) is heard.
EMSCRIPTEN_KEEPALIVE double ListenFrameStartAt(double frame) {
    return static_cast<double>(ListenFrameStart(static_cast<std::int64_t>(frame)));
}
/// Samples per second the sound is made at.
EMSCRIPTEN_KEEPALIVE int ListenSampleRate() { return SoundSampleRateHz; }
}
