// Writes program_constants.js, the page's module of the numbers and names the program owns: the
// surface's size, how long a frame lasts on the page's clock, the room's default and largest width and reflection, and the names of the shapes
// and alignments of the mirrored rooms' drawing. Built for node and run when the site is built, so
// every value is the compiler's own reading of the headers, never a copy.
// varnotel-page-constants OUTPUT
#include "explain/echo_sound.h"
#include "explain/lattice_shapes.h"
#include "platform/platform.h"
#include "platform/web/frame_clock.h"
#include "scene/scene_state.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

/// A name of an enumeration and its value.
struct Named {
    const char* Name;
    int Value;
};

// The names as the page writes them; the values are the enumerations' own, and the counts below
// fail the build when a member is added without its name here.
constexpr Named ShapeNames[] = {
    {"Paint", static_cast<int>(LatticeShape::Paint)},   {"Fill", static_cast<int>(LatticeShape::Fill)},
    {"Frame", static_cast<int>(LatticeShape::Frame)},   {"Path", static_cast<int>(LatticeShape::Path)},
    {"Disc", static_cast<int>(LatticeShape::Disc)},     {"Ring", static_cast<int>(LatticeShape::Ring)},
    {"Text", static_cast<int>(LatticeShape::Text)},     {"Clip", static_cast<int>(LatticeShape::Clip)},
    {"Unclip", static_cast<int>(LatticeShape::Unclip)},
};
static_assert(std::size(ShapeNames) == static_cast<int>(LatticeShape::Unclip) + 1, "a shape without its name");
constexpr Named AlignNames[] = {
    {"Left", static_cast<int>(LatticeAlign::Left)},
    {"Centre", static_cast<int>(LatticeAlign::Centre)},
    {"Right", static_cast<int>(LatticeAlign::Right)},
};
static_assert(std::size(AlignNames) == static_cast<int>(LatticeAlign::Right) + 1, "an alignment without its name");

/// A double as the shortest text without an exponent that reads back to it (the values here are
/// plain decimals), or all 17 digits.
std::string Number(double value) {
    char text[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        double back = 0.0;
        if (std::strchr(text, 'e') == nullptr && std::sscanf(text, "%lf", &back) == 1 && back == value) break;
    }
    return text;
}

std::string Enumeration(const char* name, const Named* names, std::size_t count) {
    std::string out = std::string("export const ") + name + " = Object.freeze({";
    for (std::size_t k = 0; k < count; ++k)
        out += std::string(k == 0 ? " " : ", ") + names[k].Name + ": " + std::to_string(names[k].Value);
    return out + " });\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: varnotel-page-constants OUTPUT\n");
        return 2;
    }
    std::string js =
        "// The numbers and names the program owns, written from its headers when the site is built: edit those.\n";
    js += "/// The program's picture, pixels.\n";
    js += "export const SurfaceWidth = " + std::to_string(SurfaceWidth) + ";\n";
    js += "export const SurfaceHeight = " + std::to_string(SurfaceHeight) + ";\n";
    js += "/// A frame of the program on the page's clock, ms: its pause and the rest of a desktop frame.\n";
    js += "export const FramePeriodMs = " + Number(FrameDelay + DesktopFrameRestMs) + ";\n";
    js += "/// The room's width in metres and its walls' reflection factor: the defaults and the largest allowed.\n";
    js += "export const DefaultRoomWidthMetres = " + Number(DefaultRoomWidthMetres) + ";\n";
    js += "export const MaxRoomWidthMetres = " + Number(MaxRoomWidthMetres) + ";\n";
    js += "export const DefaultReflection = " + Number(DefaultReflection) + ";\n";
    js += "export const MaxReflection = " + Number(MaxReflection) + ";\n";
    js +=
        "/// The mirrored rooms' drawing: its size in pixels, its shapes and its text alignments, numbered as the program numbers them.\n";
    js += "export const LatticePictureWidth = " + std::to_string(LatticePictureWidth) + ";\n";
    js += "export const LatticePictureHeight = " + std::to_string(LatticePictureHeight) + ";\n";
    js += Enumeration("LatticeShape", ShapeNames, std::size(ShapeNames));
    js += Enumeration("LatticeAlign", AlignNames, std::size(AlignNames));
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fputs(js.c_str(), file) < 0 || std::fclose(file) != 0) {
        std::fprintf(stderr, "varnotel-page-constants: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
