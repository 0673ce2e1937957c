// The check that no two outputs of a run, nor an output and the file the run reads, are one file.
#pragma once

#include <span>
#include <string>
#include <string_view>

/// One output of a run: the option that names it and its file ("-" for standard output).
struct NamedOutput {
    std::string_view Option;
    std::string Path;
};

/// "" when no two outputs land in the same file (links followed, standard output included), else one
/// line naming the two options: the second would silently replace the first.
std::string DistinctOutputs(std::span<const NamedOutput> outputs);
/// "" when no output lands in the file that `input` reads (links followed, standard output included;
/// "-" is a file of that name here), else one line naming both options: the run would replace the
/// file it reads. An input that does not exist clashes with nothing: reading it fails first.
std::string OutputsSpareInput(const NamedOutput& input, std::span<const NamedOutput> outputs);
