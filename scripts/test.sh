#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build=${BUILD_DIR:-build}

# The Windows build and its wine tests, when the Qt for Windows lies beside the repository. Where
# ../shared/windows is there (as in CI), a Windows build that cannot be made fails the run; without
# it the run goes on, and says so again as its last line, so a green run cannot hide the skip.
windows_qt=$(dirname "$PWD")/shared/windows
windows_build=${WINDOWS_BUILD_DIR:-build-windows}
if [[ -f $windows_qt/qt-6.4.2-mingw-w64.tar.xz ]]; then
    echo "test: building for Windows with the Qt in $windows_qt; the wine tests will run"
    WINDOWS_BUILD_DIR=$windows_build WINDOWS_BUILD_JOBS=$(nproc) bash scripts/windows.sh "$windows_qt"
    windows=(-DUPDATER_WINDOWS_BUILD="$(realpath "$windows_build")")
elif [[ -d $windows_qt ]]; then
    echo "test: FAILED: $windows_qt is there but holds no qt-6.4.2-mingw-w64.tar.xz, so the Windows" \
         "build cannot be made; make one with scripts/build-qt-windows.sh" >&2
    exit 1
else
    skipped="test: NO WINDOWS BUILD: there is no $windows_qt/qt-6.4.2-mingw-w64.tar.xz, so the\
 Windows build and its wine tests are skipped (scripts/build-qt-windows.sh makes that Qt; see\
 docs/shipping.md)"
    echo "$skipped"
    trap 'echo "$skipped"' EXIT
    windows=(-DUPDATER_WINDOWS_BUILD=)
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${windows[@]}"
cmake --build "$build" --parallel "$(nproc)"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300

# The sanitizer part: the tests of the host link, the update check, the download and relay, the
# signing and the launcher once more, built in a folder of their own with AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer; any finding fails. The whole suite under them is
# scripts/sanitize.sh without "ci".
sanitize_start=$SECONDS
BUILD_DIR=${SANITIZE_BUILD_DIR:-build-asan} bash scripts/sanitize.sh ci
echo "test: the sanitizer part took $((SECONDS - sanitize_start)) s"

# Each fuzzer briefly, from its seeds, so a target that no longer builds or crashes at once fails
# CI; long runs are scripts/fuzz.sh's own (60 s or more per target).
fuzz_start=$SECONDS
FUZZ_SECONDS=${FUZZ_SECONDS:-10} BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz} bash scripts/fuzz.sh
echo "test: the fuzzing part took $((SECONDS - fuzz_start)) s"
