// A Windows program that only waits, so that Wine's helper processes stay up between test programs.
#include <windows.h>

/// Long enough for any test run, short enough that a forgotten keeper goes away by itself, ms.
constexpr DWORD KeepAliveMs = 30 * 60 * 1000;

int main() {
    Sleep(KeepAliveMs);
    return 0;
}
