#!/bin/sh
# Builds the Debian package of the release preset with CPack and has Debian's own tools judge it:
# any error or warning of lintian, or any remark of desktop-file-validate on the installed desktop
# entry, fails. Run after the release build (tools/test.sh does); builds what is missing first.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"

[ -f "$build/CMakeCache.txt" ] || cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target varnotel varnotel-render varnotel_package_files >/dev/null
cd "$build"
rm -f varnotel_*.deb
made="$(cpack -G DEB 2>&1)" || { echo "$made" >&2; exit 1; }
deb="$(ls varnotel_*.deb)"

if ! report="$(lintian --fail-on error,warning "$deb" 2>&1)"; then
    # lintian reminds root that it need not be root; that reminder is not a finding.
    echo "$report" | grep -v '^running with root privileges' >&2
    echo "check-package: lintian rejects $deb" >&2
    exit 1
fi

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
found=0
for entry in "$unpacked"/usr/share/applications/*.desktop; do
    [ -f "$entry" ] || continue
    found=1
    # A hint such as two main categories exits 0 but is still a fault: any remark fails.
    remarks="$(desktop-file-validate "$entry" 2>&1)" || true
    if [ -n "$remarks" ]; then
        echo "$remarks" >&2
        echo "check-package: desktop-file-validate has remarks on $(basename "$entry")" >&2
        exit 1
    fi
done
[ "$found" = 1 ] || { echo "check-package: $deb holds no desktop entry" >&2; exit 1; }
echo "check-package: $deb passes lintian and desktop-file-validate"
