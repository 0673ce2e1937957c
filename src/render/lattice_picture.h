// The picture of the mirrored rooms painted with Cairo, for --lattice.
#pragma once

#include "explain/lattice_shapes.h"

#include <cstdint>
#include <string>
#include <vector>

/// Paints the picture of `echoes` into `pixels` (0xRRGGBB, row by row, LatticePictureWidth wide).
/// Returns "" or what went wrong.
std::string DrawLatticePicture(const EchoScene& echoes, std::vector<std::uint32_t>& pixels);
