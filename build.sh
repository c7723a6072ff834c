#!/usr/bin/env bash
# One entry point for building, running and testing Veskar. Every command first makes sure the
# Debian packages it needs are installed (scripts/install-deps.sh).
#
#   ./build.sh run [veskar arguments]   build and start Veskar (console front end for now)
#   ./build.sh test                     build and run every test
#   ./build.sh sanitize                 build and run the tests with ASan + UBSan
#   ./build.sh fuzz [seconds]           build the fuzz targets with clang and run each for a while
#   ./build.sh bench                    build and run the benchmarks
#   ./build.sh soak [seeds [first]]     build and run the soak scenarios over many seeds (default 200)
#   ./build.sh lossy                    transfers and a chat flood between two instances in network
#                                       namespaces, with datagram loss (root; a few minutes)
#   ./build.sh gui-bench [starts]       memory and start-up time beside a bare Qt window, the idle
#                                       console's memory; latency under a flood; memory per user
#   ./build.sh screens [folder]         draw every desktop window into PNG files (default build/screens)
#   ./build.sh install                  install into /usr/local (grants veskar the right to bind
#                                       ports below 1024)
#   ./build.sh package                  build the Debian packages veskar and veskar-server (CPack)
#                                       from the test build and print their paths
#   ./build.sh format-check             fail when a source file is not laid out by clang-format 14
#   ./build.sh format                   lay out every source file with clang-format 14
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc 2>/dev/null || echo 2)

# First the packages (the compiler cache among them), so that even the first build on a fresh
# machine goes through the cache.
scripts/install-deps.sh

# One compiler cache for every build folder and every checkout, kept between runs in the user's
# cache folder: paths are taken relative to the checkout, so a second clone hits the same entries.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-4G}
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi

# Configure quietly; the whole output is kept in <dir>/configure.log and shown when cmake fails
# or warns.
configure() {
  local dir=$1; shift
  mkdir -p "$dir"
  local log=$dir/configure.log
  if ! cmake -S . -B "$dir" -G Ninja -DVESKAR_WERROR=$werror "${launcher[@]}" "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "configuring $dir failed (output above, also in $log)" >&2
    exit 1
  fi
  if grep -q "CMake Warning" "$log"; then
    cat "$log" >&2
  fi
}

# The formatter is pinned: another major version lays out the same code differently.
clang_format_major=14
clang_format() {
  local tool
  tool=$(command -v clang-format-$clang_format_major || command -v clang-format || true)
  if [ -z "$tool" ]; then
    echo "clang-format $clang_format_major is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
  local version
  version=$("$tool" --version | sed -n 's/.*clang-format version \([0-9]*\)\..*/\1/p')
  if [ "$version" != "$clang_format_major" ]; then
    echo "$tool is version ${version:-unknown}; the tree is formatted with clang-format $clang_format_major" >&2
    exit 1
  fi
  find src tests tools -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z | xargs -0 "$tool" "$@"
}

cmd=${1:-build}
[ $# -gt 0 ] && shift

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
      LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
      ctest --test-dir build-asan --output-on-failure -j "$jobs"
    ;;
  fuzz)
    seconds=${1:-30}
    CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKAR_FUZZ=ON \
      -DVESKAR_TESTS=OFF -DVESKAR_BENCH=OFF
    # The fuzz targets and what they link, not the programs.
    cmake --build build-fuzz -j "$jobs" --target veskar_fuzz_targets
    # fuzz_one TARGET: runs one target for the given time; its log is shown when it finds a fault.
    fuzz_one() {
      local target=$1 name corpus seeds=()
      name=$(basename "$target")
      corpus=build-fuzz/corpus/$name
      mkdir -p "$corpus"
      [ -d "tests/fuzz/corpus/${name#fuzz_}" ] && seeds=("tests/fuzz/corpus/${name#fuzz_}")
      echo "fuzzing $name for ${seconds}s"
      # VESKAR_FUZZ_SEED makes a run repeatable (the CI script sets it); unset, every run explores anew.
      if ! "$target" -max_total_time="$seconds" -seed="${VESKAR_FUZZ_SEED:-0}" -print_final_stats=0 \
        "$corpus" "${seeds[@]}" >"build-fuzz/$name.log" 2>&1; then
        tail -n 60 "build-fuzz/$name.log"
        echo "fuzz target $name failed (its log: build-fuzz/$name.log)"
        return 1
      fi
    }
    # As many targets at once as there are cores: each still runs for its whole time.
    shopt -s nullglob
    targets=(build-fuzz/tests/fuzz_*)
    running=() ran=0 failed=0
    for target in "${targets[@]}"; do
      [ -x "$target" ] || continue
      if [ ${#running[@]} -ge "$jobs" ]; then
        wait "${running[0]}" || failed=1
        running=("${running[@]:1}")
      fi
      fuzz_one "$target" &
      running+=($!)
      ran=$((ran + 1))
    done
    for pid in "${running[@]}"; do
      wait "$pid" || failed=1
    done
    echo "fuzz targets run: $ran"
    [ $failed -eq 0 ] || exit 1
    ;;
  bench)
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs" --target veskar_bench
    build/tests/veskar_bench "$@"
    if cmake --build build -j "$jobs" --target veskar_view_bench 2>/dev/null; then
      build/tests/veskar_view_bench "$@"
    fi
    ;;
  soak)
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs" --target veskar_soak
    build/tests/veskar_soak --seeds "${1:-200}" --first-seed "${2:-1}"
    ;;
  screens)
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs" --target veskar_screens
    folder=${1:-build/screens}
    xvfb-run -a -s "-screen 0 1280x800x24" build/veskar_screens "$folder"
    ;;
  gui-bench)
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs" --target veskar veskar-server veskar_bare_window veskar_flood_latency \
      veskar_user_list_bench
    xvfb-run -a -s "-screen 0 1280x800x24" tests/bench/gui/gui_bench.sh build/src/veskar build/tests/veskar_bare_window \
      "${1:-7}" build/src/veskar-server
    # A peer flooding the shown room while the user types: the event loop's lateness and the keys' wait.
    build/tests/veskar_flood_latency 1000 5
    # 100 ports of 200 users: memory per user beside the console's, the User list's opening.
    build/tests/veskar_user_list_bench console
    QT_QPA_PLATFORM=offscreen build/tests/veskar_user_list_bench desktop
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
      for program in veskar veskar-server; do
        setcap cap_net_bind_service=+ep "${prefix:-/usr/local}/bin/$program" &&
          echo "granted cap_net_bind_service to ${prefix:-/usr/local}/bin/$program"
      done
    else
      echo "not root: run 'setcap cap_net_bind_service=+ep <prefix>/bin/veskar' as root to open ports 0-73"
    fi
    ;;
  package)
    # Made from the build the tests run (nothing is compiled a second time); the programs find
    # their module and help book relative to themselves, so they work under /usr. CPack strips them.
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$jobs"
    rm -rf build/package-out
    if ! cpack -G DEB --config build/CPackConfig.cmake -B build/package-out >build/cpack.log 2>&1; then
      cat build/cpack.log >&2
      echo "cpack failed (output above, also in build/cpack.log)" >&2
      exit 1
    fi
    ls "$PWD"/build/package-out/*.deb
    ;;
  format-check)
    clang_format --dry-run --Werror
    echo "every source file is formatted"
    ;;
  format)
    clang_format -i
    ;;
  *)
    echo "usage: ./build.sh {run|test|sanitize|fuzz|bench|soak|lossy|screens|gui-bench|install|package|build|format-check|format}" >&2
    exit 2
    ;;
esac
