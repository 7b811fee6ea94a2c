#!/bin/sh
# Builds the Debian package, unpacks it into a throw-away root (dpkg -x) and runs both programs
# from there on the package's own sample; then lintian, when installed, must find no error.
# Exit 77 (skipped) when cpack, dpkg-deb or dpkg-shlibdeps is missing.
#   package_test.sh BUILD_DIR
set -eu
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/package/*.deb)
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || { echo "no Qt in Depends"; exit 1; }
dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
sample=$usr/share/quillwork/sample.tap

"$usr/bin/qw" --version | grep -q '^qw (Quillwork) ' || { echo "qw --version failed"; exit 1; }
QT_QPA_PLATFORM=offscreen "$usr/bin/quillwork" --render-to "$work/listing.png" "$sample"
[ "$(head -c 8 "$work/listing.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  { echo "quillwork --render-to wrote no PNG"; exit 1; }

# The grammars are found in the unpacked tree, and only there: once one is removed, the check
# says so instead of reading the one in the source tree.
"$usr/bin/qw" check "$sample" 2>&1 | grep -q 'Basic program okay!' || { echo "qw check found no grammar"; exit 1; }
rm "$usr/share/quillwork/Spectrum 48k+128k.y"
"$usr/bin/qw" check "$sample" 2>&1 | grep -q 'Spectrum 48k+128k.y could not be opened' ||
  { echo "qw check used a grammar from outside the package"; exit 1; }

if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error "$deb"
fi
echo "package ok: $(basename "$deb")"
