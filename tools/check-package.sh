#!/bin/sh
# Has Debian's own tools judge the Debian package: any error or warning of lintian, or any remark of
# desktop-file-validate on the installed desktop entry, fails. Given a build folder that holds its
# package already (tools/test.sh gives build/ci-release), judges that one; otherwise builds the release
# preset's package with CPack first.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ -n "${1:-}" ]; then
    cd "$1"
else
    [ -f "$root/build/release/CMakeCache.txt" ] || cmake --preset release >/dev/null
    cmake --build --preset release -j "$(nproc)" --target varnotel varnotel-render varnotel_package_files >/dev/null
    cd "$root/build/release"
    rm -f varnotel_*.deb
    made="$(cpack -G DEB 2>&1)" || { echo "$made" >&2; exit 1; }
fi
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
