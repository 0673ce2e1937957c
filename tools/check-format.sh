#!/bin/sh
# Fails, naming each one, when a C++ file (.cpp, .h) under the folders given is not as the
# repository's .clang-format writes it; `clang-format -i FILE` puts it right.
# usage: check-format.sh CLANG_FORMAT FOLDER...
set -u
clang_format="$1"
shift
files="$(find "$@" -name node_modules -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)"
count="$(echo "$files" | wc -w)"
# One run over all of them: it warns at every place it would change, each line led by the file's name.
# shellcheck disable=SC2086
changed="$("$clang_format" --dry-run $files 2>&1 | sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: .*/\1/p' | sort -u)"
if [ -n "$changed" ]; then
    for file in $changed; do echo "$file: clang-format would change it (clang-format -i $file)"; done
    echo "check-format.sh: $(echo "$changed" | wc -l) of $count C++ files are not formatted"
    exit 1
fi
echo "check-format.sh: all $count C++ files formatted"
