#!/usr/bin/env bash
# Installs with apt-get what a fresh Debian 12 machine lacks to build, test and demo the updater;
# "setup.sh demo" only what the demo needs. Does nothing when everything is already there.
set -euo pipefail

# What the demo needs (scripts/demo.sh asks for "demo"): the build, the QML modules, the update
# service and an X server to click on.
demo_packages=(
    # build
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-declarative-dev qt6-websockets-dev qt6-tools-dev qt6-l10n-tools
    libsodium-dev
    # the installer launcher: JSON (header-only, also for its Windows build) and the system's MD5
    nlohmann-json3-dev libmd-dev
    # QML modules the views import at run time
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtqml-workerscript qml6-module-qtquick-window qml6-module-qtquick-layouts
    # a real X server, pointer events and fonts for the dialog tests and the demo
    xvfb xauth xdotool x11-utils fonts-noto-core fonts-noto-cjk
    # an accessibility bus and client, to read the dialogs as a screen reader does
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0 dbus-x11 dbus-daemon
    # the demo's pictures of each dialog (import)
    imagemagick
    # the update service: nginx with its JavaScript module; publish and nginx-config (Python)
    nginx-light libnginx-mod-http-js python3
    # the demo signs its package, the tests make publisher keys and signatures
    minisign
)
# Everything else the tests, benchmarks and checks use.
other_packages=(
    # a system tray inside Xvfb, for the tray icon click test
    trayer
    # curl as the download benchmark's peer and the HTTPS service test's client, wrk as the
    # update service benchmark's load, GNU time for the launcher's peak memory
    curl wrk time
    # throwaway TLS certificates for the update-check tests
    openssl
    # the plots of the update service's field report (server/field-report)
    python3-matplotlib
    # the Windows platform layer and the Windows build (scripts/windows.sh; posix threads, as the
    # Qt for Windows was built), cross-compiled and run under wine
    g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine64
    # libsodium's static library for the Windows launcher, from Debian's source when the Qt for
    # Windows has none (scripts/windows.sh)
    dpkg-dev autoconf automake libtool
    # a NetworkManager stand-in on a private D-Bus, for the metered-connection tests
    python3-dbusmock
    # clang with libFuzzer and its sanitizer runtimes, for the fuzzers (scripts/fuzz.sh)
    clang-14 libclang-rt-14-dev
)
packages=("${demo_packages[@]}")
[[ ${1:-} == demo ]] || packages+=("${other_packages[@]}")

missing=()
for p in "${packages[@]}"; do
    [[ $p == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
