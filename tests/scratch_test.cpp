/*
 * Prints, without checking anything, the 25 image table entries of a fresh scene at the default
 * positions, then how many plots one DrawReflectedPaths call makes, the phase after it and five of
 * the plotted points.
 */
#include "geometry/mirror_images.h"
#include "geometry/path_drawing.h"
#include "platform/platform.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <cstdio>
TEST(Scratch, Print) {
    FreshScene(); int16_t a=3,b=6; OpenGraphicsWindow(a,b,"x");
    DefaultPositions();
    RebuildImageTable();
    for (int k=0;k<25;k++) printf("(%d, %d, %d) ", Scene.ImageI[k], Scene.ImageJ[k], Scene.Weight[k]);
    printf("\n");
    PlotRecorder r;
    DrawReflectedPaths();
    printf("plots %zu phase %.17g\n", r.Plots.size(), Scene.Phase);
    for (int k=0;k<3;k++) printf("%d %d\n", r.Plots[k].X, r.Plots[k].Y);
    printf("%d %d\n", r.Plots[41].X, r.Plots[41].Y);
    printf("%d %d\n", r.Plots[42].X, r.Plots[42].Y);
}
