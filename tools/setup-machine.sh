#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that
# are missing, so a second run costs a fraction of a second.
set -euo pipefail

packages=(
  cmake ninja-build g++ googletest zlib1g-dev # native build and unit tests
  libbz2-dev liblzma-dev libzstd-dev        # the bzip2, LZMA, xz and Zstandard decoders' libraries
  libssl-dev                                # AES: OpenSSL's libcrypto (Windows builds use CNG)
  clang clang-format libclang-rt-14-dev     # format check, the sanitizer build and libFuzzer targets
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64
  wine64 xvfb xauth xdotool liblnk-utils    # running and driving the Windows builds
  fonts-wine fonts-liberation imagemagick   # the window's fonts under Wine, and its screenshots
  unzip zip p7zip-full libarchive-tools python3  # independent extractors used as oracles
  bzip2 xz-utils zstd                       # the reference tools: oracles and benchmarks
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(libbenchmark-dev zlib1g-dev libdeflate-dev hyperfine)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages are installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# Another installation on the machine holds the lock for a while: wait for it.
wait_lock=(-o DPkg::Lock::Timeout=900)
$SUDO apt-get "${wait_lock[@]}" update -qq
$SUDO apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
