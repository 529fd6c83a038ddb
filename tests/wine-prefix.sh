#!/bin/sh
# Starts, uses or stops the Wine prefix the tests run in (WINEPREFIX, inside
# the build tree, with TMPDIR there too for the server's socket). Its server
# stays 30 s after the last program ends, so that programs start fast during
# a run and nothing outlives a run, however the run is stopped.
#   wine-prefix.sh start STAND_IN_DLL   end what an interrupted run left, create
#                                       the prefix when needed, start its
#                                       server, install and register the stand-in
#   wine-prefix.sh run COMMAND...       run COMMAND with the server up
#   wine-prefix.sh stop                 stop this prefix's server now
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
: "${TMPDIR:?TMPDIR must name a folder beside the test prefix}"
export WINEPREFIX TMPDIR WINEDEBUG=-all

# Every program in the prefix runs without address space randomisation. With
# it, Wine fails to start about one program in 5,000 here: CreateProcess
# gives ERROR_INTERNAL_ERROR within milliseconds, the new process having died
# before its start-up was done. The setting passes to every child. Some
# containers forbid it; there the programs run as they are.
without_aslr=""
if setarch "$(uname -m)" -R true 2>/dev/null; then
    without_aslr="setarch $(uname -m) -R"
fi

# Starts the server unless it runs already: a run that paused for longer
# than its 30 s, on a busy machine say, needs a new one. The first program of
# a server starts Wine's own services, which keep that program's standard
# handles open: it gets none that a test runner reads.
start_server() {
    mkdir -p "$WINEPREFIX" "$TMPDIR"
    if wineserver -p30 </dev/null >/dev/null 2>&1; then
        WINEDLLOVERRIDES="mscoree,mshtml=" $without_aslr wine wineboot </dev/null >/dev/null 2>&1
    fi
}

# Ends this prefix's server and every program in it, and waits until they
# are gone.
stop_server() {
    wineserver -k </dev/null >/dev/null 2>&1 || true
}

case "${1:-}" in
start)
    standin=${2:?the stand-in wscapi.dll}
    # A stopped run may have left programs behind, one holding the stand-in
    # open perhaps.
    stop_server
    start_server
    system32=$WINEPREFIX/drive_c/windows/system32
    cp "$standin" "$system32/wscapi.dll"
    $without_aslr wine regsvr32 /s 'C:\windows\system32\wscapi.dll' </dev/null >/dev/null 2>&1
    ;;
run)
    shift
    start_server
    exec $without_aslr "$@"
    ;;
stop)
    stop_server
    ;;
*)
    echo "usage: wine-prefix.sh start STAND_IN_DLL | run COMMAND... | stop" >&2
    exit 2
    ;;
esac
