#!/bin/sh
# Side-by-side figures of qw and the tools of fuse-emulator-utils (tapeconv, tzxlist) on the
# large tapes of bench/make_tapes.py: time (hyperfine, median of the runs) and peak memory
# (/usr/bin/time -v, the largest resident set). Needs hyperfine and fuse-emulator-utils.
#
#   bench/compare.sh [QW] [DIR]     # QW: build/cli/qw, DIR: a folder for the tapes (made when missing)
set -eu

QW=${1:-build/cli/qw}
DIR=${2:-/tmp/qw-compare}
RUNS=${RUNS:-7}
HERE=$(dirname "$0")

[ -f "$DIR/many.tzx" ] || python3 "$HERE/make_tapes.py" "$DIR"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# peak KB of one run of a command
peak() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}

# median seconds of a command
median() {
    hyperfine -N -w 1 -r "$RUNS" --export-json "$OUT/h.json" "$*" >/dev/null 2>&1
    python3 -c 'import json,sys; print("%.3f" % json.load(open(sys.argv[1]))["results"][0]["median"])' "$OUT/h.json"
}

row() {
    label=$1
    ours=$2
    theirs=$3
    t1=$(median $ours)
    m1=$(peak $ours)
    if [ -n "$theirs" ]; then
        t2=$(median $theirs)
        m2=$(peak $theirs)
        echo "| $label | ${t1} s, $((m1 / 1024)) MB | ${t2} s, $((m2 / 1024)) MB |"
    else
        echo "| $label | ${t1} s, $((m1 / 1024)) MB | - |"
    fi
}

echo "| Work | qw | reference |"
echo "|---|---|---|"
row "20 MB TAP -> TZX" "$QW convert $DIR/big.tap $OUT/a.tzx" "tapeconv $DIR/big.tap $OUT/b.tzx"
row "20 MB TZX -> TAP" "$QW convert $DIR/big.tzx $OUT/a.tap" "tapeconv $DIR/big.tzx $OUT/b.tap"
row "300k-block TZX (2.4 MB) -> TAP" "$QW convert $DIR/many.tzx $OUT/c.tap" "tapeconv $DIR/many.tzx $OUT/d.tap"
row "300k-block TZX, list blocks" "$QW blocks $DIR/many.tzx" "tzxlist $DIR/many.tzx"
row "1.5 MB TZX -> TAP" "$QW convert $DIR/medium.tzx $OUT/e.tap" "tapeconv $DIR/medium.tzx $OUT/f.tap"
row "5 MB 1,700-block TAP, list blocks" "$QW blocks $DIR/window.tap" "tzxlist $DIR/window.tap"
row "qw verify 10 MB TAP" "$QW verify $DIR/programs10.tap" ""
row "qw verify 20 MB TAP" "$QW verify $DIR/programs20.tap" ""
