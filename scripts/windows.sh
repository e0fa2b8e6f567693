#!/usr/bin/env bash
# Cross-builds the updater for 64-bit Windows with mingw-w64 and lays out the folder a vendor ships,
# with everything Windows needs beside the executables (what windeployqt copies), then zips it.
#
#   scripts/windows.sh [<Qt for Windows folder>]
#
# The Qt for Windows is the tarball qt-6.4.2-mingw-w64.tar.xz in the given folder (default:
# ../shared/windows beside the repository), as scripts/build-qt-windows.sh makes it in its work
# folder; it is unpacked into the build folder, never used in place. Output, in
# ${WINDOWS_BUILD_DIR:-build-windows}:
#   Updater/                the shipped folder (Updater.exe, PublicPlugin\, InstallerProcess\, Qt)
#   Updater-windows-x64.zip that folder zipped
#   programs/               the test programs (minimal host, test host, package, dialog pictures)
#                           with the same DLLs, for the wine tests
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
shared=$(realpath -m "${1:-$source/../shared/windows}")
tarball=$shared/qt-6.4.2-mingw-w64.tar.xz
if [[ ! -f $tarball ]]; then
    echo "windows: no Qt for Windows at $tarball; make it with" \
         "scripts/build-qt-windows.sh <sources folder> <work folder> (docs/shipping.md says where" \
         "the sources come from), then run scripts/windows.sh <work folder>" >&2
    exit 1
fi
out=$(realpath -m "${WINDOWS_BUILD_DIR:-build-windows}")
qt=$out/qt-6.4.2-mingw-w64
obj=$out/obj
shipped=$out/Updater
programs=$out/programs
started=$SECONDS
mkdir -p "$out"

# Qt for Windows: unpacked once per tarball (its digest marks which one is there).
digest=$(sha256sum "$tarball" | cut -d' ' -f1)
if [[ $(cat "$qt/.tarball-sha256" 2>/dev/null) != "$digest" ]]; then
    rm -rf "$qt"
    tar -xJf "$tarball" -C "$out"
    echo "$digest" >"$qt/.tarball-sha256"
fi

# libsodium's static library, so that the launcher carries no libsodium DLL: the one of a Qt for
# Windows made by scripts/build-qt-windows.sh, or else one built once into the build folder from
# Debian's source with the same mingw (a minute or two).
static_sodium() {
    local prefix=$out/libsodium-mingw work=$out/libsodium-source
    local -a sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    [[ -f $qt/lib/libsodium.a ]] && { echo "$qt/lib/libsodium.a"; return; }
    [[ -f $prefix/lib/libsodium.a ]] && { echo "$prefix/lib/libsodium.a"; return; }
    rm -rf "$work" "$prefix"
    mkdir -p "$work"
    if ! grep -rqs '^deb-src\|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        # Signed by the same key as the machine's own lines: apt refuses two keys for one source.
        echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
             "http://deb.debian.org/debian bookworm main" |
            "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/updater-deb-src.list >/dev/null
        "${sudo_cmd[@]}" apt-get update -qq
    fi
    # dpkg-source applies Debian's patches (its security fixes); the source has no configure yet.
    (cd "$work" && apt-get source --download-only libsodium >"$work/build.log" 2>&1 &&
        dpkg-source -x libsodium_*.dsc sodium >>"$work/build.log" 2>&1 && cd sodium &&
        ./autogen.sh -s >>"$work/build.log" 2>&1 && ./configure --host=x86_64-w64-mingw32 --prefix="$prefix" --disable-shared --enable-static \
            CC=x86_64-w64-mingw32-gcc-posix >>"$work/build.log" 2>&1 &&
        nice make -j"${WINDOWS_BUILD_JOBS:-2}" >>"$work/build.log" 2>&1 &&
        make install >>"$work/build.log" 2>&1) ||
        { echo "windows: libsodium's static library did not build (log $work/build.log)" >&2; exit 1; }
    echo "$prefix/lib/libsodium.a"
}
sodium_static=$(static_sodium)

# Only the Windows libsodium may be found, never the build machine's own.
export PKG_CONFIG_LIBDIR=$qt/lib/pkgconfig
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
                                          -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$obj" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DSODIUM_STATIC_LIBRARY="$sodium_static" -DUPDATER_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
nice cmake --build "$obj" --parallel "${WINDOWS_BUILD_JOBS:-2}"

mingw_runtime=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
wine_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows

imports() {
    x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'
}

# Where a DLL we ship comes from: Qt's and libsodium's, or the mingw runtime's. None for Windows'
# own DLLs.
dll_source() {
    local folder
    for folder in "$qt/bin" "${mingw_runtime[@]}"; do
        [[ -f $folder/$1 ]] && { echo "$folder/$1"; return 0; }
    done
    return 1
}

# Copies into folder $1 every DLL the given programs and libraries load, and what those load in
# turn, stripped of their debugging information.
copy_dlls() {
    local folder=$1 file dll from
    shift
    local -a queue=("$@")
    while ((${#queue[@]})); do
        file=${queue[0]}
        queue=("${queue[@]:1}")
        for dll in $(imports "$file"); do
            [[ -f $folder/$dll ]] && continue
            from=$(dll_source "$dll") || continue
            x86_64-w64-mingw32-strip --strip-unneeded -o "$folder/$dll" "$from"
            queue+=("$folder/$dll")
        done
    done
}

# Qt's plug-ins (the Windows platform, the widget style, image formats, TLS, input) in the layout
# Qt finds beside the executable, and the QML modules the dialogs import (QtQuick with Controls,
# Templates, Layouts and Window, and QtQml under them), with their own DLLs.
copy_qt_plugins() {
    local folder=$1 plugin
    mkdir -p "$folder/platforms"
    cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
    for plugin in styles imageformats tls generic; do
        cp -r "$qt/plugins/$plugin" "$folder/"
    done
    mkdir -p "$folder/qml"
    cp -r "$qt/qml/QtQml" "$qt/qml/QtQuick" "$folder/qml/"
    rm -rf "$folder/qml/QtQuick/tooling"
    find "$folder/qml" -name '*.qmltypes' -delete
    find "$folder" -mindepth 2 -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} \;
    copy_dlls "$folder" $(find "$folder" -mindepth 2 -name '*.dll')
    # Qt's paths start at the executable's folder, not at one above it (Qt's own layout).
    printf '[Paths]\nPrefix=.\n' >"$folder/qt.conf"
}

# Every DLL a program or library of folder $1 loads lies in its own folder, in the folder it is
# started from ($2), or is one of Windows' own.
check_closed() {
    local folder=$1 base=$2 file dll
    while read -r file; do
        for dll in $(imports "$file"); do
            [[ -f $(dirname "$file")/$dll || -f $base/$dll ]] && continue
            [[ -f $wine_dlls/${dll,,} || ${dll,,} == api-ms-win-* ]] && continue
            echo "windows: $file loads $dll, which is neither shipped nor Windows' own" >&2
            return 1
        done
    done < <(find "$folder" -name '*.dll' -o -name '*.exe')
}

# The shipped folder: what cmake --install lays out, then the DLLs. The launcher runs from a copy
# of InstallerProcess\ in the user's temporary folder: it is linked to need no DLL but Windows'
# own (the C++ runtime and libsodium inside it), which the second check_closed proves.
rm -rf "$shipped"
cmake --install "$obj" --prefix "$shipped" --strip >/dev/null
copy_dlls "$shipped" "$shipped/Updater.exe" "$shipped"/PublicPlugin/*.dll
copy_qt_plugins "$shipped"
check_closed "$shipped" "$shipped"
check_closed "$shipped/InstallerProcess" "$shipped/InstallerProcess"

# The test programs, beside a copy of the same DLLs.
rm -rf "$programs"
mkdir -p "$programs"
for program in minimal-host testhost render-dialogs RecordingSetup crashinjector; do
    cp "$obj/bin/$program.exe" "$programs/"
done
copy_dlls "$programs" "$programs"/*.exe
copy_qt_plugins "$programs"
check_closed "$programs" "$programs"

zip=$out/Updater-windows-x64.zip
rm -f "$zip"
(cd "$out" && cmake -E tar cf "$zip" --format=zip Updater)
echo "windows: shipped folder $shipped: $(du -sh --apparent-size "$shipped" | cut -f1)" \
     "($(du -sb --apparent-size "$shipped" | cut -f1) bytes)," \
     "$(find "$shipped" -type f | wc -l) files; zipped $zip: $(du -h --apparent-size "$zip" | cut -f1)" \
     "($(stat -c %s "$zip") bytes); built in $((SECONDS - started)) s"
