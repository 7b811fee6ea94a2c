#!/bin/sh
# The file types: update-mime-database takes the XML without a complaint, the desktop entry's
# MimeType list names exactly the types it defines, and a database made from it alone tells
# the types by extension and, where the format has them, by magic bytes.
# Exit 77 (skipped) when update-mime-database is missing.
#   mime_test.sh MIME_XML DESKTOP_FILE MIME_DETECT
set -eu
xml=$1
desktop=$2
detect=$3
command -v update-mime-database >/dev/null 2>&1 || { echo "skipped: update-mime-database is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/share/mime/packages" "$work/files"
cp "$xml" "$work/share/mime/packages/quillwork.xml"
XDG_DATA_HOME="$work/share" XDG_DATA_DIRS="$work/share" update-mime-database "$work/share/mime" >"$work/log" 2>&1
if [ -s "$work/log" ]; then cat "$work/log"; exit 1; fi

defined=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$xml" | sort)
listed=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d' | sort)
[ "$defined" = "$listed" ] || { echo "defined: $defined"; echo "listed: $listed"; exit 1; }

# Files named as the formats name them, and their first bytes under a name that says nothing.
cd "$work/files"
printf 'ZXTape!\032\001\024' >tzx
printf 'PZXT\002\000\000\000\001\000' >pzx
printf 'Compressed Square Wave\032\002\001' >csw
printf 'ZXST\001\004\000\000' >szx
printf 'MV - CPCEMU Disk-File\r\nDisk-Info\r\n' >dsk
printf 'EXTENDED CPC DSK File\r\nDisk-Info\r\n' >edsk
printf 'SINCLAIR\001' >scl
printf 'Quillwork document file, format version 1.00, 2005\032' >qwe
printf 'Old document file of the Quillwork text editor --- V.1.00\032' >qwd
for ext in tap tzx pzx csw z80 sna szx sp slt snp dsk trd scl mgt mdr bas qwe qwd qwl; do : >"game.$ext"; done
XDG_DATA_HOME="$work/share" XDG_DATA_DIRS="$work/share" "$detect" game.* tzx pzx csw szx dsk edsk scl qwe qwd \
  >"$work/found"
expected='game.bas	text/x-zx-basic
game.csw	audio/x-spectrum-csw
game.dsk	application/x-spectrum-dsk
game.mdr	application/x-spectrum-mdr
game.mgt	application/x-spectrum-mgt
game.pzx	application/x-spectrum-pzx
game.qwd	application/x-quillwork-dos-document
game.qwe	application/x-quillwork-document
game.qwl	application/x-quillwork-dos-library
game.scl	application/x-spectrum-scl
game.slt	application/x-spectrum-slt
game.sna	application/x-spectrum-sna
game.snp	application/x-spectrum-snp
game.sp	application/x-spectrum-sp
game.szx	application/x-spectrum-szx
game.tap	application/x-spectrum-tap
game.trd	application/x-spectrum-trd
game.tzx	application/x-spectrum-tzx
game.z80	application/x-spectrum-z80
tzx	application/x-spectrum-tzx
pzx	application/x-spectrum-pzx
csw	audio/x-spectrum-csw
szx	application/x-spectrum-szx
dsk	application/x-spectrum-dsk
edsk	application/x-spectrum-dsk
scl	application/x-spectrum-scl
qwe	application/x-quillwork-document
qwd	application/x-quillwork-dos-document'
# By name for the named files, by content for the others.
found=$(awk -F'\t' '{ print $1 "\t" ($1 ~ /^game\./ ? $2 : $3) }' "$work/found")
[ "$found" = "$expected" ] || { echo "found:"; echo "$found"; echo "expected:"; echo "$expected"; exit 1; }
