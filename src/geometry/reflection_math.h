// The small real-valued operations of the mirror lattice and the numeric rules they follow.
#pragma once

#include "arithmetic/extended_arithmetic.h"

#include <cstdint>

/// 1.0 for x > 0, -1.0 for x < 0, +0.0 for either zero.
double SignOf(double x);
/// The cell index of x: nearest integer to x - 0.5, ties to even, so a whole number n gives n when
/// n is even and n - 1 when n is odd (both room walls 0 and 1 fall in cell 0).
double FloorOf(double x);
/// |b| reduced by whole periods a, by repeated exact subtraction; in [0, a). Needs a > 0 and finite b.
double AbsModulo(double b, double a);
/// An unfolded coordinate reflected back into [0, 1] at every whole number.
double FoldToRoom(double x);
/// Parity of a lattice index, negative ones included: even cells are translated copies of the room.
bool IsEvenIndex(std::int32_t n);
