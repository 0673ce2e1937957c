// The ranked image table at the default positions, worked out once for every test that checks it.
#pragma once

#include "scene/scene_state.h"

/// One entry of the table: lattice cell and weight.
struct RankedImage {
    int I, J, Weight;
};

/// Source at (1/3, 1/3), listener at (2/3, 2/3). The equal-weight runs are in the exchange sort's own
/// order, which a stable sort would not give: 243 leaves as (-1,0), (0,-1), (1,0), (0,1) and 85 as
/// (3,0), (-3,0), (0,-3), (0,3).
inline constexpr RankedImage DefaultRanking[ImageTableSize] = {
    {0, 0, 543},  {-1, 0, 243}, {0, -1, 243}, {1, 0, 243},  {0, 1, 243},   {-1, -1, 181}, {-1, 1, 181},
    {1, -1, 181}, {1, 1, 181},  {2, 0, 151},  {0, 2, 151},  {2, 1, 132},   {-1, 2, 132},  {2, -1, 132},
    {1, 2, 132},  {-2, 0, 109}, {0, -2, 109}, {-2, 1, 101}, {-1, -2, 101}, {1, -2, 101},  {-2, -1, 101},
    {3, 0, 85},   {-3, 0, 85},  {0, -3, 85},  {0, 3, 85}};
