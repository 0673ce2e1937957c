// Reading whole numbers from text that nobody vouches for, and quoting such text in an error line.
#include "render/numbers_and_quotes.h"

#include <charconv>
#include <cstdio>

// Reads numbers from text and quotes text for messages. Both parsers accept a token only when
// from_chars has used all of it, and they set value only on Ok, so a caller's earlier value
// survives a failure.
NumberParse ParseWholeNumber(std::string_view text, std::uint64_t low, std::uint64_t high, std::uint64_t& value) {
    if (text.empty()) return NumberParse::NotANumber;
    for (char c : text)
        if (c < '0' || c > '9') return NumberParse::NotANumber;
    std::uint64_t parsed = 0;
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // All digits were checked above, so the only failure left is a number past 2^64 - 1.
    if (problem != std::errc{} || end != text.data() + text.size()) return NumberParse::OutOfRange;
    if (parsed < low || parsed > high) return NumberParse::OutOfRange;
    value = parsed;
    return NumberParse::Ok;
}

NumberParse ParseReal(std::string_view text, double& value) {
    double parsed = 0.0;
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Tested before the check for leftovers, so "1e999x" counts as out of range rather than as no
    // number.
    if (problem == std::errc::result_out_of_range) return NumberParse::OutOfRange;
    if (text.empty() || problem != std::errc{} || end != text.data() + text.size()) return NumberParse::NotANumber;
    value = parsed;
    return NumberParse::Ok;
}

std::string Quoted(std::string_view text, std::size_t limit) {
    std::string quoted = "\"";
    for (std::size_t k = 0; k < text.size() && k < limit; ++k) {
        // Through a signed char the byte 0xE9 would turn negative and print as \xFFFFFFE9 instead
        // of \xE9.
        auto byte = static_cast<unsigned char>(text[k]);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            quoted += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            quoted += escaped;
        }
    }
    // The limit counts bytes of the input: 40 unprintable ones take 160 characters.
    if (text.size() > limit) quoted += "...";
    quoted += '"';
    return quoted;
}
