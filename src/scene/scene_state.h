// The one state record of the program and the fixed parameters of the scene.
#pragma once

#include "arithmetic/extended_arithmetic.h"
#include "platform/platform.h"

#include <cstdint>

/// Number of mirror images enumerated each frame: |i| + |j| <= 3 gives 1 + 4 + 8 + 12.
inline constexpr int ImageTableSize = 25;
/// Largest |i| and |j| of the image lattice, and the largest reflection order.
inline constexpr int ImageRange = 3;

/// Default positions, room units: the doubles nearest to one third and two thirds.
inline constexpr double SourceDefaultX = 1.0 / 3.0;
inline constexpr double SourceDefaultY = 1.0 / 3.0;
inline constexpr double ListenerDefaultX = 2.0 / 3.0;
inline constexpr double ListenerDefaultY = 2.0 / 3.0;

/// Period of the mirrored lattice along each axis, room units: a translated and a mirrored cell.
inline constexpr double FoldPeriod = 2.0;
/// Numerator of an image's weight, room units: weight = 256 / distance to the listener.
inline constexpr double WeightScale = 256.0;
/// Distance advanced by every dot per frame, pixels. Held in the extended format on purpose:
/// the extended real nearest to 0.8 (about 1.1e-20 above it), not the double nearest to 0.8,
/// which is what makes the tenth sum land just below 8 and the cycle last 11 frames.
inline constexpr Extended PhaseStep = ExtendedEightTenths;
/// Distance between neighbouring dots along a path, pixels; also the limit above which the phase wraps.
inline constexpr std::int32_t DotSpacingValue = 8;
/// Stand-in slope of a path parallel to an axis, where the true slope would divide by zero.
inline constexpr double SteepSlope = 1.0e10;

/// Colour of every dot: light grey, 0xRRGGBB.
inline constexpr std::uint32_t DotColour = 0xA8A8A8;
/// Colour of a cleared page: black, 0xRRGGBB.
inline constexpr std::uint32_t BackgroundColour = 0x000000;

/// Window request codes handed to the platform and never looked at again.
inline constexpr std::int16_t DriverCodeValue = 3;
inline constexpr std::int16_t ModeCodeValue = 6;
/// Title of the graphics window.
inline constexpr const char* WindowCaption = "VARNOTEL";
/// Pause at the end of every frame, milliseconds.
inline constexpr std::uint16_t FrameDelay = 4;
/// The key that ends the program: Esc.
inline constexpr std::uint8_t ExitKey = EscKeyCode;
/// Button code that moves the source (left button alone); any code from ListenerButtons up moves the listener.
inline constexpr std::int32_t SourceButton = 1;
inline constexpr std::int32_t ListenerButtons = 2;

/// Everything the program knows, in one record that lives for the whole run.
/// Positions are room units: the room is the unit square, x to the right, y downward.
struct SceneState {
    std::int32_t ShownPage;      ///< page the loop last showed, 0 or 1
    std::int32_t MouseX;         ///< pointer column sampled this frame, 0..65535
    std::int32_t MouseY;         ///< pointer row sampled this frame, 0..65535
    std::int32_t MouseButtons;   ///< button code sampled this frame, 0..65535
    std::int32_t ImageCount;     ///< filled entries of the image table
    std::int32_t DotSpacing;     ///< DotSpacingValue, assigned every frame before use
    std::int32_t LoopI;          ///< lattice column in the enumeration; first index of the sort
    std::int32_t LoopJ;          ///< lattice row in the enumeration; second index of the sort
    std::int32_t WeightTemp;     ///< weight computed last; the value being exchanged in the sort
    std::int32_t ImageIndex;     ///< table entry whose path is being drawn
    std::int32_t CrossingsLeft;  ///< wall crossings still to walk on the current path
    std::int16_t DriverCode;
    std::int16_t ModeCode;
    std::int32_t ImageI[ImageTableSize];  ///< lattice column of each image
    std::int32_t ImageJ[ImageTableSize];  ///< lattice row of each image
    std::int32_t Weight[ImageTableSize];  ///< 256 / distance to the listener, rounded; the sort key
    double SourceX, SourceY;
    double ListenerX, ListenerY;
    double DotOffset;                   ///< pixels from the start of the current segment to the next dot
    double Phase;                       ///< pixels from the source to the first dot of every path, 0 to 8
    double ImagePointX, ImagePointY;    ///< the image computed last, unfolded plane
    double FoldedStartX, FoldedStartY;  ///< that image folded back into the room
    double PrevX, PrevY;                ///< pixel point where the current segment starts
    double GridX, GridY;                ///< next vertical and horizontal lattice lines to cross
    double StepX, StepY;                ///< -1, 0 or +1: how the grid lines advance
    double SlopeDyDx, SlopeDxDy;        ///< slopes of the unfolded path, SteepSlope when parallel to an axis
    double VertX, VertY;                ///< where the path meets the vertical line GridX
    double HorzX, HorzY;                ///< where the path meets the horizontal line GridY
    double CrossX, CrossY;              ///< the nearer of the two, then folded and scaled to pixels
    double Distance;                    ///< image to listener (room units), or segment length (pixels)
    double ReciprocalLength;            ///< 1 / segment length, only when the length is not 0
    double UnitX, UnitY;                ///< direction of the current segment
    std::uint8_t LastKey;               ///< key read this frame, 0 if none
};

/// The scene: zero at program start, never allocated, copied or freed.
extern SceneState Scene;
