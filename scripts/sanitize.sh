#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan and runs the tests
# through CTest under them (LeakSanitizer included); any finding fails the test.
#   bash scripts/sanitize.sh                   everything, every test (the tests: about 7 minutes
#                                              on 2 cores once built)
#   bash scripts/sanitize.sh ci                the tests of the host link, the update check, the
#                                              download and relay, the signing and the launcher,
#                                              building only what they need (scripts/test.sh)
#   bash scripts/sanitize.sh -R tst_jsontext   extra arguments go to ctest
set -euo pipefail
cd "$(dirname "$0")/.."

subset=
if [[ ${1:-} == ci ]]; then
    shift
    subset='^(tst_proxyclient|tst_jsontext|tst_updaterprocess|tst_updatemanager|tst_versionupdate|tst_download|tst_taskrelay|tst_bulkfetch|tst_relaypeer|tst_minisignverifier|tst_setuprunner|launcher_searchpath)$'
fi

bash scripts/setup.sh
build=${BUILD_DIR:-build-asan}
jobs=${JOBS:-$(nproc)}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUPDATER_SANITIZE=ON \
    "${launcher[@]}"
if [[ -n $subset ]]; then
    # Each chosen test's own target (which brings the programs and plug-ins it runs), and the
    # launcher, which the script-driven launcher tests run.
    known=$(ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z0-9_]*\): phony$/\1/p')
    targets=()
    for name in $(ctest --test-dir "$build" -N -R "$subset" | sed -n 's/^ *Test *#[0-9]*: //p') \
        SetupRunner; do
        grep -qx "$name" <<<"$known" && targets+=("$name")
    done
    cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
    set -- -R "$subset" "$@"
else
    cmake --build "$build" --parallel "$jobs"
fi

# Leaks held on purpose inside Qt and system libraries are listed in sanitize-lsan.supp.
# Full allocation stacks, so suppressions can name the Qt function behind a leak.
export ASAN_OPTIONS=fast_unwind_on_malloc=0:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/sanitize-lsan.supp
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 900 "$@"
