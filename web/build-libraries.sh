#!/usr/bin/env bash
# zlib and libzip for WebAssembly, built with emscripten from Debian's own source
# packages (emscripten's ports would download them, and its cache is read-only).
# Usage: web/build-libraries.sh PREFIX. Installs headers and static libraries
# under PREFIX; does nothing when they are there already.
set -euo pipefail
prefix=$(realpath -m "$1")
[ -f "$prefix/lib/libzip.a" ] && [ -f "$prefix/lib/libz.a" ] && exit 0

work="$prefix-src"
rm -rf "$work" && mkdir -p "$work" "$prefix"
cd "$work"
apt-get source -qq zlib libzip >/dev/null
zlib_dir=$(find . -maxdepth 1 -type d -name 'zlib-*' | head -1)
libzip_dir=$(find . -maxdepth 1 -type d -name 'libzip-*' | head -1)

export EM_FROZEN_CACHE=1
# zlib's own configure script takes emcc as a plain C compiler; only the static
# library is made, and it and the two headers copied.
(cd "$zlib_dir" && CFLAGS="-O2" emconfigure ./configure --static >/dev/null &&
  emmake make -j2 libz.a >/dev/null)
mkdir -p "$prefix/lib" "$prefix/include"
cp "$zlib_dir/libz.a" "$prefix/lib/"
cp "$zlib_dir/zlib.h" "$zlib_dir/zconf.h" "$prefix/include/"

# libzip with deflate alone: no bzip2, lzma, zstd or crypto, no tools or tests.
# CMake's type-size checks cannot read a WebAssembly program (they find 9 bytes),
# so wasm32's sizes are given.
emcmake cmake -S "$libzip_dir" -B libzip-build -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
  -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_GNUTLS=OFF \
  -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
  -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8 -DHAVE_SIZEOF_SIZE_T=TRUE -DSIZEOF_SIZE_T=4 >/dev/null
emmake cmake --build libzip-build -j2 >/dev/null
cmake --install libzip-build >/dev/null
rm -rf "$work"
