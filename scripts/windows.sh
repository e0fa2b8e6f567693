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

# Only the Windows libsodium may be found, never the build machine's own.
export PKG_CONFIG_LIBDIR=$qt/lib/pkgconfig
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
                                          -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$obj" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DUPDATER_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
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
# of InstallerProcess\ in the user's temporary folder, so it carries its own DLLs.
rm -rf "$shipped"
cmake --install "$obj" --prefix "$shipped" --strip >/dev/null
copy_dlls "$shipped" "$shipped/Updater.exe" "$shipped"/PublicPlugin/*.dll
copy_qt_plugins "$shipped"
copy_dlls "$shipped/InstallerProcess" "$shipped/InstallerProcess/SetupRunner.exe"
printf '[Paths]\nPrefix=.\n' >"$shipped/InstallerProcess/qt.conf"
check_closed "$shipped" "$shipped"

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
