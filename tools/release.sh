#!/bin/sh
# Gathers every download a teacher needs into dist/: the Debian packages for amd64 and arm64, the
# Windows zip, the web site as a zip to unpack onto any web space, and the one-file page for a disk or
# an e-mail; beside them SHA256SUMS and FILES (each file's size in bytes). Takes what the CI
# workflows built (tools/test.sh runs them first); a download not built yet is built by its workflow.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
version="$(sed -n 's/^project(varnotel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"

# The one file matching pattern $2 in build folder $1, after running workflow $1 if there is none.
built() {
    found="$(ls build/$1/$2 2>/dev/null | head -n 1)"
    if [ -z "$found" ]; then
        echo "release: nothing matches build/$1/$2: running workflow $1" >&2
        cmake --workflow --preset "$1" >/dev/null
        found="$(ls build/$1/$2 | head -n 1)"
    fi
    echo "$found"
}

amd64="$(built ci-release "varnotel_${version}_amd64.deb")"
arm64="$(built ci-arm64 "varnotel_${version}_arm64.deb")"
windows="$(built ci-windows "varnotel-${version}-win64.zip")"
site="$(dirname "$(built ci-web site/index.html)")"
page="$(built ci-web varnotel.html)"

rm -rf dist
mkdir -p dist
cp "$amd64" "$arm64" "$windows" dist/
# The site in a folder of its own inside the zip, so that unpacking it makes one folder.
staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
cp -r "$site" "$staging/varnotel-$version-site"
(cd "$staging" && cmake -E tar cf "$root/dist/varnotel-$version-site.zip" --format=zip --mtime=2026-01-01 \
    "varnotel-$version-site")
cp "$page" "dist/varnotel-$version.html"

cd dist
files="$(ls)"
# shellcheck disable=SC2086
sha256sum $files >SHA256SUMS
# shellcheck disable=SC2086
for f in $files; do echo "$(wc -c <"$f") $f"; done >FILES
echo "release: in dist/:"
cat FILES
