#!/bin/sh
# The names and version numbers of releases and snapshots, as
# cmake/version.cmake makes them, in the order they are made: each as the
# table says, and sorted back into that order from the reverse: the names by
# SemVer 2.0.0's precedence, the zips' names by `sort -V`, and the numbers
# as Windows compares them. (`sort -V` puts a string before any longer one
# that it begins, but for one that goes on with "~", which SemVer does not
# allow: so it takes a bare X.Y.Z-dev.N for later than X.Y.Z. In the zips'
# names, a release's "-win64" stands where a snapshot's "-dev" does.)
#   version-order.sh SOURCE_DIR CMAKE WORK_DIR
set -eu
source=$1
cmake=$2
. "$(dirname "$0")/steps.sh"
work=$(new_folder "$3")

# Each row: the version in project(), the snapshot ("-" for a tagged
# release), the name and the numbers; the rows in the order of their
# commits, a release's neighbours about it.
rows='1.0.0 - 1.0.0 1,0,0,0
1.0.0 9+g0123456789ab 1.0.1-dev.9+g0123456789ab 1,0,0,9
1.0.0 10+g23456789abcd 1.0.1-dev.10+g23456789abcd 1,0,0,10
1.0.1 - 1.0.1 1,0,1,0
1.0.1 131+gc9243f91a4e9 1.0.2-dev.131+gc9243f91a4e9 1,0,1,131
1.1.0 - 1.1.0 1,1,0,0
1.1.0 224+g4a2eeea69963 1.1.1-dev.224+g4a2eeea69963 1,1,0,224
1.1.0 65535+g0000000000ff 1.1.1-dev.65535+g0000000000ff 1,1,0,65535
1.1.0 65536+g000000000100 1.1.1-dev.65536+g000000000100 1,1,0,65535
1.1.0 70000+gfedcba987654 1.1.1-dev.70000+gfedcba987654 1,1,0,65535
1.1.1 - 1.1.1 1,1,1,0
1.9.0 - 1.9.0 1,9,0,0
1.9.0 5+g5555555555aa 1.9.1-dev.5+g5555555555aa 1,9,0,5
1.10.0 - 1.10.0 1,10,0,0
2.0.0 - 2.0.0 2,0,0,0'
printf '%s\n' "$rows" | while read -r version snapshot label numbers; do
    [ "$snapshot" != - ] || snapshot=""
    made=$("$cmake" -DVERSION="$version" -DSNAPSHOT="$snapshot" -P "$source/cmake/version.cmake")
    [ "$made" = "$label $numbers" ] ||
        fail "version $version, snapshot '$snapshot': named and numbered '$made', not '$label $numbers'"
done

# A's precedence against B's by SemVer 2.0.0: the build metadata ignored,
# then MAJOR.MINOR.PATCH by number, a pre-release before its release, its
# identifiers one by one, digits alone by number and before others, others
# in ASCII order, and more identifiers after fewer.
semver_sort() {
    LC_ALL=C awk '
    function compare(a, b,   ac, bc, ap, bp, i, n, m, x, y) {
        sub(/\+.*/, "", a); sub(/\+.*/, "", b)
        ap = index(a, "-") ? substr(a, index(a, "-") + 1) : ""
        bp = index(b, "-") ? substr(b, index(b, "-") + 1) : ""
        sub(/-.*/, "", a); sub(/-.*/, "", b)
        split(a, ac, "."); split(b, bc, ".")
        for (i = 1; i <= 3; i++)
            if (ac[i] + 0 != bc[i] + 0) return ac[i] + 0 < bc[i] + 0 ? -1 : 1
        if (ap == "" || bp == "") return (ap == "") - (bp == "")
        n = split(ap, x, "."); m = split(bp, y, ".")
        for (i = 1; i <= n && i <= m; i++) {
            if (x[i] ~ /^[0-9]+$/ && y[i] ~ /^[0-9]+$/) {
                if (x[i] + 0 != y[i] + 0) return x[i] + 0 < y[i] + 0 ? -1 : 1
            } else if (x[i] ~ /^[0-9]+$/) return -1
            else if (y[i] ~ /^[0-9]+$/) return 1
            else if (x[i] "" != y[i] "") return x[i] "" < y[i] "" ? -1 : 1
        }
        return (n > m) - (n < m)
    }
    { line[NR] = $0 }
    END {
        for (i = 2; i <= NR; i++)
            for (j = i; j > 1 && compare(line[j], line[j - 1]) < 0; j--) {
                t = line[j]; line[j] = line[j - 1]; line[j - 1] = t
            }
        for (i = 1; i <= NR; i++) print line[i]
    }'
}
# The comparison itself, on SemVer's own example of precedence.
semver_example='1.0.0-alpha
1.0.0-alpha.1
1.0.0-alpha.beta
1.0.0-beta
1.0.0-beta.2
1.0.0-beta.11
1.0.0-rc.1
1.0.0'
[ "$(printf '%s\n' "$semver_example" | tac | semver_sort)" = "$semver_example" ] ||
    fail "the SemVer comparison orders SemVer's example as: $(printf '%s\n' "$semver_example" | tac | semver_sort)"

names=$(printf '%s\n' "$rows" | cut -d ' ' -f 3)
numbers=$(printf '%s\n' "$rows" | cut -d ' ' -f 4)
in_order() { # HOW SORTED WHAT
    [ "$2" = "$3" ] || fail "$1 orders them
$2
not
$3"
    echo "$1: in order"
}
in_order "SemVer's precedence" "$(printf '%s\n' "$names" | tac | semver_sort)" "$names"
zips=$(printf 'secstatus-%s-win64.zip\n' $names)
in_order "sort -V, of the zips' names" "$(printf '%s\n' "$zips" | tac | sort -V)" "$zips"
in_order "the version resource's numbers" "$(printf '%s\n' "$numbers" | tac | sort -t , -k 1,1n -k 2,2n -k 3,3n -k 4,4n)" \
    "$numbers"

# Refused: a snapshot whose next patch the resource cannot hold, and one
# not of a count and 12 hex digits.
for refused in "1.0.65535 7+g0123456789ab|would be named for 1.0.65536" "1.0.0 7+g0123456789a|is not N+gCOMMIT" \
    "1.0.0 0+g0123456789ab|is not N+gCOMMIT"; do
    version=${refused%% *}
    snapshot=${refused#* }
    saying=${snapshot#*|}
    snapshot=${snapshot%|*}
    ! "$cmake" -DVERSION="$version" -DSNAPSHOT="$snapshot" -P "$source/cmake/version.cmake" >/dev/null 2>"$work/log" ||
        fail "version $version, snapshot $snapshot: named"
    # CMake wraps its messages' lines.
    tr -s ' \n' '  ' <"$work/log" | grep -q -F "$saying" ||
        fail "version $version, snapshot $snapshot: refused without saying \"$saying\": $(cat "$work/log")"
    echo "refused: version $version, snapshot $snapshot"
done
