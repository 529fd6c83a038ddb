# Sourced by scripts/demo and scripts/bench from the project root: builds
# everything and starts the Wine prefix with the stand-in Security Center
# installed; the prefix's server stops when the script exits.
scripts/packages
cmake --preset windows >/dev/null
cmake --build --preset windows >/dev/null

export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES=wscapi=n
sh tests/wine-prefix.sh start build/windows/tests/wscapi.dll
trap 'sh tests/wine-prefix.sh stop' EXIT

# The Windows form of a Linux path: Wine shows the file system as drive Z:.
windows_path() {
    printf 'Z:%s' "$1" | tr / '\\'
}
