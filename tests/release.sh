#!/bin/sh
# The release as a maintainer makes it, in a repository of the source made
# in the test's folder, and one table of further releases, each made as a
# maintainer might, and what each must give:
# - the very zip of the first release: from another folder, under another
#   umask and time zone, in a clone with core.autocrlf=true, with the build
#   and zip variables of the environment set, and by another user;
# - a signature made with a PKCS#12 file or a key on a SoftHSM2 token,
#   timestamped by a local RFC 3161 server, that verifies against a
#   throwaway root with a SHA-256 digest and leaves the unsigned bytes
#   beneath, for the key's own certificate whatever the chain's order, also
#   with a password file written on Windows;
# - no zip, and a message that names the fault, for a tree that git's
#   configuration or bits hide changes in or export otherwise, misspelt
#   variables, a misnamed key file, a wrong password or PIN (not shown), an
#   expired certificate, a PKCS#12 file without its intermediate, also with
#   the intermediate given among the roots, a TLS server's certificate, and
#   a timestamp server under no root given;
# - interrupted while a timestamp server is silent, an end at once, with no
#   zip and nothing left running.
# Each row is a test of its own (tests/CMakeLists.txt reads the list), so
# that the rows run side by side:
#   release.sh rows                            the rows, KIND|TITLE a line
#   release.sh first SOURCE_DIR WORK_DIR       the repository and its release
#   release.sh keys SOURCE_DIR WORK_DIR        the keys and the token
#   release.sh row SOURCE_DIR WORK_DIR TITLE   the row of that title, in
#                                              clones of its own, with
#                                              timestamp servers of its own
# WORK_DIR keeps the repository, the keys, the unsigned release and the
# signed ones, which the package, signed_report, signature_status and
# verify_release tests check.
set -eu
usage() {
    echo "usage: release.sh rows | first|keys SOURCE_DIR WORK_DIR | row SOURCE_DIR WORK_DIR TITLE" >&2
    exit 2
}
mode=${1-}
case $mode in
rows) set +u ;; # the rows' commands are listed, never run
first | keys) [ $# -eq 3 ] || usage ;;
row) [ $# -eq 4 ] || usage ;;
*) usage ;;
esac
source=${2-}
work=${3-}
selected=${4-}
servers=""
session=""
others=""
trap 'for server in $servers "-$session"; do kill "$server" 2>/dev/null || true; done
      [ -z "$others" ] || rm -rf "$others"' EXIT
trap 'exit 1' HUP INT PIPE TERM
# The timestamp servers are on this machine.
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
fail() {
    echo "$*" >&2
    exit 1
}
. "$(dirname "$0")/steps.sh"
if [ "$mode" != rows ]; then
    mkdir -p "$work"
    work=$(cd "$work" && pwd)
fi
pki="$work/pki"
export GIT_AUTHOR_NAME=secstatus GIT_AUTHOR_EMAIL=secstatus@example.org GIT_AUTHOR_DATE=@1765000000
export GIT_COMMITTER_NAME=secstatus GIT_COMMITTER_EMAIL=secstatus@example.org GIT_COMMITTER_DATE=@1766000000

# A repository of the source as it stands, history and build folders left
# out, with one commit of fixed author and times: written before it was
# committed, as after a rebase, so that only the commit's time can be the
# zip's. Then the first release, which the others must give byte for byte;
# its folder `unsigned` names the zip for every test.
first() {
    rm -rf "$work/repository" "$work/unsigned" "$work/rows"
    log="$work/step.log"
    repository="$work/repository"
    mkdir "$repository"
    step "copy the source" copy_source "$source" "$repository"
    step "make a repository of the source" sh -c 'cd "$1" && git -c init.defaultBranch=main init -q &&
                                                  git add -A && git commit -q -m "The source under test"' sh "$repository"
    step "make the release" "$repository/scripts/release"
    name=$(release_name "$repository/build/release")
    mkdir "$work/unsigned"
    cp "$repository/build/release/$name.zip" "$repository/build/release/$name.zip.sha256" "$work/unsigned/"
    unzip -qq "$work/unsigned/$name.zip" secstatus.exe -d "$work/unsigned"
    echo "the release $name"
}

# A throwaway root, with an intermediate that signs the code-signing key, so
# that a signature verifies only when it carries the chain; and a timestamp
# key under the root.
keys() {
    rm -rf "$pki"
    mkdir "$pki"
    log="$pki/step.log"
    step "make the root" openssl req -x509 -newkey rsa:2048 -nodes -keyout "$pki/root.key" -out "$pki/root.pem" \
        -days 2 -subj "/CN=secstatus test root" -addext basicConstraints=critical,CA:TRUE \
        -addext keyUsage=critical,keyCertSign,cRLSign
    issue intermediate root "basicConstraints=critical,CA:TRUE,pathlen:0;keyUsage=critical,keyCertSign,cRLSign"
    issue signer intermediate "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;extendedKeyUsage=codeSigning"
    issue timestamp root "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;extendedKeyUsage=critical,timeStamping"
    cat "$pki/signer.pem" "$pki/intermediate.pem" >"$pki/chain.pem"
    printf 'a pass phrase\n' >"$pki/password"
    step "make the PKCS#12 file" openssl pkcs12 -export -in "$pki/signer.pem" -inkey "$pki/signer.key" \
        -certfile "$pki/intermediate.pem" -passout "file:$pki/password" -out "$pki/signer.p12"
    misissued
    # The same key on a software token, which each row copies.
    mkdir "$pki/tokens"
    token "$pki"
    step "make the token" softhsm2-util --init-token --free --label secstatus --so-pin 87654321 --pin 4321
    step "convert the key" openssl pkcs8 -topk8 -nocrypt -in "$pki/signer.key" -out "$pki/signer.p8"
    step "put the key on the token" softhsm2-util --import "$pki/signer.p8" --token secstatus --label signer --id 01 \
        --pin 4321
    timestamp_keys
    echo "the keys and the token"
}
issue() { # NAME ISSUER EXTENSIONS
    printf '%s\n' "$3" | tr ';' '\n' >"$pki/$1.ext"
    step "make the $1 key" openssl req -newkey rsa:2048 -nodes -keyout "$pki/$1.key" -out "$pki/$1.csr" \
        -subj "/CN=secstatus test $1"
    step "issue the $1 certificate" openssl x509 -req -in "$pki/$1.csr" -CA "$pki/$2.pem" -CAkey "$pki/$2.key" \
        -CAcreateserial -days 2 -extfile "$pki/$1.ext" -out "$pki/$1.pem"
}
# SoftHSM2's configuration for the tokens in FOLDER/tokens.
token() { # FOLDER
    export SOFTHSM2_CONF="$1/softhsm2.conf"
    printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$1/tokens" >"$SOFTHSM2_CONF"
}

# Certificates for the signer's key that no release may use: a TLS server's,
# and an expired one. openssl x509 cannot back-date; openssl ca can. It runs
# in the folder and names its files relative to it, as its configuration
# cannot carry every folder's name.
misissued() {
    cat >"$pki/ca.cnf" <<'CONF'
[ ca ]
default_ca = intermediate
[ intermediate ]
certificate = intermediate.pem
private_key = intermediate.key
database = ca.index
serial = ca.serial
new_certs_dir = .
default_md = sha256
default_days = 2
policy = any
unique_subject = no
[ any ]
commonName = supplied
CONF
    : >"$pki/ca.index"
    echo 1000 >"$pki/ca.serial"
    misissue server "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature,keyEncipherment;extendedKeyUsage=serverAuth"
    misissue expired "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;extendedKeyUsage=codeSigning" \
        -startdate 20250101000000Z -enddate 20250102000000Z
    # The chains given intermediate first, roots given with the
    # intermediate, a PKCS#12 file of the expired certificate, one without
    # the intermediate, and a password file with CRLF.
    cat "$pki/intermediate.pem" "$pki/signer.pem" >"$pki/reversed.pem"
    cat "$pki/intermediate.pem" "$pki/server.pem" >"$pki/server-reversed.pem"
    cat "$pki/root.pem" "$pki/intermediate.pem" >"$pki/root-and-intermediate.pem"
    step "make the expired PKCS#12 file" openssl pkcs12 -export -in "$pki/expired.pem" -inkey "$pki/signer.key" \
        -certfile "$pki/intermediate.pem" -passout "file:$pki/password" -out "$pki/expired.p12"
    step "make the PKCS#12 file without its intermediate" openssl pkcs12 -export -in "$pki/signer.pem" \
        -inkey "$pki/signer.key" -passout "file:$pki/password" -out "$pki/alone.p12"
    printf 'a pass phrase\r\n' >"$pki/password-crlf"
}
misissue() { # NAME EXTENSIONS [DATES...]: a certificate for the signer's key
    printf '%s\n' "$2" | tr ';' '\n' >"$pki/$1.ext"
    step "ask for the $1 certificate" openssl req -new -key "$pki/signer.key" -subj "/CN=secstatus test $1" \
        -out "$pki/$1.csr"
    certificate=$1
    shift 2
    step "issue the $certificate certificate" sh -c 'cd "$1" && shift && exec openssl ca -batch -config ca.cnf -notext "$@"' \
        sh "$pki" -in "$certificate.csr" -out "$certificate.pem" -extfile "$certificate.ext" "$@"
}

# The timestamp servers' files, in folders that each row copies: one with a
# key under the root, and a stranger's, whose key is under no root the
# release is given. The servers name their files relative to their folder:
# OpenSSL's configuration cannot carry every folder's name.
timestamp_keys() {
    mkdir "$pki/timestamp" "$pki/stranger"
    cat >"$pki/timestamp/tsa.cnf" <<'EOF'
[ tsa ]
default_tsa = test
[ test ]
serial = timestamp.serial
signer_cert = timestamp.pem
signer_key = timestamp.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.57264.1
digests = sha256
accuracy = secs:1
ess_cert_id_alg = sha256
EOF
    cp "$source/tests/timestamp-reply.sh" "$pki/timestamp/"
    cp "$pki/timestamp.pem" "$pki/timestamp.key" "$pki/timestamp/"
    cp "$pki/timestamp/tsa.cnf" "$pki/timestamp/timestamp-reply.sh" "$pki/stranger/"
    step "make the stranger's timestamp key" openssl req -x509 -newkey rsa:2048 -nodes \
        -keyout "$pki/stranger/timestamp.key" -out "$pki/stranger/timestamp.pem" -days 2 \
        -subj "/CN=secstatus test stranger" -addext basicConstraints=critical,CA:FALSE \
        -addext keyUsage=critical,digitalSignature -addext extendedKeyUsage=critical,timeStamping
}

# A row's own folder, named for its title.
here="$work/rows/$(printf '%s' "$selected" | tr -c 'A-Za-z0-9' '_')"
log="$here/step.log"
repository="$here/repository"
zip=""
again="$here/it's a 副本"
crlf="$here/autocrlf"
other=""
shims="$here/shims"
release="$repository/scripts/release"

# What a row starts from: its clones of the repository, its copy of the
# token, and its timestamp servers.
prepare_row() {
    rm -rf "$here"
    mkdir -p "$here"
    name=$(release_name "$work/unsigned")
    zip="$repository/build/release/$name.zip"
    step "clone the repository" git clone -q "$work/repository" "$repository"
    step "clone the repository again" git clone -q "$work/repository" "$again"
    step "clone the repository with core.autocrlf=true" git clone -q -c core.autocrlf=true "$work/repository" "$crlf"
    # Another user's clone, in a folder of the system's: the test's folder
    # may be one that only its owner can reach, as under /root.
    if [ "$(id -u)" -eq 0 ]; then
        others=$(mktemp -d)
        chmod 0755 "$others"
        other="$others/another user's"
        step "clone the repository for nobody" git clone -q --no-hardlinks "$work/repository" "$other"
        chown -R nobody "$other"
    fi
    cp -R "$pki/tokens" "$here/tokens"
    token "$here"
    servers_of_the_row
}

# The timestamp servers, each on a port the system chooses, which socat
# names: one that answers, one whose key is under no root given, and one
# that takes the connection and never answers. Each runs in a folder of the
# row's own, with a serial of its own. timeout ends them, however the test
# is stopped, once the 300 s that ctest gives a test are over; and none
# holds the test's output, which ctest waits for. The log is made before the
# server starts, which may be later than `url` first reads it.
serve() { # FOLDER LOG SOCAT_ARGUMENT...: starts a server, whose process is `pid`
    : >"$1/$2"
    (cd "$1" && shift 2 && exec timeout 300 socat -d -d "$@") </dev/null >/dev/null 2>"$1/$2" 3>&- &
    pid=$!
    servers="$servers $pid"
}
url() { # LOG PID: the server's URL, once it listens
    port=""
    until [ -n "$port" ]; do
        kill -0 "$2" 2>/dev/null || fail "socat ended: $(cat "$1")"
        sleep 0.05
        port=$(sed -n 's/.* listening on .*:\([0-9][0-9]*\)$/\1/p' "$1")
    done
    echo "http://127.0.0.1:$port/"
}
servers_of_the_row() {
    cp -R "$pki/timestamp" "$pki/stranger" "$here/"
    echo 01 >"$here/timestamp/timestamp.serial"
    echo 01 >"$here/stranger/timestamp.serial"
    serve "$here/timestamp" socat.log TCP-LISTEN:0,bind=127.0.0.1,reuseaddr,fork SYSTEM:'sh timestamp-reply.sh'
    timestamp=$pid
    serve "$here/stranger" socat.log TCP-LISTEN:0,bind=127.0.0.1,reuseaddr,fork SYSTEM:'sh timestamp-reply.sh'
    stranger=$pid
    serve "$here" silent.log -u TCP-LISTEN:0,bind=127.0.0.1,reuseaddr OPEN:/dev/null
    silent=$pid
    timestamp_url=$(url "$here/timestamp/socat.log" "$timestamp")
    stranger_url=$(url "$here/stranger/socat.log" "$stranger")
    silent_url=$(url "$here/silent.log" "$silent")
}

case $mode in
first | keys)
    "$mode"
    exit 0
    ;;
row)
    # A row that cannot be run here says so on the test's output and ends
    # with status 77, which ctest reports as skipped.
    exec 3>&1
    prepare_row
    ;;
esac
skip() { # WHY
    echo "skipped: $*" >&3
    exit 77
}

# The two keys, each named as a maintainer names it, for a command, with the
# root to verify against and the timestamp server.
with_pkcs12() {
    env SECSTATUS_SIGN_PKCS12="$pki/signer.p12" SECSTATUS_SIGN_ROOTS="$pki/root.pem" \
        SECSTATUS_SIGN_TIMESTAMP_URL="$timestamp_url" "$@"
}
with_token() {
    env SECSTATUS_SIGN_PKCS11_KEY="pkcs11:token=secstatus;object=signer" \
        SECSTATUS_SIGN_PKCS11_MODULE=/usr/lib/softhsm/libsofthsm2.so SECSTATUS_SIGN_CERTS="$pki/chain.pem" \
        SECSTATUS_SIGN_ROOTS="$pki/root.pem" SECSTATUS_SIGN_TIMESTAMP_URL="$timestamp_url" "$@"
}
# The release with the repository changed by the shell command CHANGE, then
# put back by UNDO.
in_tree() { # CHANGE UNDO
    (cd "$repository" && eval "$1") >/dev/null
    status=0
    "$release" || status=$?
    (cd "$repository" && eval "$2") >/dev/null
    return "$status"
}
as_nobody() {
    [ -n "$other" ] || skip "the release by another user, which needs root to be made"
    setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups env HOME=/nonexistent "$@"
}
# The PIN in the environment of no program but the two scripts: each
# program that they start by name, from the folder `shims` put first in
# PATH, records its own.
shimmed() { # COMMAND...
    mkdir "$shims"
    for program in git dpkg-query openssl osslsigncode timeout env cmake tar zip sed sha256sum cp mv; do
        printf '#!/bin/sh\n%s >>"$SHIMS_LOG"\nexec %s "$@"\n' "$(command -v env)" "$(command -v "$program")" \
            >"$shims/$program"
        chmod +x "$shims/$program"
    done
    "$@" || return
    [ -s "$shims/environments" ] && ! grep -q '^SECSTATUS_SIGN_PASSWORD=' "$shims/environments" || {
        echo "the release $title handed the PIN to a program that does not read it" >&2
        return 1
    }
}


# What a signed release must be: signed for the key's own certificate, with
# SHA-256 digests, as the signature says; verifying against the root and
# timestamped; the unsigned bytes beneath.
signed() { # KIND
    grep -q '^signed .* for subject=.*secstatus test signer$' "$log" ||
        fail "the release $title named another signer: $(cat "$log")"
    rm -rf "$work/$1"
    mkdir "$work/$1"
    cp "$zip" "$work/$1/"
    unzip -qq "$zip" secstatus.exe -d "$work/$1"
    osslsigncode verify -CAfile "$pki/root.pem" -TSA-CAfile "$pki/root.pem" -in "$work/$1/secstatus.exe" \
        >"$work/$1/verify.log" 2>&1 || {
        tail -n 20 "$work/$1/verify.log" >&2
        fail "the signature of the release $title does not verify"
    }
    grep -q 'Timestamp Server Signature verification: ok' "$work/$1/verify.log" ||
        fail "the signature of the release $title has no timestamp that verifies"
    # The program's digest, and the signer's.
    grep -q '^Message digest algorithm  : SHA256$' "$work/$1/verify.log" &&
        grep -q '^[[:space:]]*Message digest algorithm: SHA256$' "$work/$1/verify.log" ||
        fail "the release $title: the signature's digests are not SHA-256: $(grep -i 'digest algorithm' "$work/$1/verify.log")"
    osslsigncode remove-signature -in "$work/$1/secstatus.exe" -out "$work/$1/unsigned.exe" >/dev/null
    cmp "$work/$1/unsigned.exe" "$work/unsigned/secstatus.exe" ||
        fail "the release $title: without its signature, the program is not the unsigned one"
}
# An interrupted release: Ctrl-C's SIGINT to its process group once it waits
# for the silent timestamp server. It must end at once, and nothing of its
# session may be left running: a program that puts itself in a process group
# of its own, which Ctrl-C misses, stays in it. Started in a session of its
# own, and with SIGINT handled as in a terminal, not ignored as for `&`.
interrupted() { # PROGRAM [ARGUMENT...]
    # Its scratch folders go where they can be seen to go again.
    mkdir "$here/interrupted-tmp"
    env --default-signal=INT TMPDIR="$here/interrupted-tmp" setsid "$@" >"$log" 2>&1 &
    started=$!
    session=$started
    until grep -q 'accepting connection' "$here/silent.log"; do
        kill -0 "$started" 2>/dev/null || {
            tail -n 20 "$log" >&2
            fail "the release $title ended before it asked the silent server for a timestamp"
        }
        sleep 0.1
    done
    begun=$(date +%s)
    kill -INT "-$started"
    status=0
    wait "$started" || status=$?
    took=$(($(date +%s) - begun))
    [ "$took" -le 5 ] || fail "the release $title took $took s to end"
    # Fields after the name: state, parent, group, session. A zombie has ended.
    left=$(cat /proc/[0-9]*/stat 2>/dev/null | awk -v session="$started" '{ line = $0; sub(/.*\) /, "", line);
        split(line, field, " "); if (field[4] == session && field[1] != "Z") print $1, $2 }')
    [ -z "$left" ] || fail "the release $title left these running: $left"
    left=$(ls -A "$here/interrupted-tmp")
    [ -z "$left" ] || fail "the release $title left its scratch folders: $left"
    return "$status"
}

# The table. Each row: what the release must give, the case, what that
# needs, and the command that makes the release. A subject is matched by its
# common name alone: how a name is printed is OpenSSL's choice.
#   same FOLDER          the first release's zip, in FOLDER/build/release
#   signed KIND          a signature as `signed` checks it, kept in WORK_DIR/KIND
#   refused SAYING       a failure that says SAYING, shows no secret, and
#                        leaves no zip or checksum
#   interrupted -        a failure as `interrupted` makes and checks it,
#                        leaving no zip or checksum
# A new row is one `row` line below, its title new: its test, `release:
# TITLE`, is made when CMake next configures, which a build does once this
# file has changed. Each row has its own folder $here, and in it its own
# $repository (and $release in it), $again, $crlf, $shims, token and servers
# ($timestamp_url, $stranger_url, $silent_url); $other is its own too. The
# keys in $pki and the first release in $work/unsigned are only read.
# Each title once, since it names the row's test and, in a folder's name,
# its folder; and none with a `;`, which would split the test's name in two.
listed() { # KIND TITLE
    folder=$(printf '%s' "$2" | tr -c 'A-Za-z0-9' '_')
    case $2 in *';'*) fail "the title \"$2\" holds a ';'" ;; esac
    ! printf '%s\n' "$titles" | grep -q -x -F -e "$folder" || fail "two rows are titled alike: \"$2\""
    titles="$titles
$folder"
    printf '%s|%s\n' "$1" "$2"
}
# A failed release shows no secret and leaves no zip or checksum.
nothing_shipped() {
    ! grep -q -e 'pass phrase' -e 98765 "$log" || fail "the release $title showed the secret"
    [ ! -e "$zip" ] && [ ! -e "$zip.sha256" ] || fail "the release $title left $zip or its checksum"
}
# Run as `release.sh rows`, a row is listed; as `release.sh row ... TITLE`,
# the row of that title alone is made.
titles=""
found=""
row() { # KIND CASE NEEDS COMMAND...
    kind=$1 title=$2 needs=$3
    shift 3
    if [ "$mode" = rows ]; then
        listed "$kind" "$title"
        return
    fi
    [ "$title" = "$selected" ] || return 0
    found=yes
    case $kind in
    same)
        step "make the release $title" "$@"
        cmp "$work/unsigned/$name.zip" "$needs/build/release/$name.zip" || fail "the release $title differs"
        ;;
    signed)
        step "sign $title" "$@"
        signed "$needs"
        ;;
    refused)
        ! "$@" >"$log" 2>&1 || fail "the release $title was made: $(cat "$log")"
        grep -q -F -e "$needs" "$log" || fail "the release $title failed without saying \"$needs\": $(cat "$log")"
        nothing_shipped
        ;;
    interrupted)
        ! interrupted "$@" || fail "the release $title ended with status 0"
        nothing_shipped
        ;;
    esac
    echo "$kind: the release $title"
}
row same "in another folder, with umask 077 and another time zone" "$again" \
    sh -c 'umask 077 && TZ=CST-8 "$1/scripts/release"' sh "$again"
row same "in a clone with core.autocrlf=true" "$crlf" "$crlf/scripts/release"
row same "with the build and zip variables set" "$repository" \
    env CFLAGS="-g -O2" CXXFLAGS="-g -O2 -fstack-protector-strong -Wformat -Werror=format-security" \
    CPPFLAGS="-Wdate-time -D_FORTIFY_SOURCE=2" LDFLAGS="-Wl,--image-base,0x140100000" ZIP=-9 ZIPOPT=-9 "$release"
row same "by another user (nobody)" "$other" as_nobody "$other/scripts/release"
row signed "with the PKCS#12 file" pkcs12 with_pkcs12 SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
row signed "with the token" pkcs11 shimmed with_token env PATH="$shims:$PATH" SHIMS_LOG="$shims/environments" \
    SECSTATUS_SIGN_PASSWORD=4321 "$release"
row signed "with the token, the chain given intermediate first" reversed \
    with_token SECSTATUS_SIGN_CERTS="$pki/reversed.pem" SECSTATUS_SIGN_PASSWORD=4321 "$release"
row signed "with a password file written on Windows (CRLF)" crlf \
    with_pkcs12 SECSTATUS_SIGN_PASSWORD_FILE="$pki/password-crlf" "$release"
row refused "of a tree with a change" "the tree has uncommitted changes" \
    in_tree 'echo "// changed" >>src/main.cpp' 'git checkout -q src/main.cpp'
row refused "of a tree with a change staged" "the tree has uncommitted changes" \
    in_tree 'echo "// changed" >>src/main.cpp && git add src/main.cpp' \
    'git reset -q src/main.cpp && git checkout -q src/main.cpp'
row refused "of a tree with a change git is told to assume away" "git is told to skip changes" \
    in_tree 'echo "// changed" >>src/main.cpp && git update-index --assume-unchanged src/main.cpp' \
    'git update-index --no-assume-unchanged src/main.cpp && git checkout -q src/main.cpp'
row refused "of a tree with an untracked file, status.showUntrackedFiles=no" "the tree has untracked files" \
    in_tree 'git config status.showUntrackedFiles no && echo "int extra;" >src/extra.cpp' \
    'git config --unset status.showUntrackedFiles && rm src/extra.cpp'
row refused "of a tree with an untracked file in .git/info/exclude" "the tree has untracked files" \
    in_tree 'mkdir -p .git/info && echo src/extra.cpp >.git/info/exclude && echo "int extra;" >src/extra.cpp' \
    'rm .git/info/exclude src/extra.cpp'
row refused "of a tree with line ends set in .git/info/attributes" "info/attributes may give the commit's files" \
    in_tree 'mkdir -p .git/info && echo "* eol=crlf" >.git/info/attributes' 'rm .git/info/attributes'
row refused "with a misspelt variable" "SECSTATUS_SIGN_TIMESTAMP is not a name the release knows" \
    with_pkcs12 env -u SECSTATUS_SIGN_TIMESTAMP_URL SECSTATUS_SIGN_TIMESTAMP="$timestamp_url" \
    SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
row refused "with the key's variable misspelt" "SECSTATUS_SIGN_PKCS21 is not a name the release knows" \
    env SECSTATUS_SIGN_PKCS21="$pki/signer.p12" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
row refused "with a wrong password" "the password is wrong" \
    with_pkcs12 SECSTATUS_SIGN_PASSWORD="not the pass phrase" "$release"
row refused "with a wrong PIN" "the token refused the PIN" with_token SECSTATUS_SIGN_PASSWORD=98765 "$release"
row refused "with an expired certificate" 'secstatus test expired": certificate has expired' \
    with_pkcs12 SECSTATUS_SIGN_PKCS12="$pki/expired.p12" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
row refused "with a PKCS#12 file without its intermediate" \
    'secstatus test signer": unable to get local issuer certificate' \
    with_pkcs12 SECSTATUS_SIGN_PKCS12="$pki/alone.p12" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
row refused "with a PKCS#12 file without its intermediate, which is among the roots" \
    'SECSTATUS_SIGN_ROOTS holds certificates that are no roots' \
    with_pkcs12 SECSTATUS_SIGN_PKCS12="$pki/alone.p12" SECSTATUS_SIGN_ROOTS="$pki/root-and-intermediate.pem" \
    SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
row refused "with a PKCS#12 file misnamed" "SECSTATUS_SIGN_PKCS12 names '$pki/signer.pfx', which is not a file" \
    with_pkcs12 SECSTATUS_SIGN_PKCS12="$pki/signer.pfx" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
row refused "with a TLS server's key, the chain given intermediate first" \
    'secstatus test server" is not one for signing code' \
    with_token SECSTATUS_SIGN_CERTS="$pki/server-reversed.pem" SECSTATUS_SIGN_PASSWORD=4321 "$release"
row refused "with a timestamp by a server under no root given" "the timestamp by $stranger_url does not verify" \
    with_pkcs12 SECSTATUS_SIGN_TIMESTAMP_URL="$stranger_url" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
row interrupted "interrupted while the timestamp server is silent" - \
    env SECSTATUS_SIGN_PKCS12="$pki/signer.p12" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" \
    SECSTATUS_SIGN_ROOTS="$pki/root.pem" SECSTATUS_SIGN_TIMESTAMP_URL="$silent_url" "$release"
[ "$mode" = rows ] || [ -n "$found" ] || fail "no row is titled \"$selected\""
