#!/usr/bin/env bash
# Builds the C and C++ libraries the game links for WebAssembly from Debian's own sources
# (apt-get source through a private APT configuration, so the system's sources stay as
# they are) and googletest from the sources Debian's googletest package installs.
#
# Usage: bash web/libraries.sh OUT.cmake
# Writes OUT.cmake, which sets QUIETWICK_WEB_PREFIXES to the installed prefixes.
#
# Each library is installed into its own prefix under the cache, keyed by the emscripten
# version, the source version and the recipe revision below, so a library is built once
# per version and survives a removed build tree. The cache is $QUIETWICK_WEB_CACHE, else
# $XDG_CACHE_HOME/quietwick-web, else ~/.cache/quietwick-web.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?usage: libraries.sh OUT.cmake}"

# Source package, pinned version, what the recipes below call it, and the recipe's revision
# (raised when its build_ function changes, so that an old build is not reused). A pinned
# version can leave the mirror (security updates are replaced); the version of the release
# suite is the fallback.
libraries=(
  "zlib 1:1.2.13.dfsg-1+deb12u1 zlib 2"
  "libpng1.6 1.6.39-2+deb12u6 png 2"
  "freetype 2.12.1+dfsg-5+deb12u4 freetype 2"
  "utf8proc 2.8.0-1 utf8proc 2"
  "libstb 0.0~git20220908.8b5f1f3+ds-1 stb 3"
  "simdjson 3.0.1-1 simdjson 1"
)
# The same for googletest and nlohmann-json, which come from installed packages.
recipe=2

export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emversion="$(cat /usr/share/emscripten/emscripten-version.txt 2>/dev/null | tr -d '"\n ' || true)"
[ -n "$emversion" ] || { echo "libraries: emscripten is not installed (web/packages.txt)" >&2; exit 1; }
cache="${QUIETWICK_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quietwick-web}"
store="$cache/emscripten-$emversion"
mkdir -p "$store"
jobs="${QUIETWICK_WEB_JOBS:-4}"
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"

# The private APT configuration: deb-src entries made from the system's deb entries, lists
# and downloads in the cache. Only read when a library has to be fetched.
aptdir="$cache/apt"
apt_ready=0
prepare_apt() {
  [ "$apt_ready" = 1 ] && return
  mkdir -p "$aptdir/lists/partial" "$aptdir/archives/partial" "$aptdir/sources.list.d"
  rm -f "$aptdir/sources.list.d/"*
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    sed -e 's/^Types:.*\bdeb\b.*$/Types: deb-src/' "$file" >"$aptdir/sources.list.d/$(basename "$file")"
  done
  : >"$aptdir/sources.list"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$file" ] || continue
    sed -n -e 's/^deb \(.*\)$/deb-src \1/p' "$file" >>"$aptdir/sources.list"
  done
  cat >"$aptdir/apt.conf" <<EOF
Dir::Etc::SourceList "$aptdir/sources.list";
Dir::Etc::SourceParts "$aptdir/sources.list.d";
Dir::State::Lists "$aptdir/lists";
Dir::Cache "$aptdir";
Dir::Cache::archives "$aptdir/archives";
APT::Sandbox::User "root";
EOF
  echo "libraries: reading the source package lists"
  APT_CONFIG="$aptdir/apt.conf" apt-get update -qq
  apt_ready=1
}

# The version the release suite carries, for a pin that has left the mirror.
release_version() {
  APT_CONFIG="$aptdir/apt.conf" apt-cache madison "$1" |
    awk -F'|' -v suite=" $codename/" '$3 ~ /Sources/ && index($3, suite) { gsub(/ /, "", $2); print $2; exit }'
}

# Unpacks source package $1 at version $2 (Debian's patches applied) into $3.
fetch_source() {
  local package="$1" version="$2" into="$3"
  rm -rf "$into" && mkdir -p "$into"
  (cd "$into" && APT_CONFIG="$aptdir/apt.conf" apt-get source -qq "$package=$version" >/dev/null 2>"$into/.apt-errors") || return 1
  local dir
  dir="$(find "$into" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
  [ -n "$dir" ] || return 1
  echo "$dir"
}

flags_c="-O2 -DNDEBUG"
flags_cxx="-O2 -DNDEBUG -fexceptions"

cmake_library() {
  local source="$1" prefix="$2"
  shift 2
  emcmake cmake -S "$source" -B "$source/_build" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=$flags_c" "-DCMAKE_CXX_FLAGS_RELEASE=$flags_cxx" \
    "-DCMAKE_INSTALL_PREFIX=$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    "-DCMAKE_PREFIX_PATH=$prefixes_so_far" "-DCMAKE_FIND_ROOT_PATH=$prefixes_so_far" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$source/_configure.log" 2>&1 &&
    cmake --build "$source/_build" -j "$jobs" >"$source/_build.log" 2>&1 &&
    cmake --install "$source/_build" >/dev/null
}

build_zlib() {
  # zlib's own configure: Debian's source leaves out the Windows files its CMake list names.
  (cd "$1" && CC=emcc AR=emar CFLAGS="$flags_c" ./configure --static --prefix="$2" >"$1/_configure.log" 2>&1 &&
    emmake make -j "$jobs" AR=emar RANLIB=emranlib libz.a >"$1/_build.log" 2>&1 && make install >/dev/null 2>&1)
}

build_png() {
  cmake_library "$1" "$2" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -Dld-version-script=OFF
}

build_freetype() {
  # Outline fonts only: no bitmap-in-PNG fonts, no shaping. Compressed fonts go through the
  # zlib above (FreeType's own copy would clash with it at link time).
  cmake_library "$1" "$2" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_utf8proc() {
  cmake_library "$1" "$2" -DUTF8PROC_ENABLE_TESTING=OFF
}

build_stb() {
  # Debian's own Makefile (from its patches) compiles each part; the game needs two of them.
  (cd "$1" && emmake make CC=emcc MULTIARCH=wasm32 "CFLAGS=$flags_c -fwrapv" stb_image.o stb_vorbis.o \
    >"$1/_build.log" 2>&1 && emar rcs libstb.a stb_image.o stb_vorbis.o &&
    make MULTIARCH=wasm32 PREFIX="$2" LIBDIR=lib install-header >/dev/null &&
    install -m 0644 libstb.a "$2/lib/libstb.a")
}

build_simdjson() {
  # No threads in the browser. wasm32 has no SIMD kernel of simdjson's, so it parses with
  # its portable fallback kernel, which is what the library picks there on its own.
  cmake_library "$1" "$2" -DSIMDJSON_ENABLE_THREADS=OFF -DSIMDJSON_DEVELOPER_MODE=OFF \
    "-DCMAKE_CXX_FLAGS=-DSIMDJSON_NO_PORTABILITY_WARNING"
}

build_googletest() {
  cmake_library "$1" "$2" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON
}

prefixes_so_far=""
add_prefix() {
  prefixes_so_far="${prefixes_so_far:+$prefixes_so_far;}$1"
}

for entry in "${libraries[@]}"; do
  read -r package pin name revision <<<"$entry"
  key() { echo "$store/$name-${1//:/_}-r$revision"; }
  prefix="$(key "$pin")"
  # A pin that has left the mirror is remembered with the version used in its place.
  memo="$store/$name-${pin//:/_}.fallback"
  if [ ! -e "$prefix/.complete" ] && [ -e "$memo" ] && [ -e "$(key "$(cat "$memo")")/.complete" ]; then
    prefix="$(key "$(cat "$memo")")"
  fi
  if [ ! -e "$prefix/.complete" ]; then
    prepare_apt
    version="$pin"
    work="$cache/work/$name"
    if ! source="$(fetch_source "$package" "$version" "$work")"; then
      version="$(release_version "$package")"
      [ -n "$version" ] || { echo "libraries: no source of $package on the mirror" >&2; exit 1; }
      echo "libraries: $package $pin is no longer on the mirror; using the release version $version"
      prefix="$(key "$version")"
      echo "$version" >"$memo"
    fi
    if [ ! -e "$prefix/.complete" ]; then
      if [ "$version" != "$pin" ]; then
        source="$(fetch_source "$package" "$version" "$work")" ||
          { echo "libraries: cannot fetch the source of $package $version:" >&2; cat "$work/.apt-errors" >&2; exit 1; }
      fi
      echo "libraries: building $package $version"
      rm -rf "$prefix"
      if ! "build_$name" "$source" "$prefix"; then
        echo "libraries: building $package failed; logs in $source" >&2
        tail -n 30 "$source"/_*.log >&2 || true
        exit 1
      fi
      touch "$prefix/.complete"
    fi
    rm -rf "$work"
  fi
  add_prefix "$prefix"
done

# googletest from the sources its Debian package installs, for the tests built for wasm.
gtest_version="$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || true)"
[ -n "$gtest_version" ] || { echo "libraries: googletest is not installed (scripts/setup.sh)" >&2; exit 1; }
prefix="$store/googletest-${gtest_version//:/_}-r$recipe"
if [ ! -e "$prefix/.complete" ]; then
  echo "libraries: building googletest $gtest_version"
  work="$cache/work/googletest"
  rm -rf "$work" && mkdir -p "$work" && cp -r /usr/src/googletest/. "$work/"
  build_googletest "$work" "$prefix" || { tail -n 30 "$work"/_*.log >&2; exit 1; }
  touch "$prefix/.complete"
  rm -rf "$work"
fi
add_prefix "$prefix"

# nlohmann-json is headers only: the installed package's headers and CMake files, copied so
# that the cross build's search (confined to its prefixes) finds them.
json_version="$(dpkg-query -W -f='${Version}' nlohmann-json3-dev 2>/dev/null || true)"
[ -n "$json_version" ] || { echo "libraries: nlohmann-json3-dev is not installed (scripts/setup.sh)" >&2; exit 1; }
prefix="$store/nlohmann-json-${json_version//:/_}-r$recipe"
if [ ! -e "$prefix/.complete" ]; then
  rm -rf "$prefix" && mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
  touch "$prefix/.complete"
fi
add_prefix "$prefix"

mkdir -p "$(dirname "$out")"
printf 'set(QUIETWICK_WEB_PREFIXES "%s" CACHE STRING "Prefixes of the libraries built for the web" FORCE)\n' \
  "$prefixes_so_far" >"$out.tmp"
mv "$out.tmp" "$out"
echo "libraries: ready in $store"
