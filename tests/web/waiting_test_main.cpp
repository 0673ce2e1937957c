// Entry of a test program whose tests wait for the page's events (ASYNCIFY): at the first wait main
// hands the thread back to node and has, for node, returned, so the value it returns later is lost and
// node would end with 0 whatever failed. The result is handed to exit() instead.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::exit(RUN_ALL_TESTS());
}
