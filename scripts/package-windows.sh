#!/usr/bin/env bash
# The portable Windows ZIP: dist/Stickwell-<version>-win64.zip, one folder Stickwell\ holding
# Stickwell.exe, the Qt and MinGW runtime DLLs it loads, Qt's Windows platform and style
# plugins, Qt's French translation and StickwellSettings\ with the shipped data. Unpacked
# anywhere writable (the box's folder, say), Stickwell.exe starts from there.
# Fails when the program imports a DLL that is neither Windows' own nor in the ZIP.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-win

scripts/build-windows.sh Stickwell
qt_prefix=$(tail -1 "$build/qt-prefix.txt")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "No project version in $build/CMakeCache.txt" >&2; exit 1; }

stage=$build/package
dir=$stage/Stickwell
rm -rf "$stage"
mkdir -p "$dir/platforms" "$dir/styles" "$dir/translations"

cp "$build/bin/Stickwell.exe" "$dir/"
cp "$qt_prefix"/bin/Qt6{Core,Gui,Widgets}.dll "$dir/"
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$dir/platforms/"
cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$dir/styles/"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  path=$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")
  [ -f "$path" ] || { echo "The MinGW runtime's $dll is missing" >&2; exit 1; }
  cp "$path" "$dir/"
done
cp /usr/share/qt6/translations/qtbase_fr.qm "$dir/translations/"
cp -r data/StickwellSettings "$dir/"
x86_64-w64-mingw32-strip "$dir"/*.exe "$dir"/*.dll "$dir"/*/*.dll

# Every DLL a shipped module imports is shipped, or one of Windows' own (Windows 10, which Qt 6
# needs).
system_dlls=" advapi32.dll api-ms-win-core-synch-l1-2-0.dll api-ms-win-core-winrt-l1-1-0.dll
  api-ms-win-core-winrt-string-l1-1-0.dll authz.dll comdlg32.dll d3d11.dll d3d9.dll dinput8.dll
  dwmapi.dll dxgi.dll gdi32.dll imm32.dll kernel32.dll mpr.dll msvcrt.dll netapi32.dll ole32.dll
  oleaut32.dll shcore.dll shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll version.dll
  winmm.dll ws2_32.dll wtsapi32.dll "
system_dlls=" $(echo "$system_dlls" | tr -s ' \n' '  ') "
shipped=" $(cd "$dir" && find . -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z' | tr '\n' ' ') "
bad=0
while IFS= read -r module; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$module" | sed -n 's/^\s*DLL Name: //p' |
    tr 'A-Z' 'a-z'); do
    case "$system_dlls$shipped" in
      *" $dll "*) ;;
      *) echo "${module#"$stage"/} imports $dll, neither Windows' own nor shipped" >&2; bad=1 ;;
    esac
  done
done < <(find "$dir" -iname '*.exe' -o -iname '*.dll')
[ "$bad" -eq 0 ] || exit 1

# A windowed program (no console, -remap too) carrying its version for Explorer.
headers=$(x86_64-w64-mingw32-objdump -p "$dir/Stickwell.exe")
grep -q '^Subsystem.*(Windows GUI)' <<<"$headers" ||
  { echo "Stickwell.exe is not a windowed (GUI subsystem) program" >&2; exit 1; }
texts=$(strings -el "$dir/Stickwell.exe")
grep -qx "$version" <<<"$texts" || { echo "Stickwell.exe carries no version $version" >&2; exit 1; }

mkdir -p dist
zip_file=$root/dist/Stickwell-$version-win64.zip
rm -f "$zip_file"
(cd "$stage" && zip -qr -X "$zip_file" Stickwell)
echo "$zip_file"
