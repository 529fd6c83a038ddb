# Sourced by scripts/demo and scripts/bench from the project root: builds
# everything and starts the Wine prefix with the stand-in Security Center
# installed. The prefix's server ends by itself 30 s after the last program.
scripts/packages
cmake --preset windows >/dev/null
cmake --build --preset windows >/dev/null

export WINEPREFIX="$PWD/build/windows/wineprefix" TMPDIR="$PWD/build/windows/wine-tmp"
export WINEDEBUG=-all WINEDLLOVERRIDES=wscapi=n
sh tests/wine-prefix.sh start build/windows/tests/wscapi.dll

# The Windows form of a Linux path: Wine shows the file system as drive Z:.
windows_path() {
    printf 'Z:%s' "$1" | tr / '\\'
}
