#!/usr/bin/env bash
# Installs what is needed, builds HELMORA and PKGSETUP with the sanitizers and runs
# every test through CTest: all of them under AddressSanitizer with
# UndefinedBehaviorSanitizer, and the tests labelled "thread" under ThreadSanitizer.
# Then the fuzz targets, built with clang and libFuzzer, each run for 20 seconds on its
# corpus (the tests labelled "fuzz").
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
status=0

run() { # name sanitizer ctest-args...
  local name=$1 sanitize=$2; shift 2
  echo "== $name: configure and build"
  cmake -S . -B "build-$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DHELMORA_SANITIZE="$sanitize" -DHELMORA_WERROR=ON >/dev/null || return 1
  cmake --build "build-$name" -j "$jobs" || return 1
  echo "== $name: tests"
  ctest --test-dir "build-$name" --output-on-failure -j "$jobs" "$@"
}

fuzz() {
  echo "== fuzz: configure and build"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DHELMORA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null || return 1
  cmake --build "build-fuzz" -j "$jobs" || return 1
  echo "== fuzz: each target for 20 seconds"
  ctest --test-dir "build-fuzz" --output-on-failure -j "$jobs" -L fuzz
}

# The end-to-end tests start X servers and drive windows with xdotool: they run apart
# from the rest, four at a time, so that a loaded machine does not starve them, and a
# test whose window did not come up in time gets one more run.
run asan address -LE e2e || status=1
echo "== asan: end-to-end tests under Xvfb"
ctest --test-dir build-asan --output-on-failure -j 4 -L e2e || status=1
run tsan thread -L thread || status=1
fuzz || status=1
exit $status
