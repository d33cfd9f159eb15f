#!/usr/bin/env bash
# Installs the build into a fresh prefix, then builds and runs a small consumer against
# it twice: with find_package and with pkg-config.
# Usage: consume_installed.sh BUILD_DIR SOURCE_DIR EXTRA_FLAGS
set -euo pipefail
build_dir=$1
consumer_dir=$2
flags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null

cmake -S "$consumer_dir" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer_c"
LD_LIBRARY_PATH="$work/prefix/lib" "$work/cmake-build/consumer_cpp"

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
# shellcheck disable=SC2046
c++ -std=c++17 $flags "$consumer_dir/main.cpp" -o "$work/pkg-consumer" \
  $(pkg-config --cflags --libs sortlib searchlib)
LD_LIBRARY_PATH="$work/prefix/lib" "$work/pkg-consumer"
# With the run path the .pc files give, the shared libraries are found without
# LD_LIBRARY_PATH; with the archives they give, none is needed at all.
# shellcheck disable=SC2046
c++ -std=c++17 $flags "$consumer_dir/main.cpp" -o "$work/pkg-rpath-consumer" \
  $(pkg-config --cflags --libs sortlib searchlib) $(pkg-config --variable=rpath sortlib)
env -u LD_LIBRARY_PATH "$work/pkg-rpath-consumer"
# shellcheck disable=SC2046
c++ -std=c++17 $flags "$consumer_dir/main.cpp" -o "$work/pkg-static-consumer" \
  $(pkg-config --cflags sortlib searchlib) $(pkg-config --variable=archive sortlib) \
  $(pkg-config --variable=archive searchlib) $(pkg-config --libs-only-other --static sortlib)
mv "$work/prefix/lib" "$work/prefix/lib.moved"  # no shared library left to find
env -u LD_LIBRARY_PATH "$work/pkg-static-consumer"
mv "$work/prefix/lib.moved" "$work/prefix/lib"
for file in share/fixrec/QuickSortReadMe.txt share/fixrec/PicUpBubleSortReadMe.txt \
  share/fixrec/HashReadMe.txt bin/fixrec-demo bin/fixrec share/man/man1/fixrec.1 include/sortlib/sortlib.h include/searchlib/searchlib.h; do
  test -e "$work/prefix/$file" || { echo "not installed: $file"; exit 1; }
done
# The page reads as a manual page: man renders it with its sections and options.
if command -v man >/dev/null; then
  rendered=$(MANWIDTH=100 man -l "$work/prefix/share/man/man1/fixrec.1" 2>&1)
  for text in "fixrec - sort, merge" "EXIT STATUS" "--record-length"; do
    grep -qF -- "$text" <<<"$rendered" || { echo "man page lacks: $text"; exit 1; }
  done
fi
echo "1 passed, 0 failed"
