// Reading whole numbers from text that nobody vouches for, and quoting such text in an error line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class NumberParse { Ok, NotANumber, OutOfRange };

/// Decimal digits only, no sign, no spaces, any length, within [low, high].
NumberParse ParseWholeNumber(std::string_view text, std::uint64_t low, std::uint64_t high, std::uint64_t& value);

/// The text in double quotes, safe on one terminal line: bytes outside printable ASCII as \xNN,
/// cut to its first 40 bytes with "..." after.
std::string Quoted(std::string_view text);
