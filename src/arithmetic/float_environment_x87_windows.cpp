// The floating-point environment of a thread on Windows with the x87 unit: its control word and the SSE unit's.
#include "arithmetic/float_environment.h"

#include <cfenv>

#include <float.h>

namespace {

// x87 control word: exceptions invalid (bit 0), zero divide (2) and overflow (3) unmasked, denormal,
// underflow and inexact masked, the 64-bit significand (precision control 11), round to nearest (00).
constexpr unsigned short ComputingControlWord = 0x0372;
// Every x87 exception masked, the same precision and rounding.
constexpr unsigned short QuietControlWord = 0x037F;

// The x87 unit is set directly: on x64 the C runtime's _controlfp leaves its precision alone, and a
// thread that Windows creates starts at 53 bits.
void LoadX87ControlWord(unsigned short word) { __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(word)); }

}  // namespace

void EstablishFloatingPointEnvironment() {
    std::feclearexcept(FE_ALL_EXCEPT);
    LoadX87ControlWord(ComputingControlWord);
    // The SSE unit, where doubles are added and stored: the same rounding and the same three traps.
    unsigned int previous;
    _controlfp_s(&previous, _RC_NEAR, _MCW_RC);
    _controlfp_s(&previous, _EM_DENORMAL | _EM_UNDERFLOW | _EM_INEXACT, _MCW_EM);
}

void MaskFloatingPointTraps() {
    unsigned int previous;
    _controlfp_s(&previous, _MCW_EM, _MCW_EM);
    LoadX87ControlWord(QuietControlWord);
    std::feclearexcept(FE_ALL_EXCEPT);
}
