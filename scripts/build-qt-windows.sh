#!/usr/bin/env bash
# Makes the Qt for Windows that scripts/windows.sh builds against: Qt 6.4.2 (qtbase, qtshadertools,
# qtdeclarative, qtwebsockets) and libsodium 1.0.18 cross-built for 64-bit Windows on Debian 12 with
# Debian's mingw-w64 (gcc 12, posix threads). Qt's host tools are Debian's own Qt 6.4.2.
#
#   scripts/build-qt-windows.sh <sources folder> <work folder>
#
# The sources folder must hold the two Qt sources Debian's archive does not serve, each a
# `git archive --prefix=<name>-6.4.2/ v6.4.2` of Qt's public repository of that name:
#   qtdeclarative-6.4.2.tar.xz and qtwebsockets-6.4.2.tar.xz (or those two folders unpacked)
# The other three come from Debian's archive; when they are missing this script fetches them there
# with `apt-get source --download-only` (it adds a deb-src line for bookworm if the machine has none):
#   qt6-base_6.4.2+dfsg.orig.tar.xz, qt6-shadertools_6.4.2.orig.tar.xz, libsodium_1.0.18.orig.tar.gz
#
# About an hour on two cores. The result is <work folder>/qt-6.4.2-mingw-w64.tar.xz, which
# scripts/windows.sh takes: `scripts/windows.sh <work folder>`.
set -euo pipefail
[[ $# -eq 2 ]] || { sed -n '2,16s/^# \{0,1\}//p' "$0" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
src=$(realpath "$1")
work=$(realpath -m "$2")
mkdir -p "$work"
cd "$work"
started=$SECONDS

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends g++-mingw-w64-x86-64-posix \
    qt6-base-dev qt6-declarative-dev qt6-shadertools-dev qt6-shader-baker ninja-build cmake \
    autoconf automake libtool dpkg-dev xz-utils >/dev/null

# Debian's three sources, fetched into the sources folder when they are not there yet.
debian_sources=(qt6-base_6.4.2+dfsg.orig.tar.xz qt6-shadertools_6.4.2.orig.tar.xz
                libsodium_1.0.18.orig.tar.gz)
fetch=()
for file in "${debian_sources[@]}"; do
    [[ -f $src/$file ]] || fetch+=("${file%%_*}")
done
if ((${#fetch[@]})); then
    if ! grep -rqs '^deb-src\|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        # Signed by the same key as the machine's own lines: apt refuses two keys for one source.
        echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
             "http://deb.debian.org/debian bookworm main" |
            "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/updater-deb-src.list >/dev/null
    fi
    "${sudo_cmd[@]}" apt-get update -qq
    (cd "$src" && apt-get source --download-only "${fetch[@]}")
fi

unpack() {  # a Qt source as a folder or a tarball beside it
    if [[ -d $src/$1 ]]; then cp -r "$src/$1" .; else tar -xJf "$src/$1.tar.xz"; fi
}
rm -rf prefix qtbase-everywhere-src-6.4.2 qtshadertools-everywhere-src-6.4.2 libsodium-1.0.18 \
       qtdeclarative-6.4.2 qtwebsockets-6.4.2 build-*
P=$work/prefix
tar -xJf "$src/qt6-base_6.4.2+dfsg.orig.tar.xz"
tar -xJf "$src/qt6-shadertools_6.4.2.orig.tar.xz"
tar -xzf "$src/libsodium_1.0.18.orig.tar.gz"
unpack qtdeclarative-6.4.2
unpack qtwebsockets-6.4.2

# libsodium (the updater's and the launcher's signature checks): the DLL for the updater, and the
# static library for a launcher that carries no DLL of its own.
(cd libsodium-1.0.18 && ./autogen.sh -s && ./configure --host=x86_64-w64-mingw32 --prefix="$P" \
    --enable-static --enable-shared CC=x86_64-w64-mingw32-gcc-posix && make -j"$(nproc)" && make install)

# qtbase. Fixes the build needed: Debian's source lacks wintab.h, so tablet events are off; the
# Windows platform plug-in of 6.4.2 does not build without OpenGL, so OpenGL is on ("desktop",
# loaded at run time and falling back to software); and Schannel stands in for OpenSSL.
cmake -G Ninja -S qtbase-everywhere-src-6.4.2 -B build-base \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$P" -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF -DFEATURE_system_zlib=OFF -DINPUT_openssl=no -DFEATURE_schannel=ON \
    -DFEATURE_tabletevent=OFF -DFEATURE_opengl=ON -DINPUT_opengl=desktop
cmake --build build-base --parallel "$(nproc)"
cmake --install build-base
# Qt's own CMake files look for the toolchain file inside the prefix.
cp "$here/cmake/mingw-w64-x86_64.cmake" "$P/"

# qtdeclarative trimmed to what the dialogs use (Qml, Quick, Controls with the Basic, Fusion and
# Windows styles, Templates, Layouts, QuickWidgets, Shapes). The third fix: qmllint needs the QML
# compiler, which is not built for the target, so it is built only where that exists.
d=qtdeclarative-6.4.2
for m in qmltest quicktestutils quickcontrolstestutils; do
    sed -i "s|^\( *\)add_subdirectory($m)|\1# trimmed: $m|" $d/src/CMakeLists.txt
done
sed -i 's|^\( *\)add_subdirectory(quickdialogs2)|\1# trimmed: quickdialogs2|; s|^add_subdirectory(labs)|# trimmed: labs|' \
    $d/src/CMakeLists.txt
sed -i 's|^add_subdirectory(qmllint)|if(TARGET Qt::QmlCompiler)\n    add_subdirectory(qmllint)\nendif()|' \
    $d/src/plugins/CMakeLists.txt
for style in imagine material universal; do  # Fusion stays: the Windows style falls back on it
    sed -i "s|^add_subdirectory($style)|# trimmed: $style|" $d/src/quickcontrols2/CMakeLists.txt
done
sed -i '1i return() # trimmed: no target tools' $d/tools/CMakeLists.txt

common=(-G Ninja -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
        -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF)
for module in qtshadertools-everywhere-src-6.4.2 qtdeclarative-6.4.2 qtwebsockets-6.4.2; do
    extra=()
    if [[ $module == qtdeclarative* ]]; then
        extra=(-DFEATURE_qml_debug=OFF -DFEATURE_quick_particles=OFF -DFEATURE_qml_network=ON
               -DFEATURE_quick_designer=OFF -DFEATURE_qml_preview=OFF -DFEATURE_qml_profiler=OFF
               -DFEATURE_qml_devtools=OFF -DFEATURE_qml_xmllistmodel=OFF)
    fi
    "$P/bin/qt-cmake" -S "$module" -B "build-$module" "${common[@]}" "${extra[@]}"
    cmake --build "build-$module" --parallel "$(nproc)"
    cmake --install "build-$module"
done

# The tarball scripts/windows.sh unpacks: one folder, qt-6.4.2-mingw-w64/.
rm -rf qt-6.4.2-mingw-w64
mv prefix qt-6.4.2-mingw-w64
tar -cJf qt-6.4.2-mingw-w64.tar.xz qt-6.4.2-mingw-w64
echo "build-qt-windows: $work/qt-6.4.2-mingw-w64.tar.xz made in $(((SECONDS - started) / 60)) min"
