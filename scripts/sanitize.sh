#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan and runs every
# test through CTest under them. Extra arguments go to ctest, e.g. `-R tst_jsontext`.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build=${BUILD_DIR:-build-asan}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUPDATER_SANITIZE=ON "${launcher[@]}"
cmake --build "$build" --parallel "${JOBS:-$(nproc)}"

# Any finding, leaks included, ends the test with an error; leaks held on purpose inside Qt and
# system libraries are listed in sanitize-lsan.supp.
# Full allocation stacks, so suppressions can name the Qt function behind a leak.
export ASAN_OPTIONS=fast_unwind_on_malloc=0:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/sanitize-lsan.supp
ctest --test-dir "$build" --output-on-failure --parallel "${JOBS:-$(nproc)}" --timeout 900 "$@"
