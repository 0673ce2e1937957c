// The floating-point environment of a thread on x86 Linux with the x87 unit: precision control and traps through glibc.
#include "arithmetic/float_environment.h"

#include <cfenv>

#include <fpu_control.h>

void EstablishFloatingPointEnvironment() {
    std::fesetround(FE_TONEAREST);
    // The x87 precision control: a 64-bit significand, whatever the thread started with.
    fpu_control_t word;
    _FPU_GETCW(word);
    word = (word & ~static_cast<fpu_control_t>(_FPU_EXTENDED)) | _FPU_EXTENDED;
    _FPU_SETCW(word);
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

void MaskFloatingPointTraps() {
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
}
