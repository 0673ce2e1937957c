// GoogleTest's header, compiled once for every test program of the build (tests/CMakeLists.txt): this
// file gives that compile a target of its own, with no definition but those all the programs share.
#include <gtest/gtest.h>
