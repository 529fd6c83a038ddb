#!/bin/sh
# The release as a maintainer makes it, in a repository of the source made
# in the test's folder, and one table of further releases, each made as a
# maintainer might, and what each must give:
# - the first release, of a commit without a tag, a snapshot: named so in
#   its zip's name, its record and the program's version strings, as the
#   next patch's pre-release, and numbered after the release VERSION;
# - the very zip of the first release: from another folder, under another
#   umask and time zone, in a clone with core.autocrlf=true, with the build
#   and zip variables of the environment set, and by another user;
# - a release of the same tree at the annotated tag vVERSION, named and
#   numbered for the version alone;
# - a signature made with a PKCS#12 file or a key on a SoftHSM2 token (also
#   one that holds no public-key object beside the private key),
#   timestamped by a local RFC 3161 server (also one whose token carries
#   an attribute certificate, as Microsoft's do), that verifies against a
#   throwaway root with a SHA-256 digest and leaves the unsigned bytes
#   beneath, for the key's own certificate whatever the chain's order, also
#   with a password file written on Windows, with an empty password given
#   either way, and with the files named from the folder it is started in;
#   the token's release with each program the scripts start by name (git,
#   openssl, osslsigncode, cmake, zip and the rest) wrapped to write down
#   its environment, which must never hold the PIN;
# - no zip, and a message that names the fault, for a tree that git's
#   configuration or bits hide changes in or export otherwise, a tag at HEAD
#   that is not the version's or not annotated, a version that the version
#   resource cannot hold, a snapshot in a shallow clone, a system other than
#   Debian 12 or 13 (its os-release named by SECSTATUS_OS_RELEASE), that
#   variable set at all, misspelt variables or one set but empty, a misnamed key
#   file, a wrong password or PIN (not shown), an expired certificate, a
#   PKCS#12 file without its intermediate, also with the intermediate given
#   among the roots, one that carries another CA's root, a chain through an
#   issuing CA for TLS alone, a TLS server's certificate, a timestamp server
#   under no root given, one that refuses the request, one that fails
#   (HTTP 500), a record the verifier would refuse, a full TMPDIR, curl
#   failing as a full disk makes it fail, the project kept as a folder of a larger repository, and a release
#   started while another runs in the clone (which still makes its zip);
# - interrupted by SIGINT to its process group, as Ctrl-C sends it, while a
#   timestamp server is silent: an end within 5 s, with no zip, nothing of
#   its session left running and no scratch folder left.
# Rows that need root (another user, a full TMPDIR) are reported skipped
# without it; the full TMPDIR also where no mount namespace can be made.
# Each row is a test of its own (tests/CMakeLists.txt reads the list), so
# that the rows run side by side; VERSION is the project's:
#   release.sh rows VERSION                    the rows, KIND|TITLE a line
#   release.sh first SOURCE_DIR WORK_DIR VERSION
#                                              the repository, its release
#                                              and the branch `release`
#   release.sh keys SOURCE_DIR WORK_DIR VERSION
#                                              the keys and the tokens
#   release.sh row SOURCE_DIR WORK_DIR VERSION TITLE
#                                              the row of that title, in
#                                              clones of its own, with
#                                              timestamp servers of its own
# WORK_DIR keeps the repository, the keys, the unsigned release, the
# tagged one, a snapshot of the tagged commit made before it was tagged, and
# the signed ones, which the package, signed_report, signature_status and
# verify_release tests check; and in WORK_DIR/name the name of the first
# release, which every release of its commit has.
set -eu
usage() {
    echo "usage: release.sh rows VERSION | first|keys SOURCE_DIR WORK_DIR VERSION | row SOURCE_DIR WORK_DIR VERSION TITLE" >&2
    exit 2
}
mode=${1-}
case $mode in
rows)
    [ $# -eq 2 ] || usage
    version=$2
    set +u # the rows' commands are listed, never run
    ;;
first | keys) [ $# -eq 4 ] || usage ;;
row) [ $# -eq 5 ] || usage ;;
*) usage ;;
esac
if [ "$mode" != rows ]; then
    source=$2
    work=$3
    version=$4
    selected=${5-}
fi
servers=""
session=""
others=""
trap 'for server in $servers "-$session"; do kill "$server" 2>/dev/null || true; done
      [ -z "$others" ] || rm -rf "$others"' EXIT
trap 'exit 1' HUP INT PIPE TERM
# The timestamp servers are on this machine.
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
. "$(dirname "$0")/steps.sh"
if [ "$mode" != rows ]; then
    mkdir -p "$work"
    work=$(cd "$work" && pwd)
fi
pki="$work/pki"
export GIT_AUTHOR_NAME=secstatus GIT_AUTHOR_EMAIL=secstatus@example.org GIT_AUTHOR_DATE=@1765000000
export GIT_COMMITTER_NAME=secstatus GIT_COMMITTER_EMAIL=secstatus@example.org GIT_COMMITTER_DATE=@1766000000

# The snapshot that a release of COMMIT, the first of its history, is: a
# pre-release of the next patch, which comes after the release VERSION.
snapshot_of() { # COMMIT
    echo "${version%.*}.$((${version##*.} + 1))-dev.1+g$(git -C "$repository" rev-parse "$1" | cut -c 1-12)"
}
# The version resource's numbers, FileVersion's and ProductVersion's, of the
# program PROGRAM, as "A,B,C,D A,B,C,D": read from its VS_FIXEDFILEINFO,
# which follows the signature 0xFEEF04BD and the structure's version.
numbers_of() { # PROGRAM
    od -A n -v -t u1 "$1" | awk '{ for (i = 1; i <= NF; i++) byte[n++] = $i }
        function word(at) { return byte[at] + 256 * byte[at + 1] }
        END { for (i = 0; i + 24 < n; i++) if (byte[i] == 189 && byte[i + 1] == 4 && byte[i + 2] == 239 && byte[i + 3] == 254) {
                  printf "%d,%d,%d,%d %d,%d,%d,%d\n", word(i + 10), word(i + 8), word(i + 14), word(i + 12),
                         word(i + 18), word(i + 16), word(i + 22), word(i + 20)
                  exit } }'
}

# A repository of the source as it stands, history and build folders left
# out, with one commit of fixed author and times: written before it was
# committed, as after a rebase, so that only the commit's time can be the
# zip's. Then the first release, which the others must give byte for byte.
first() {
    rm -rf "$work/repository" "$work/unsigned" "$work/tagged" "$work/tagged-later" "$work/name" "$work/rows" \
        "$work/compiler-cache"
    log="$work/step.log"
    repository="$work/repository"
    mkdir "$repository"
    step "copy the source" copy_source "$source" "$repository"
    step "make a repository of the source" sh -c 'cd "$1" && git -c init.defaultBranch=main init -q &&
                                                  git add -A && git commit -q -m "The source under test"' sh "$repository"
    # The commit has no tag, so its release is a snapshot: the version, the
    # number of commits in its history and its own first 12 hex digits.
    snapshot=$(snapshot_of HEAD)
    name=secstatus-$snapshot-win64
    zip="$repository/build/release/publish/$name.zip"
    # The release checker, which scripts/sign builds when it is not there,
    # and tests/verify-release.sh's forger: built once, before any release;
    # the source's own build of them when it has one (scripts/test makes it
    # first), since the repository holds the same files.
    [ ! -f "$source/build/checker/CMakeCache.txt" ] || share_checker "$source" "$repository"
    step "build the release checker" sh -c 'cd "$1" && { [ -f build/checker/CMakeCache.txt ] || cmake --preset checker; } &&
                                            cmake --build --preset checker --target release-check forge' sh "$repository"
    # Its build, from an empty compiler cache, fills the cache that the rows
    # share whose subject is not the build.
    share_cache "$work/compiler-cache" "$repository"
    step "make the release" "$repository/scripts/release"
    mkdir "$work/unsigned"
    cp "$zip" "$zip.sha256" "$work/unsigned/"
    unzip -qq "$zip" secstatus.exe -d "$work/unsigned"
    # Its record's heading and both version strings (FileVersion and
    # ProductVersion, UTF-16) name the snapshot.
    unzip -p "$zip" BUILD.txt | head -n 1 | grep -q "^secstatus $snapshot, built from commit " ||
        fail "the first release's record does not name the snapshot $snapshot: $(unzip -p "$zip" BUILD.txt | head -n 1)"
    [ "$(strings -e l "$work/unsigned/secstatus.exe" | grep -c -x -F "$snapshot")" -eq 2 ] ||
        fail "the first release's version strings do not name the snapshot $snapshot: $(strings -e l "$work/unsigned/secstatus.exe" | grep -F "$version")"
    # Its numbers come after the release VERSION's, X,Y,Z,0: the fourth is
    # the count of commits, 1.
    numbers=$(echo "$version" | tr . ,),1
    [ "$(numbers_of "$work/unsigned/secstatus.exe")" = "$numbers $numbers" ] ||
        fail "the first release's version numbers are not $numbers: $(numbers_of "$work/unsigned/secstatus.exe")"
    # A commit of the same tree, on a branch of its own, which the tagged
    # row releases as it comes and then tags in its own clones: no tag of
    # the version is here, for the rows that need none.
    tagged_commit=$(git -C "$repository" commit-tree -m "secstatus $version" "HEAD^{tree}")
    git -C "$repository" branch release "$tagged_commit"
    # Packed, so that each row's clone hardlinks one pack, not some 300
    # loose objects.
    step "pack the repository" git -C "$repository" repack -a -d -q
    echo "$name" >"$work/name"
    echo "the release $name"
}

# A throwaway root, with an intermediate that signs the code-signing key, so
# that a signature verifies only when it carries the chain; and a timestamp
# key under the root: the trial set-up that a maintainer makes.
keys() {
    rm -rf "$pki"
    log="$work/keys.log"
    step "make the trial keys" "$source/scripts/trial-pki" "$pki"
    log="$pki/step.log"
    misissued
    # The same key on a software token, which each row copies.
    mkdir "$pki/tokens"
    token "$pki"
    step "make the token" softhsm2-util --init-token --free --label secstatus --so-pin 87654321 --pin 4321
    step "convert the key" openssl pkcs8 -topk8 -nocrypt -in "$pki/signer.key" -out "$pki/signer.p8"
    step "put the key on the token" softhsm2-util --import "$pki/signer.p8" --token secstatus --label signer --id 01 \
        --pin 4321
    # And on a second token the private key alone, as many tokens hold a
    # key: no public-key object beside it.
    step "make the token without a public key" softhsm2-util --init-token --free --label bare --so-pin 87654321 \
        --pin 4321
    step "put the private key alone on it" pkcs11-tool --module /usr/lib/softhsm/libsofthsm2.so --token-label bare \
        --login --pin 4321 --write-object "$pki/signer.key" --type privkey --label signer --id 01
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
    # A PKCS#12 file that also carries another CA's root, as a staging key or
    # an export of every certificate would; and a chain through an issuing CA
    # for TLS servers and clients alone.
    step "make another CA's root" openssl req -x509 -newkey rsa:2048 -nodes -keyout "$pki/other-root.key" \
        -out "$pki/other-root.pem" -days 2 -subj "/CN=secstatus test other root" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
    cat "$pki/intermediate.pem" "$pki/other-root.pem" >"$pki/with-other-root.pem"
    step "make the PKCS#12 file with another CA's root" openssl pkcs12 -export -in "$pki/signer.pem" \
        -inkey "$pki/signer.key" -certfile "$pki/with-other-root.pem" -passout "file:$pki/password" \
        -out "$pki/other-root.p12"
    issue tls-intermediate root "basicConstraints=critical,CA:TRUE,pathlen:0;keyUsage=critical,keyCertSign,cRLSign;extendedKeyUsage=serverAuth,clientAuth"
    issue tls-signer tls-intermediate "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;extendedKeyUsage=codeSigning"
    step "make the PKCS#12 file under the TLS issuing CA" openssl pkcs12 -export -in "$pki/tls-signer.pem" \
        -inkey "$pki/tls-signer.key" -certfile "$pki/tls-intermediate.pem" -passout "file:$pki/password" \
        -out "$pki/tls-signer.p12"
    step "make the expired PKCS#12 file" openssl pkcs12 -export -in "$pki/expired.pem" -inkey "$pki/signer.key" \
        -certfile "$pki/intermediate.pem" -passout "file:$pki/password" -out "$pki/expired.p12"
    step "make the PKCS#12 file without its intermediate" openssl pkcs12 -export -in "$pki/signer.pem" \
        -inkey "$pki/signer.key" -passout "file:$pki/password" -out "$pki/alone.p12"
    printf 'a pass phrase\r\n' >"$pki/password-crlf"
    # A PKCS#12 file with an empty password, and an empty password file.
    step "make the PKCS#12 file with an empty password" openssl pkcs12 -export -in "$pki/signer.pem" \
        -inkey "$pki/signer.key" -certfile "$pki/intermediate.pem" -passout pass: -out "$pki/empty.p12"
    : >"$pki/empty-password"
    # The token's PIN in a file.
    printf '4321\n' >"$pki/pin"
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

# The timestamp servers' files, in folders that each row copies: the trial
# set-up's, with a key under the root, and a stranger's, whose key is under
# no root the release is given.
timestamp_keys() {
    mkdir "$pki/stranger"
    cp "$pki/timestamp/tsa.cnf" "$pki/timestamp/timestamp-reply.sh" "$pki/stranger/"
    step "make the stranger's timestamp key" openssl req -x509 -newkey rsa:2048 -nodes \
        -keyout "$pki/stranger/timestamp.key" -out "$pki/stranger/timestamp.pem" -days 2 \
        -subj "/CN=secstatus test stranger" -addext basicConstraints=critical,CA:FALSE \
        -addext keyUsage=critical,digitalSignature -addext extendedKeyUsage=critical,timeStamping
}

# A row's own folder, named for its title.
folder_of() { # TITLE
    printf '%s' "$1" | tr -c 'A-Za-z0-9' '_'
}
here="$work/rows/$(folder_of "$selected")"
log="$here/step.log"
repository="$here/repository"
zip=""
again="$here/it's a 副本"
crlf="$here/autocrlf"
other=""
shims="$here/shims"
shallow="$here/shallow"
tagged="$here/tagged clone"
larger="$here/larger"
failing="$here/failing"
hold="$here/hold"
release="$repository/scripts/release"

# What a row starts from: its clone of the repository and the stand-ins.
prepare_row() {
    [ ! -e "$here" ] || rm -rf "$here"
    mkdir -p "$here"
    read -r name <"$work/name"
    zip="$repository/build/release/publish/$name.zip"
    step "clone the repository" git clone -q "$work/repository" "$repository"
    git -C "$repository" branch -q release origin/release
    share_checker "$work/repository" "$repository"
}
# The row's other clones, each made only for a row whose arguments name it.
# nobody cannot write the checker that is shared, so nobody's clone shares
# it only where nobody finds it current, and so only reads it; elsewhere,
# as where the test's folder is its owner's alone, it builds its own.
clones_named() { # ARGUMENT...
    named=$*
    clone_if_named "$again" "again" "$work/repository"
    clone_if_named "$crlf" "with core.autocrlf=true" -c core.autocrlf=true "$work/repository"
    # A shallow clone, which only a URL makes; git decodes its % escapes.
    case $named in *"$shallow"*)
        clone_if_named "$shallow" "shallow" --depth 1 "file://$(printf '%s' "$repository" | sed 's/%/%25/g')"
        ;;
    esac
    clone_if_named "$tagged" "of the release branch" -b release "$repository"
    for clone in "$again" "$crlf" "$shallow" "$tagged"; do
        [ ! -d "$clone" ] || share_checker "$work/repository" "$clone"
    done
    [ -z "$other" ] || clone_if_named "$other" "for nobody" --no-hardlinks "$work/repository"
    [ ! -d "$other" ] || ! as_nobody sh -c 'cd "$1" && . "$2/scripts/checker.sh" && checker_is_current' sh \
        "$work/repository" "$other" 2>/dev/null || share_checker "$work/repository" "$other"
    [ ! -d "$other" ] || chown -R nobody "$other"
}
clone_if_named() { # FOLDER WHAT CLONE_ARGUMENT...
    case $named in *"$1"*) ;; *) return 0 ;; esac
    folder=$1 what=$2
    shift 2
    step "clone the repository $what" git clone -q "$@" "$folder"
}

# The timestamp servers, each started for a row whose command names it,
# each on a port the system chooses, which socat names: one that answers,
# one whose token carries an attribute certificate too (it holds forge),
# one whose key is under no root given, one that refuses every request (it
# takes SHA-512 imprints alone), one that fails (it has no key), and one
# that takes the connection and never answers. Each runs in a folder of
# the row's own, with a serial of its own. timeout ends them, however the test
# is stopped, once the 300 s that ctest gives a test are over; and none
# holds the test's output, which ctest waits for. The log is made before the
# server starts, which may be later than `url` first reads it.
serve() { # FOLDER LOG SOCAT_ARGUMENT...: starts a server, whose process is `pid`
    : >"$1/$2"
    (cd "$1" && shift 2 && exec timeout 300 socat -d -d "$@") </dev/null >/dev/null 2>"$1/$2" 3>&- &
    pid=$!
    servers="$servers $pid"
}
# Whether a line of FILE holds TEXT, read by the shell: a poll starts no
# program.
holds() { # FILE TEXT
    while IFS= read -r line; do
        case $line in *"$2"*) return 0 ;; esac
    done <"$1"
    return 1
}
url() { # LOG PID: the server's URL, in `address`, once it listens
    port=""
    until [ -n "$port" ]; do
        while IFS= read -r line; do
            case $line in *" listening on "*:[0-9]*) port=${line##*:} ;; esac
            case $port in *[!0-9]*) port="" ;; esac
        done <"$1"
        [ -n "$port" ] || kill -0 "$2" 2>/dev/null || fail "socat ended: $(cat "$1")"
        [ -n "$port" ] || sleep 0.05
    done
    address="http://127.0.0.1:$port/"
}
# A timestamp server in the row's folder NAME, made from $pki/FROM, its URL
# in NAME_url.
timestamp_server() { # NAME FROM
    cp -R "$pki/$2" "$here/$1"
    echo 01 >"$here/$1/timestamp.serial"
    case $1 in
    attribute) ln -s "$work/repository/build/checker/checker/tests/forge" "$here/attribute/forge" ;;
    refusing) sed -i 's/^digests = sha256$/digests = sha512/' "$here/refusing/tsa.cnf" ;;
    broken) rm "$here/broken/timestamp.key" ;;
    esac
    serve "$here/$1" socat.log TCP-LISTEN:0,bind=127.0.0.1,reuseaddr,fork SYSTEM:'sh timestamp-reply.sh'
    url "$here/$1/socat.log" "$pid"
    eval "${1}_url=\$address"
}
# The servers and the token that the row's command names (`command`, each
# URL in it the word @NAME@ for its server NAME); with_pkcs12 and
# with_token name the server that answers, and with_token and the token's
# module the token.
servers_of_the_row() {
    if names @timestamp@ || names " with_pkcs12 " || names " with_token "; then
        timestamp_server timestamp timestamp
    fi
    ! names @stranger@ || timestamp_server stranger stranger
    ! names @attribute@ || timestamp_server attribute timestamp
    ! names @refusing@ || timestamp_server refusing timestamp
    ! names @broken@ || timestamp_server broken timestamp
    if names @silent@; then
        serve "$here" silent.log -u TCP-LISTEN:0,bind=127.0.0.1,reuseaddr OPEN:/dev/null
        url "$here/silent.log" "$pid"
        silent_url=$address
    fi
    if names " with_token " || names libsofthsm2.so; then
        cp -R "$pki/tokens" "$here/tokens"
        token "$here"
    fi
}
names() { # WORD: whether `command` holds WORD
    case $command in *"$1"*) ;; *) return 1 ;; esac
}

# The files that stand in for other systems' os-release, and those that the
# row's command names: a full TMPDIR, curl failing, a release held part
# way, and another user's folder.
stand_ins() {
    printf 'ID=ubuntu\nVERSION_ID="24.04"\nVERSION="24.04.1 LTS (Noble Numbat)"\n' >"$here/os-release-ubuntu"
    printf 'ID=debian\nPRETTY_NAME="Debian GNU/Linux trixie/sid"\nVERSION_CODENAME=trixie\n' >"$here/os-release-sid"
    printf 'ID=debian\nVERSION_ID="12"\nVERSION_CODENAME=bookworm\n' >"$here/os-release-bookworm"
    ! names "$here/full-tmp" || mkdir "$here/full-tmp"
    # curl failing as a full disk makes it fail as it writes the reply.
    if names "$failing:"; then
        mkdir "$failing"
        printf '#!/bin/sh\necho "curl: (23) Failure writing output to destination" >&2\nexit 23\n' >"$failing/curl"
        chmod +x "$failing/curl"
    fi
    # A dpkg-query that holds a release at its first call, which comes well
    # past where a second starts, until it is told to go on.
    if names " beside_another "; then
        mkdir "$hold"
        printf '#!/bin/sh\n: >"$HOLD/held"\nwhile [ ! -e "$HOLD/go" ]; do sleep 0.1; done\nexec %s "$@"\n' \
            "$(command -v dpkg-query)" >"$hold/dpkg-query"
        chmod +x "$hold/dpkg-query"
    fi
    # Another user's clone goes in a folder of the system's: the test's
    # folder may be one that only its owner can reach, as under /root.
    if names " as_nobody " && [ "$(id -u)" -eq 0 ]; then
        others=$(mktemp -d)
        chmod 0755 "$others"
        other="$others/another user's"
    fi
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
    for program in git dpkg-query openssl osslsigncode curl timeout env cmake tar zip sed sha256sum cp mv; do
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
# The tagged release: the commit of branch `release` released first as it
# comes, a snapshot, kept in WORK_DIR/tagged-later; then tagged, in this
# row's clones alone, and released by COMMAND.
# Run as a step, where set -e does not hold: each command's failure is its.
at_tag() { # COMMAND...
    tagged_commit=$(git -C "$repository" rev-parse release) &&
        "$tagged/scripts/release" &&
        rm -rf "$work/tagged-later" && mkdir "$work/tagged-later" &&
        cp "$tagged/build/release/publish/secstatus-$(snapshot_of "$tagged_commit")-win64.zip" "$work/tagged-later/" &&
        git -C "$repository" tag -a -m "secstatus $version" "v$version" "$tagged_commit" &&
        git -C "$tagged" fetch -q origin tag "v$version" &&
        "$@"
}

# What a signed release must be: signed for the key's own certificate, with
# SHA-256 digests, as the signature says; verifying against the root and
# timestamped; the unsigned bytes beneath.
signed() { # KIND
    grep -q '^signed secstatus.exe for subject=CN=secstatus test signer$' "$log" ||
        fail "the release $title named another signer: $(cat "$log")"
    rm -rf "$work/$1"
    mkdir "$work/$1"
    # The signer as the release named it, which the verdict must repeat.
    sed -n 's/^signed secstatus.exe for subject=//p' "$log" >"$work/$1/subject"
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
    until holds "$here/silent.log" 'accepting connection'; do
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

# A release of a commit of the project with VERSION in project(), made on
# the first release's and taken back after.
with_version() { # VERSION
    in_tree "sed -i 's/^project(secstatus VERSION $version /project(secstatus VERSION $1 /' CMakeLists.txt &&
             git commit -q -a -m 'Version $1'" 'git reset -q --hard HEAD~1'
}
# A row that mounts a file system in a mount namespace of its own, skipped
# without root or where the system makes none, as in a chroot, whose root is
# no mount point, or a container without privileges.
with_mounts() { # WHY COMMAND...
    [ "$(id -u)" -eq 0 ] || skip "$1, which needs root to be mounted"
    unshare --mount --propagation private true 2>"$here/unshare.log" ||
        skip "$1 is mounted in a mount namespace of its own, which this system refuses: $(cat "$here/unshare.log")"
    shift
    "$@"
}
# As root, for sh -c FOLDER COMMAND...: the command with TMPDIR on a small
# tmpfs, full, mounted on FOLDER in a mount namespace of its own.
full_tmpdir='folder=$1 && shift && mount -t tmpfs -o size=64k tmpfs "$folder" &&
    { head -c 1048576 /dev/zero >"$folder/filler" 2>/dev/null || true; } && TMPDIR=$folder && export TMPDIR && exec "$@"'
# The project as a folder of a larger repository, released there.
in_larger() {
    mkdir -p "$larger/secstatus"
    git -C "$repository" archive HEAD | tar -x -C "$larger/secstatus"
    # Its log apart from the row's, which the release's refusal is going to.
    row_log=$log
    log="$here/larger.log"
    step "make the larger repository" sh -c 'cd "$1" && git -c init.defaultBranch=main init -q && git add -A &&
                                             git commit -q -m "A larger repository"' sh "$larger"
    log=$row_log
    status=0
    "$larger/secstatus/scripts/release" || status=$?
    [ -z "$(find "$larger/secstatus/build" -name '*.zip*' 2>/dev/null)" ] || fail "the release $title left a zip or its checksum"
    return "$status"
}
# A release in the clone in another folder while another runs there: the
# other is held at its first dpkg-query, well past where a second starts,
# until the second has ended; then it must make the first release's zip.
beside_another() { # COMMAND...
    rm -f "$hold/held" "$hold/go"
    # In a session of its own, which the test ends with it should it stop.
    env PATH="$hold:$PATH" HOLD="$hold" setsid "$again/scripts/release" >"$here/first.log" 2>&1 &
    first=$!
    servers="$servers -$first"
    until [ -e "$hold/held" ]; do
        kill -0 "$first" 2>/dev/null || fail "the release held for $title ended first: $(cat "$here/first.log")"
        sleep 0.1
    done
    # A second that waited for the first would wait for ever.
    status=0
    timeout 60 "$@" || status=$?
    : >"$hold/go"
    wait "$first" || fail "the release held for $title failed: $(cat "$here/first.log")"
    cmp "$work/unsigned/$name.zip" "$again/build/release/publish/$name.zip" || fail "the release held for $title differs"
    return "$status"
}

# The table. Each row: what the release must give, the case, what that
# needs, and the command that makes the release. A name is printed by the
# release checker (ShowName), the same in the release and the verdict.
#   same FOLDER          the first release's zip, in FOLDER/build/release/publish
#   same_cold FOLDER     the same, built from nothing, with no compiler cache
#   tagged FOLDER        a zip named for the version alone, whose version
#                        strings name it alone, kept in WORK_DIR/tagged
#   signed KIND          a signature as `signed` checks it, kept in WORK_DIR/KIND
#   refused SAYING       a failure that says SAYING before it builds,
#                        shows no secret, and leaves no zip or checksum
#   refused_built SAYING the same, once it has built the program
#   interrupted -        a failure as `interrupted` makes and checks it,
#                        leaving no zip or checksum
# A new row is one `row` line below, its title new: its test, `release:
# TITLE`, is made when CMake next configures, which a build does once this
# file has changed. Each row has its own folder $here, and in it its own
# $repository (and $release in it, and a branch `release`), $again, $crlf,
# $shallow, $tagged (a clone of branch `release`), $larger, $failing, $hold,
# $shims, and the token and servers ($timestamp_url, $attribute_url,
# $stranger_url, $refusing_url, $broken_url, $silent_url) that its command
# names (servers_of_the_row); $other is its own too. The clones $again,
# $crlf, $other, $shallow and $tagged are made for a row whose command or
# NEEDS names them (clones_named), $larger by in_larger; $failing, $hold and
# $other's folder for a row whose command names them (stand_ins). The keys
# in $pki and the first release in $work/unsigned are only read; the tags a
# row makes are in its clones alone.
# Each title once, since it names the row's test and, in a folder's name,
# its folder; and none with a `;`, which would split the test's name in two.
listed() { # KIND TITLE
    folder=$(folder_of "$2")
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
# The programs that the row's releases built, in any of its clones.
built() {
    find "$here" -path '*/build/release/source/build/release/secstatus.exe'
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
    if [ "$pass" = servers ]; then
        command=" $* "
        return
    fi
    clones_named "$needs" "$@"
    # Its clones' releases take their objects from the first release's
    # compiler cache, which keys each by the compiler, its arguments and the
    # source, so that a clone's line ends or the caller's variables that
    # reached the build would miss it and build anew. A `same_cold` row,
    # whose subject is what the cache's keys leave out (the folder, the
    # user), builds from nothing, and so shows the first release's bytes
    # those of a build without the cache, which the other rows' bytes, from
    # the cache, must also be.
    if [ "$kind" != same_cold ]; then
        for clone in "$repository" "$again" "$crlf" "$shallow" "$tagged"; do
            [ ! -d "$clone" ] || share_cache "$work/compiler-cache" "$clone"
        done
    fi
    case $kind in
    same | same_cold)
        step "make the release $title" "$@"
        cmp "$work/unsigned/$name.zip" "$needs/build/release/publish/$name.zip" || fail "the release $title differs"
        ;;
    tagged)
        step "make the release $title" "$@"
        release_zip="$needs/build/release/publish/secstatus-$version-win64.zip"
        [ -f "$release_zip" ] || fail "the release $title made no secstatus-$version-win64.zip: $(ls "$needs/build/release/publish")"
        rm -rf "$work/tagged"
        mkdir "$work/tagged"
        cp "$release_zip" "$release_zip.sha256" "$work/tagged/"
        unzip -qq "$release_zip" secstatus.exe -d "$work/tagged"
        [ "$(strings -e l "$work/tagged/secstatus.exe" | grep -c -x -F "$version")" -eq 2 ] ||
            fail "the release $title: its version strings are not $version: $(strings -e l "$work/tagged/secstatus.exe" | grep -F "$version")"
        numbers=$(echo "$version" | tr . ,),0
        [ "$(numbers_of "$work/tagged/secstatus.exe")" = "$numbers $numbers" ] ||
            fail "the release $title: its version numbers are not $numbers: $(numbers_of "$work/tagged/secstatus.exe")"
        ;;
    signed)
        step "sign $title" "$@"
        signed "$needs"
        ;;
    refused | refused_built)
        ! "$@" >"$log" 2>&1 || fail "the release $title was made: $(cat "$log")"
        grep -q -F -e "$needs" "$log" || fail "the release $title failed without saying \"$needs\": $(cat "$log")"
        nothing_shipped
        [ "$kind" = refused_built ] || [ -z "$(built)" ] || fail "the release $title built $(built) before it refused"
        ;;
    interrupted)
        ! interrupted "$@" || fail "the release $title ended with status 0"
        nothing_shipped
        ;;
    esac
    echo "$kind: the release $title"
}
table() {
    row same_cold "in another folder, with umask 077 and another time zone" "$again" \
        sh -c 'umask 077 && TZ=CST-8 "$1/scripts/release"' sh "$again"
    row same "in a clone with core.autocrlf=true" "$crlf" "$crlf/scripts/release"
    row same "with the build and zip variables set" "$repository" \
        env CFLAGS="-g -O2" CXXFLAGS="-g -O2 -fstack-protector-strong -Wformat -Werror=format-security" \
        CPPFLAGS="-Wdate-time -D_FORTIFY_SOURCE=2" LDFLAGS="-Wl,--image-base,0x140100000" ZIP=-9 ZIPOPT=-9 "$release"
    row same_cold "by another user (nobody)" "$other" as_nobody "$other/scripts/release"
    row signed "with the PKCS#12 file" pkcs12 with_pkcs12 SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
    row signed "with the token" pkcs11 shimmed with_token env PATH="$shims:$PATH" SHIMS_LOG="$shims/environments" \
        SECSTATUS_SIGN_PASSWORD=4321 "$release"
    row signed "with a token that holds no public-key object" bare \
        with_token SECSTATUS_SIGN_PKCS11_KEY="pkcs11:token=bare;object=signer" SECSTATUS_SIGN_PASSWORD=4321 "$release"
    row signed "with the token, the chain given intermediate first" reversed \
        with_token SECSTATUS_SIGN_CERTS="$pki/reversed.pem" SECSTATUS_SIGN_PASSWORD=4321 "$release"
    row signed "with a timestamp server whose token carries an attribute certificate" attribute \
        with_pkcs12 SECSTATUS_SIGN_TIMESTAMP_URL="$attribute_url" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
    row signed "with a timestamp URL that holds braces and brackets" braces \
        with_pkcs12 SECSTATUS_SIGN_TIMESTAMP_URL="${timestamp_url}{a,b}[1-2]" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" \
        "$release"
    row signed "with a password file written on Windows (CRLF)" crlf \
        with_pkcs12 SECSTATUS_SIGN_PASSWORD_FILE="$pki/password-crlf" "$release"
    row signed "with an empty password" empty-password \
        with_pkcs12 SECSTATUS_SIGN_PKCS12="$pki/empty.p12" SECSTATUS_SIGN_PASSWORD= "$release"
    row signed "with an empty password file" empty-password-file \
        with_pkcs12 SECSTATUS_SIGN_PKCS12="$pki/empty.p12" SECSTATUS_SIGN_PASSWORD_FILE="$pki/empty-password" "$release"
    row signed "with the PKCS#12 file, roots and password file named from the folder it is started in" relative \
        sh -c 'cd "$1/.." && exec env SECSTATUS_SIGN_PKCS12=pki/signer.p12 SECSTATUS_SIGN_ROOTS=./pki/root.pem \
               SECSTATUS_SIGN_PASSWORD_FILE=pki/password SECSTATUS_SIGN_TIMESTAMP_URL="$2" "$3"' sh "$pki" "$timestamp_url" "$release"
    row signed "with the token's certificates and PIN file named from the folder it is started in" relative-token \
        sh -c 'cd "$1" && exec env SECSTATUS_SIGN_PKCS11_KEY="pkcs11:token=secstatus;object=signer" \
               SECSTATUS_SIGN_PKCS11_MODULE=/usr/lib/softhsm/libsofthsm2.so SECSTATUS_SIGN_CERTS=chain.pem \
               SECSTATUS_SIGN_ROOTS=root.pem SECSTATUS_SIGN_PASSWORD_FILE=pin SECSTATUS_SIGN_TIMESTAMP_URL="$2" "$3"' \
        sh "$pki" "$timestamp_url" "$release"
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
    row refused "with a tag at HEAD that is not the version's" "the tag v9.9.9 at HEAD is not v$version" \
        in_tree 'git tag -a -m "secstatus 9.9.9" v9.9.9' 'git tag -d v9.9.9'
    row refused "with the version's tag at HEAD a lightweight one" "the tag v$version at HEAD is a lightweight tag" \
        in_tree "git tag v$version" "git tag -d v$version"
    row refused "of a version of two numbers" "the version 1.1 in project() is not three numbers" with_version 1.1
    row refused "of a version with a number over 65535" "the version 1.0.70000 in project() is not three numbers" \
        with_version 1.0.70000
    row refused "of a version of four numbers" "the version 2.0.0.1 in project() is not three numbers" with_version 2.0.0.1
    row refused_built "whose record the verifier would refuse, a line after its checksum" \
        "verify-release would refuse what this release made, so nothing is put out: BUILD.txt" \
        in_tree "sed -i 's/^        echo \"    \\\$4\"\$/&; echo \"Approved.\"/' scripts/record.sh &&
                 grep -q Approved scripts/record.sh && git commit -q -a -m 'A line after the checksum'" \
        'git reset -q --hard HEAD~1'
    row refused "of a snapshot in a shallow clone" "this clone is shallow, so it cannot count the commit's history" \
        "$shallow/scripts/release"
    row refused "on Ubuntu" "SECSTATUS_OS_RELEASE names says ID=ubuntu and VERSION_ID=24.04" \
        env SECSTATUS_OS_RELEASE="$here/os-release-ubuntu" "$release"
    row refused "on Debian testing or sid" "SECSTATUS_OS_RELEASE names says ID=debian and no VERSION_ID" \
        env SECSTATUS_OS_RELEASE="$here/os-release-sid" "$release"
    row refused "with another os-release file named, Debian 12's" "SECSTATUS_OS_RELEASE is set, and a release's record" \
        env SECSTATUS_OS_RELEASE="$here/os-release-bookworm" "$release"
    row refused "with a misspelt prefix" "SECSTATUS_SIGNING_PKCS12 is not a name the release knows" \
        env SECSTATUS_SIGNING_PKCS12="$pki/signer.p12" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
    row refused "with the timestamp server's variable set but empty" "SECSTATUS_SIGN_TIMESTAMP_URL is set but empty" \
        with_pkcs12 SECSTATUS_SIGN_TIMESTAMP_URL= SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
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
    row refused_built "with a timestamp by a server under no root given" \
        'its timestamp: the certificate "CN=secstatus test stranger": self-signed certificate' \
        with_pkcs12 SECSTATUS_SIGN_TIMESTAMP_URL="$stranger_url" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
    row refused "with a full TMPDIR" "sign: the scratch folder's file system is full: $here/full-tmp (TMPDIR) has 0 KiB free" \
        with_mounts "the release with a full TMPDIR, whose file system" with_pkcs12 SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" \
        unshare --mount --propagation private sh -c "$full_tmpdir" sh "$here/full-tmp" "$release"
    row refused_built "with curl failing as a full disk makes it fail as it takes the timestamp" \
        "curl could not take a reply from the timestamp server at $timestamp_url: curl: (23) Failure writing output to destination" \
        with_pkcs12 PATH="$failing:$PATH" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
    row refused_built "with a timestamp server that refuses the request" \
        "the timestamp server at $refusing_url did not grant the request: rejection, badAlg: \"Message digest algorithm is not supported.\"" \
        with_pkcs12 SECSTATUS_SIGN_TIMESTAMP_URL="$refusing_url" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
    row refused_built "with a timestamp server that fails" "the timestamp server at $broken_url answered HTTP status 500, not 200 (OK)" \
        with_pkcs12 SECSTATUS_SIGN_TIMESTAMP_URL="$broken_url" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
    row refused "of the project kept as a folder of a larger repository" \
        "release: the project is a folder of the repository at $larger; a release is made from a repository of its own" in_larger
    row refused_built "started while another runs in the clone" "a release is running in this clone already" \
        beside_another "$again/scripts/release"
    row tagged "at the annotated tag v$version, of a commit of the same tree" "$tagged" at_tag "$tagged/scripts/release"
    row refused "with a PKCS#12 file that carries another CA's root, the organisation's named" \
        'the certificate "CN=secstatus test other root" in '"$pki/other-root.p12"' is not on the chain of' \
        with_pkcs12 SECSTATUS_SIGN_PKCS12="$pki/other-root.p12" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
    row refused "with a chain through an issuing CA for TLS servers and clients alone" \
        'the certificate "CN=secstatus test tls-intermediate" is not one for signing code' \
        with_pkcs12 SECSTATUS_SIGN_PKCS12="$pki/tls-signer.p12" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" "$release"
    row interrupted "interrupted while the timestamp server is silent" - \
        env SECSTATUS_SIGN_PKCS12="$pki/signer.p12" SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" \
        SECSTATUS_SIGN_ROOTS="$pki/root.pem" SECSTATUS_SIGN_TIMESTAMP_URL="$silent_url" "$release"
}
# Listed, the table is read once; made, twice: first for the servers, the
# token and the stand-ins that the row's command names, each URL the word
# @NAME@ for its server NAME, which are then made; then for the row itself.
if [ "$mode" = rows ]; then
    table
    exit 0
fi
for server in timestamp stranger attribute refusing broken silent; do
    eval "${server}_url=@$server@"
done
pass=servers
table
[ -n "$found" ] || fail "no row is titled \"$selected\""
servers_of_the_row
stand_ins
pass=make
table
