# Linux on ARM64 from an x86-64 Debian: Debian's cross GCC, the arm64 multiarch -dev packages, and
# qemu-user to run what is built (the tests, and the programs in the window tests).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The multiarch libraries live in /usr/lib/aarch64-linux-gnu. CMAKE_FIND_ROOT_PATH stays unset: pointing
# it at /usr/aarch64-linux-gnu would hide that folder, and PNG and ZLIB would not be found.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE /usr/bin/aarch64-linux-gnu-pkg-config)
# binfmt_misc may not be mounted, so ctest names the emulator. No -L: with libc6:arm64 installed,
# qemu finds the multiarch loader itself, and mixing in the cross package's loader hangs the first
# pthread_create.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static)
