// The 25 mirror images of the source and their ranking by weight.
#include "geometry/mirror_images.h"

#include "geometry/reflection_math.h"
#include "scene/scene_state.h"

#include <cmath>
#include <cstdlib>

double ImageCoordinate(std::int32_t index, double sourceCoordinate) {
    // The integer converts exactly and the sum is rounded once, to a double.
    if (IsEvenIndex(index)) return static_cast<double>(index) + sourceCoordinate;
    return static_cast<double>(index + 1) - sourceCoordinate;
}

static void EnumerateImages() {
    SceneState& s = Scene;
    s.ImageCount = 0;
    s.WeightTemp = 0;
    for (s.LoopJ = -ImageRange; s.LoopJ <= ImageRange; ++s.LoopJ) {
        for (s.LoopI = -ImageRange; s.LoopI <= ImageRange; ++s.LoopI) {
            if (std::abs(s.LoopI) + std::abs(s.LoopJ) > ImageRange) continue;
            s.ImagePointX = ImageCoordinate(s.LoopI, s.SourceX);
            s.ImagePointY = ImageCoordinate(s.LoopJ, s.SourceY);
            Extended dx = static_cast<Extended>(s.ImagePointX) - s.ListenerX;
            Extended dy = static_cast<Extended>(s.ImagePointY) - s.ListenerY;
            s.Distance = static_cast<double>(Sqrt(dx * dx + dy * dy));
            // An image on the listener keeps the weight computed last: no division by zero.
            if (s.Distance != 0.0)
                s.WeightTemp = Low32(RoundToInteger(WeightScale / static_cast<Extended>(s.Distance)));
            s.ImageI[s.ImageCount] = s.LoopI;
            s.ImageJ[s.ImageCount] = s.LoopJ;
            s.Weight[s.ImageCount] = s.WeightTemp;
            ++s.ImageCount;
        }
    }
}

// Exchange sort, strict comparison: equal weights are never swapped with each other, but an entry
// displaced from p jumps past its equals, so the order among equal weights is this procedure's own.
static void RankImages() {
    SceneState& s = Scene;
    const std::int32_t last = s.ImageCount - 1;
    for (s.LoopI = 0; s.LoopI <= last - 1; ++s.LoopI) {
        for (s.LoopJ = s.LoopI + 1; s.LoopJ <= last; ++s.LoopJ) {
            if (s.Weight[s.LoopI] < s.Weight[s.LoopJ]) {
                s.WeightTemp = s.ImageI[s.LoopI];
                s.ImageI[s.LoopI] = s.ImageI[s.LoopJ];
                s.ImageI[s.LoopJ] = s.WeightTemp;
                s.WeightTemp = s.ImageJ[s.LoopI];
                s.ImageJ[s.LoopI] = s.ImageJ[s.LoopJ];
                s.ImageJ[s.LoopJ] = s.WeightTemp;
                s.WeightTemp = s.Weight[s.LoopI];
                s.Weight[s.LoopI] = s.Weight[s.LoopJ];
                s.Weight[s.LoopJ] = s.WeightTemp;
            }
        }
    }
}

void RebuildImageTable() {
    EnumerateImages();
    RankImages();
}
