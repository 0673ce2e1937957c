// Test entry: the floating-point traps the program runs with are on for every test, so that an
// invalid operation, a division by zero or an overflow anywhere in the geometry fails loudly.
#include "arithmetic/float_environment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    EstablishFloatingPointEnvironment();
    return RUN_ALL_TESTS();
}
