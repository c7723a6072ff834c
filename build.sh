#!/usr/bin/env bash
# One entry point for building, running and testing Veskar. Every command first makes sure the
# Debian packages it needs are installed (scripts/install-deps.sh).
#
#   ./build.sh run [veskar arguments]   build and start Veskar (console front end for now)
#   ./build.sh test                     build and run every test
#   ./build.sh sanitize                 build and run the tests with ASan + UBSan
#   ./build.sh fuzz [seconds]           build the fuzz targets with clang and run each for a while
#   ./build.sh bench                    build and run the benchmarks
#   ./build.sh lossy                    transfers and a chat flood between two instances in network
#                                       namespaces, with datagram loss (root; a few minutes)
#   ./build.sh install                  install into /usr/local (grants veskar the right to bind
#                                       ports below 1024)
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc 2>/dev/null || echo 2)
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi

configure() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DVESKAR_WERROR=$werror "$@" >/dev/null
}

cmd=${1:-build}
[ $# -gt 0 ] && shift

scripts/install-deps.sh

case "$cmd" in
  build)
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs"
    ;;
  run)
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs" --target veskar
    exec build/src/veskar "$@"
    ;;
  test)
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs"
    ctest --test-dir build --output-on-failure -j "$jobs"
    ;;
  sanitize)
    configure build-asan -DCMAKE_BUILD_TYPE=Debug -DVESKAR_SANITIZE=ON -DVESKAR_BENCH=OFF
    cmake --build build-asan -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir build-asan --output-on-failure -j "$jobs"
    ;;
  fuzz)
    seconds=${1:-30}
    CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKAR_FUZZ=ON \
      -DVESKAR_TESTS=OFF -DVESKAR_BENCH=OFF
    cmake --build build-fuzz -j "$jobs"
    shopt -s nullglob
    ran=0
    for target in build-fuzz/tests/fuzz_*; do
      [ -x "$target" ] || continue
      name=$(basename "$target")
      corpus=build-fuzz/corpus/$name
      mkdir -p "$corpus"
      seeds=()
      [ -d "tests/fuzz/corpus/${name#fuzz_}" ] && seeds=("tests/fuzz/corpus/${name#fuzz_}")
      echo "fuzzing $name for ${seconds}s"
      # VESKAR_FUZZ_SEED makes a run repeatable (the CI script sets it); unset, every run explores anew.
      "$target" -max_total_time="$seconds" -seed="${VESKAR_FUZZ_SEED:-0}" -print_final_stats=0 \
        "$corpus" "${seeds[@]}" \
        >"build-fuzz/$name.log" 2>&1 || { tail -n 60 "build-fuzz/$name.log"; exit 1; }
      ran=$((ran + 1))
    done
    echo "fuzz targets run: $ran"
    ;;
  bench)
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs" --target veskar_bench
    build/tests/veskar_bench "$@"
    ;;
  lossy)
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs" --target veskar veskar_netprobe
    exec tests/bench/lossy_lan.sh build
    ;;
  install)
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs"
    cmake --install build
    # Ports 0-73 (UDP 950-1023) and the Ovix server's TCP 77 are below 1024: let the installed
    # program bind them without running as root.
    if [ "$(id -u)" -eq 0 ] && command -v setcap >/dev/null 2>&1; then
      prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' build/CMakeCache.txt)
      setcap cap_net_bind_service=+ep "${prefix:-/usr/local}/bin/veskar" && \
        echo "granted cap_net_bind_service to ${prefix:-/usr/local}/bin/veskar"
    else
      echo "not root: run 'setcap cap_net_bind_service=+ep <prefix>/bin/veskar' as root to open ports 0-73"
    fi
    ;;
  *)
    echo "usage: ./build.sh {run|test|sanitize|fuzz|bench|lossy|install|build}" >&2
    exit 2
    ;;
esac
