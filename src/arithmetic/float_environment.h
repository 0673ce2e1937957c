// The floating-point environment of a thread: the one the picture is computed in, and a quiet one.
#pragma once

/// Sets the environment every computation relies on: round to nearest, 64-bit significand,
/// invalid operation, division by zero and overflow trapping (SIGFPE on Linux, a structured exception
/// on Windows); the other exceptions masked. Every thread that computes calls it first.
void EstablishFloatingPointEnvironment();
/// Masks every floating-point exception of the calling thread (for threads that run library code).
void MaskFloatingPointTraps();
