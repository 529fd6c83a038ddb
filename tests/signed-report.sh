#!/bin/sh
# The programs signed by the release test print, under Wine, the very bytes
# and status of the unsigned one, against the stand-in serving SCENARIO:
#   signed-report.sh SCENARIO RELEASE_WORK_DIR RUNNER...
# RUNNER runs a Windows program under Wine.
set -eu
scenario=$1
work=$2
shift 2
cd "$work"
cp "$scenario" scenario.txt
# Named relative to the folder the tool runs in, which Wine maps as it maps
# any folder.
export WSC_SCENARIO=scenario.txt
for kind in unsigned pkcs12 pkcs11; do
    status=0
    "$@" "$kind/secstatus.exe" </dev/null >"$kind/report.txt" 2>&1 || status=$?
    echo "$status" >>"$kind/report.txt"
done
head -n 1 unsigned/report.txt | grep -q '^Sec\. Software Status:' || {
    echo "the unsigned program printed: $(cat unsigned/report.txt)" >&2
    exit 1
}
for kind in pkcs12 pkcs11; do
    cmp unsigned/report.txt "$kind/report.txt" || {
        echo "signed with the $kind key, the program printed: $(cat "$kind/report.txt")" >&2
        exit 1
    }
done
echo "signed or not, the same $(wc -l <unsigned/report.txt)-line report and status"
