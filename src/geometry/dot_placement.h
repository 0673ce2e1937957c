// Placing and plotting the dots of one straight segment: where each dot's pixel is, exactly.
#pragma once

/// Plots a dot at every offset `offset`, `offset` + `spacing`, ... below `length` pixels along the
/// segment from (x0, y0) with unit direction (unitX, unitY), in order. Each dot is the pixel that
/// offset * unit + start, formed at the 64-bit significand, rounds to (nearest, ties to even), each
/// coordinate narrowed to its low 16 bits; each offset is the extended sum of the one before and the
/// spacing, stored as a double. Returns the first offset not below `length`: the segment's dots end
/// there, and the next segment's dots continue from it.
double PlotSegmentDots(double x0, double y0, double unitX, double unitY, double length, double offset, double spacing);
