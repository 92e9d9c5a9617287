#!/usr/bin/env bash
# Builds the libraries the bzip2, LZMA, xz and Zstandard decoders run on
# (libbz2, liblzma, libzstd) as static libraries for one MinGW-w64 tool
# chain, from the Debian source packages of the versions this machine has, so
# the Windows programs carry them and need no DLL of theirs. Only what decoding
# needs is built. Configuring a Windows build runs this
# (cmake/CompressionLibraries.cmake), and it returns at once when its folder is
# complete for this script and this compiler.
#
#   tools/windows-deps.sh TOOLCHAIN_PREFIX [DEST]
#
# Prints the folder that holds include/ and lib/: DEST, or by default one per
# tool chain in the machine's cache ($MX_DEPS_CACHE, else
# /var/cache/merovex-windows-deps where it can be written, else build/deps),
# so that, like the packages the machine installs, they are built once for
# every clone rather than in each. The sources are fetched once beside them.
# Without a deb-src entry they come from the pool of the Debian archive apt
# uses, checked link by link from what apt has already verified: the suite's
# InRelease (signed) gives the checksum of its Sources index, the index that
# of the package's .dsc, and the .dsc those of its files.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$1
cache=${MX_DEPS_CACHE:-/var/cache/merovex-windows-deps}
if ! mkdir -p "$cache" 2>/dev/null || [ ! -w "$cache" ]; then cache=build/deps; fi
cache=$(realpath -m "$cache")
# What the libraries are made of: this script and the compiler that builds them.
stamp="$(sha256sum tools/windows-deps.sh | cut -c1-16) $prefix $("$prefix-gcc-posix" -dumpfullversion 2>/dev/null)"
dest=$(realpath -m "${2:-$cache/$prefix-$(echo "$stamp" | sha256sum | cut -c1-12)}")
# The messages go to the error stream: the standard one carries the folder alone.
exec 8>&1 1>&2
finish() { echo "$dest" >&8; exit 0; }
[ "$(cat "$dest/.complete" 2>/dev/null)" = "$stamp" ] && finish
started=$SECONDS
sources=$cache/sources
mkdir -p "$sources"
exec 9>"$sources/.lock"
# The two Windows builds may configure side by side, and other clones too: one
# fetches and builds at a time, and the second finds the work done.
flock 9
[ "$(cat "$dest/.complete" 2>/dev/null)" = "$stamp" ] && finish

# The source package and version of an installed (or installable) binary package.
source_of() { # binary-package → "source version"
  apt-cache show --no-all-versions "$1" | awk -v bin="$1" '
    /^Package:/ {p=$2} /^Version:/ {v=$2}
    /^Source:/ {s=$2; if ($3 ~ /^\(/) {sv=$3; gsub(/[()]/, "", sv)}}
    END {if (s == "") s = p; if (sv == "") sv = v; sub(/^[0-9]+:/, "", sv); print s, sv}'
}

# The archives apt is configured with (either file may be missing).
archives() {
  { sed -n 's/^URIs: *//p; s/^deb \(\[[^]]*\] \)\?\(http[^ ]*\) .*/\2/p' \
    /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true; } | tr ' ' '\n' | grep . | sort -u
}

# apt's own downloader (its warning that root fetches into a folder its user
# cannot write to is beside the point: every file is checked).
download() { /usr/lib/apt/apt-helper download-file "$1" "$2" >/dev/null 2>&1 || { echo "cannot fetch $1" >&2; return 1; }; }

# The .dsc files of a source package that apt's verified indexes list, as
# "archive-address version sha256 directory", the wanted version first, then
# the others, newest first. The indexes are Sources files whose checksums
# apt's InRelease files give (apt names a list file after its archive's
# address, "/" turned into "_").
dsc_candidates() { # source version
  local src=$1 ver=$2 base release suite sum index
  for base in $(archives); do
    base=${base%/}
    for release in /var/lib/apt/lists/"$(echo "${base#*://}" | tr / _)"_dists_*_InRelease; do
      [ -f "$release" ] || continue
      suite=${release##*_dists_}
      suite=${suite%_InRelease}
      sum=$(awk '/^SHA256:/{f=1;next} /^[^ ]/{f=0} f && $3=="main/source/Sources.xz"{print $1}' "$release")
      [ -n "$sum" ] || continue
      index=$sources/Sources-$(echo "${base#*://}" | tr / _)-$suite.xz
      if ! echo "$sum  $index" | sha256sum -c --quiet - >/dev/null 2>&1; then
        download "$base/dists/$suite/main/source/Sources.xz" "$index"
        echo "$sum  $index" | sha256sum -c --quiet - || { echo "$index does not match its InRelease" >&2; return 1; }
      fi
      xz -dc "$index" | awk -v src="$src" -v base="$base" '
        /^Package:/ {p=$2} /^Version:/ {v=$2; sub(/^[0-9]+:/, "", v)} /^Directory:/ {d=$2}
        /^Checksums-Sha256:/ {c=1; next} /^[^ ]/ {c=0}
        c && $3 ~ /\.dsc$/ {h=$1}
        /^$/ {if (p == src && h != "") print base, v, h, d; p=v=d=h=""}'
    done
  done | sort -u | awk -v ver="$2" '{print ($2 == ver ? 0 : 1), $0}' | sort -k1,1n -k3,3Vr | cut -d' ' -f2-
}

# Unpacks a source package into $sources/<source>, once: the version this
# machine has where the archive still holds it, else the newest it holds.
fetch() { # binary-package
  local src ver base got sum dir f
  read -r src ver < <(source_of "$1")
  [ -n "$(ls "$sources/$src"/.unpacked-* 2>/dev/null)" ] && return 0
  rm -rf "$sources/$src" "$sources/dl-$src" && mkdir -p "$sources/dl-$src"
  (
    cd "$sources/dl-$src"
    if apt-get source --download-only -qq "$src=$ver" >/dev/null 2>&1; then
      got=$ver
    else
      got=
      while read -r base v sum dir; do
        rm -f ./*
        download "$base/$dir/${src}_$v.dsc" "${src}_$v.dsc" 2>/dev/null || continue
        echo "$sum  ${src}_$v.dsc" | sha256sum -c --quiet - || exit 1
        for f in $(awk '/^Checksums-Sha256:/{f=1;next} /^[^ ]/{f=0} f && NF==3{print $3}' "${src}_$v.dsc"); do
          download "$base/$dir/$f" "$f" || continue 2
        done
        awk '/^Checksums-Sha256:/{f=1;next} /^[^ ]/{f=0} f && NF==3{print $1"  "$3}' "${src}_$v.dsc" |
          sha256sum -c --quiet - || exit 1
        got=$v
        break
      done < <(dsc_candidates "$src" "$ver")
      [ -n "$got" ] || { echo "windows-deps: no source of $src to be had" >&2; exit 1; }
    fi
    echo "windows-deps: $src $got (this machine has $ver)"
    # With Debian's own patches. Its signature is not checked (no keyring
    # here): the checksums above are.
    dpkg-source -x "${src}_$got.dsc" "$sources/$src" >unpack.log 2>&1 || { cat unpack.log; exit 1; }
    touch "$sources/$src/.unpacked-$got"
  )
  rm -rf "$sources/dl-$src"
}

fetch bzip2
fetch liblzma5
fetch libzstd1

cc=$prefix-gcc-posix
ar=$prefix-ar
work=$dest.work
rm -rf "$work" "$dest" && mkdir -p "$work" "$dest/include" "$dest/lib"
cflags=(-O2 -DNDEBUG)

# compile OUT.a SOURCES... (with $extra as further flags), two at a time.
compile() {
  local lib=$1 objects=() src obj
  shift
  mkdir -p "$work/$lib"
  for src in "$@"; do
    obj=$work/$lib/$(basename "$src" .c).o
    objects+=("$obj")
    "$cc" "${cflags[@]}" "${extra[@]}" -c "$src" -o "$obj" &
    [ "$(jobs -rp | wc -l)" -ge 2 ] && wait -n
  done
  wait
  "$ar" rcs "$dest/lib/$lib" "${objects[@]}"
}

# bzip2: its library's C files. bzlib.h declares, for Windows, pointers into a
# DLL: it is read without _WIN32 (once the C headers it needs are in), so the
# library is the plain static one our decoder declares (archive/decoders/Bzip2.cpp).
b=$sources/bzip2
printf '#include <ctype.h>\n#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n#undef _WIN32\n' >"$work/bz-static.h"
extra=(-include "$work/bz-static.h" -w)
compile libbz2.a "$b"/{blocksort,huffman,crctable,randtable,compress,decompress,bzlib}.c
cp "$b/bzlib.h" "$dest/include/"

# Zstandard: the decoder and what it shares with the encoder, no assembly (the
# one file is for ELF), no legacy formats, no threads.
z=$sources/libzstd/lib
extra=(-DZSTD_DISABLE_ASM -DZSTD_LEGACY_SUPPORT=0 -DXXH_NAMESPACE=ZSTD_ -DZSTD_MULTITHREAD=0 -I"$z" -I"$z/common" -w)
compile libzstd.a "$z"/common/{debug,entropy_common,error_private,fse_decompress,xxhash,zstd_common}.c \
  "$z"/decompress/{huf_decompress,zstd_ddict,zstd_decompress,zstd_decompress_block}.c
cp "$z/zstd.h" "$z/zstd_errors.h" "$dest/include/"

# liblzma: upstream's own configuration for Windows builds (its config.h and
# the file list of its project for Visual Studio), the decoding part of it:
# its configure script alone takes over a minute here.
x=$sources/xz-utils
vs=$x/windows/vs2019
extra=(-DHAVE_CONFIG_H -DLZMA_API_STATIC -I"$vs" -I"$x/src/common" -w)
for d in api common check lz rangecoder lzma delta simple; do extra+=(-I"$x/src/liblzma/$d"); done
mapfile -t lzma_sources < <(grep -o 'ClCompile Include="[^"]*"' "$vs/liblzma.vcxproj" | sed 's/.*="//; s/"$//; s|\\|/|g' |
  grep -vE 'encoder|easy_|price_table|fastpos_table|_mt\.c|outqueue|cputhreads|cpucores|physmem|lzip_|string_conv|file_info|auto_dec|alone_dec|_buffer_' |
  sed "s|^\.\./\.\./|$x/|")
[ ${#lzma_sources[@]} -gt 20 ] || { echo "windows-deps: no liblzma sources found in $vs"; exit 1; }
compile liblzma.a "${lzma_sources[@]}"
cp -r "$x/src/liblzma/api/lzma.h" "$x/src/liblzma/api/lzma" "$dest/include/"

rm -rf "$work"
echo "$stamp" >"$dest/.complete"
echo "windows-deps: $prefix built in $((SECONDS - started)) s"
finish
