#!/bin/sh
# The report on a console: secstatus.exe runs under Wine inside a real
# terminal (a tmux server of its own) against the stand-in serving
# console.scenario, and its screen is compared row by row while it waits;
# then Enter ends it with status 0.
#   console.sh SCENARIO TOOL_EXE RUNNER...
# RUNNER runs a Windows program under Wine, whose console draws UTF-8 into
# the terminal and has the code page 437.
set -eu
scenario=$1
tool=$2
shift 2

# The tmux server's socket and the tool's exit status live in a folder of the
# test's own, in the build tree. The socket is named relative to it: a
# socket's path has a length limit that a deep build folder would pass.
work=$(mktemp -d "$PWD/console.XXXXXX")
cp "$scenario" "$work/scenario.txt"
cd "$work"
# Named relative to the folder the tool runs in, which Wine maps as it maps
# any folder.
export WSC_SCENARIO=scenario.txt
# The terminal's own charset is UTF-8.
tmux="tmux -u -S ./tmux.socket -f /dev/null"
# The server, and the tool with it, must not outlive the test: a tool left
# waiting keeps the prefix's wscapi.dll in use.
trap '$tmux kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
trap 'exit 1' HUP INT PIPE TERM

# The rows as the terminal shows them, tabs expanded to column 8. Where a
# Windows console in code page 437 draws "?", Wine draws the character: the
# Chinese row is Wine's. The tool itself writes "?" for Hangul, which code
# page 936 lacks.
expected=$(cat <<'EOF'
Sec. Software Status:
        Defender: enabled (AV)
        火绒安全软件: disabled (AV)
        Café à la carte: temporarily disabled (FW)
        x?y: enabled (FW)
        100% %s %d %n %S %%: expired (ASW)
EOF
)

# A shell in the pane runs the tool and writes its exit status to a file:
# tmux itself does not always reap the process it started, and would then
# never tell.
$tmux new-session -d -s console -x 80 -y 12 \
    sh -c '"$@"; echo $? >status.part && mv status.part status' sh "$@" "$tool"

screen() { $tmux capture-pane -p -t console; }
pane() { $tmux display-message -p -t console "$1"; }
shows_report() { [ "$(screen)" = "$expected" ]; }
has_ended() { [ -e status ]; }

# Runs the check given until it holds, for 30 s at the most: Wine may take
# a moment to start a program or to end one. The caller looks again after.
within_30s() {
    tries=0
    until "$1"; do
        [ $tries -lt 300 ] || return 0
        sleep 0.1
        tries=$((tries + 1))
    done
}

within_30s shows_report
shown=$(screen)
if [ "$shown" != "$expected" ]; then
    echo "the console shows:" >&2
    printf '%s\n' "$shown" | sed 's/$/$/' >&2
    echo "expected:" >&2
    printf '%s\n' "$expected" | sed 's/$/$/' >&2
    exit 1
fi
sleep 0.5
if has_ended; then
    echo "the tool did not wait for a character" >&2
    exit 1
fi
# Below the report, blank rows all look alike: the cursor tells that the
# last line ended with exactly one line end.
cursor=$(pane '#{cursor_x},#{cursor_y}')
if [ "$cursor" != 0,6 ]; then
    echo "the tool waits with the cursor at $cursor, not at the start of row 6" >&2
    exit 1
fi

$tmux send-keys -t console Enter
within_30s has_ended
status=$(cat status 2>/dev/null || true)
if [ "$status" != 0 ]; then
    echo "after Enter the tool did not end with status 0: '$status'" >&2
    exit 1
fi
echo "the console showed the whole report while the tool waited; Enter ended it with status 0"
