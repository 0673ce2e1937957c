// Where the program's few lines of text go when it was started from a console.
#pragma once

#ifdef _WIN32
/// Sends standard output and standard error to the console the program was started from, where they
/// do not already go somewhere: a windowed program on Windows gets no console of its own. Nothing
/// happens when there is no such console.
void ReachStartingConsole();
#else
/// Elsewhere a program started from a terminal writes to it, windowed or not.
inline void ReachStartingConsole() {}
#endif
