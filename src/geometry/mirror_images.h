// The 25 mirror images of the source and their ranking by weight.
#pragma once

#include <cstdint>

/// One coordinate of the image in lattice cell `index`: index + s when the index is even
/// (a translated room), (index + 1) - s when it is odd (a mirrored room).
double ImageCoordinate(std::int32_t index, double sourceCoordinate);

/// Fills the image table with the images |i| + |j| <= 3, j outer and i inner, each weighted
/// 256 / distance to the listener, then ranks it by weight, largest first, with an exchange sort.
void RebuildImageTable();
