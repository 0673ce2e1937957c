// Reading whole numbers from text that nobody vouches for, and quoting such text in an error line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class NumberParse { Ok, NotANumber, OutOfRange };

/// Decimal digits only, no sign, no spaces, any length, within [low, high].
NumberParse ParseWholeNumber(std::string_view text, std::uint64_t low, std::uint64_t high, std::uint64_t& value);

/// A real in decimal or exponent notation, as C++'s from_chars reads it, the whole text taken; "nan"
/// and "inf" are numbers here, for the caller's range check to refuse.
NumberParse ParseReal(std::string_view text, double& value);

/// Bytes of a quoted token kept: enough to recognise it; a megabyte of garbage must not become a
/// megabyte of error.
inline constexpr std::size_t QuotedTokenLimit = 40;

/// The text in double quotes, safe on one terminal line: bytes outside printable ASCII as \xNN,
/// cut after `limit` bytes with "..." after.
std::string Quoted(std::string_view text, std::size_t limit = QuotedTokenLimit);
/// A file name in double quotes, whole, safe on one terminal line.
inline std::string QuotedPath(std::string_view path) { return Quoted(path, path.size()); }
