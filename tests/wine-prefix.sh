#!/bin/sh
# Starts or stops the Wine prefix the tests run in (WINEPREFIX, inside the
# build tree), with a persistent wineserver so that each program starts fast.
#   wine-prefix.sh start STAND_IN_DLL   create the prefix when needed, start its
#                                       server, install and register the stand-in
#   wine-prefix.sh stop                 stop this prefix's server only
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
export WINEPREFIX WINEDEBUG=-all

case "${1:-}" in
start)
    standin=${2:?the stand-in wscapi.dll}
    mkdir -p "$WINEPREFIX"
    # Fails only when this prefix's server is running already, which serves.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    # The first program of a session starts Wine's own services, which keep
    # its standard handles open: give it none that a test runner reads.
    WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot </dev/null >/dev/null 2>&1
    system32=$WINEPREFIX/drive_c/windows/system32
    cp "$standin" "$system32/wscapi.dll"
    wine regsvr32 /s 'C:\windows\system32\wscapi.dll' </dev/null >/dev/null 2>&1
    ;;
stop)
    wineserver -k || true
    ;;
*)
    echo "usage: wine-prefix.sh start STAND_IN_DLL | stop" >&2
    exit 2
    ;;
esac
