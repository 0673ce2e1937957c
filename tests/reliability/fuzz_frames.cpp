// libFuzzer entry: every input is a script of frames run through the whole frame loop.
#include "frame_bytes.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = RunFrameBytes(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "varnotel fuzz: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
