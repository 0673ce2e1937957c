# Cross-compiling to WebAssembly with Debian's emscripten; programs and tests run under node.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
# emcmake's own emulator passes node a flag node 20 refuses.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/node CACHE FILEPATH "Runs the WebAssembly programs" FORCE)
# em++ runs JavaScript tools of its own that find their modules (acorn among them) only through
# NODE_PATH; set here, so that a build started without the preset links as well.
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
