#!/bin/sh
# The release as a maintainer makes it and a reviewer checks it, in a
# repository of the source made in the test's folder:
#   release.sh SOURCE_DIR WORK_DIR NAME
# - two releases of its commit, made one after the other, in folders of
#   different names, under different umasks and time zones, are the same
#   zip;
# - signed with a PKCS#12 file and with a key on a SoftHSM2 token, each
#   timestamped by a local RFC 3161 server, the signature and its timestamp
#   verify against a throwaway root, which is all the verifier is given, and
#   without the signature the program is the unsigned one;
# - a wrong password or PIN ends the release with no zip and without
#   showing it;
# - verify-release accepts a signed release and rejects one with a byte of
#   its program changed.
# WORK_DIR keeps the unsigned release and the signed programs, which the
# package and signed_report tests check.
set -eu
source=$1
work=$2
name=$3
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
server=""
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true' EXIT
trap 'exit 1' HUP INT PIPE TERM
# The timestamp server is on this machine.
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
fail() {
    echo "$*" >&2
    exit 1
}
. "$(dirname "$0")/steps.sh"
log="$work/step.log"

# A repository of the source as it stands, history and build folders left
# out, with one commit of fixed author and time.
repository="$work/repository"
mkdir "$repository"
step "copy the source" copy_source "$source" "$repository"
export GIT_AUTHOR_NAME=secstatus GIT_AUTHOR_EMAIL=secstatus@example.org GIT_AUTHOR_DATE=@1766000000
export GIT_COMMITTER_NAME=secstatus GIT_COMMITTER_EMAIL=secstatus@example.org GIT_COMMITTER_DATE=@1766000000
step "make a repository of the source" sh -c 'cd "$1" && git -c init.defaultBranch=main init -q &&
                                              git add -A && git commit -q -m "The source under test"' sh "$repository"
zip="$repository/build/release/$name.zip"

# Reproducible: the same zip from another folder, later, with another umask
# and time zone.
step "make the release" "$repository/scripts/release"
mkdir "$work/unsigned"
cp "$zip" "$zip.sha256" "$work/unsigned/"
unzip -qq "$zip" secstatus.exe -d "$work/unsigned"
again="$work/it's a 副本"
step "clone the repository" git clone -q "$repository" "$again"
step "make the release again" sh -c 'umask 077 && TZ=CST-8 "$1/scripts/release"' sh "$again"
cmp "$zip" "$again/build/release/$name.zip" || fail "the release made in $again differs"
echo "$name.zip: the same $(wc -c <"$zip") bytes in both folders"

# A throwaway root, with an intermediate that signs the code-signing key, so
# that a signature verifies only when it carries the chain; and a timestamp
# key under the root.
pki="$work/pki"
mkdir "$pki"
step "make the root" openssl req -x509 -newkey rsa:2048 -nodes -keyout "$pki/root.key" -out "$pki/root.pem" -days 2 \
    -subj "/CN=secstatus test root" -addext basicConstraints=critical,CA:TRUE \
    -addext keyUsage=critical,keyCertSign,cRLSign
issue() { # NAME ISSUER EXTENSIONS
    printf '%s\n' "$3" | tr ';' '\n' >"$pki/$1.ext"
    step "make the $1 key" openssl req -newkey rsa:2048 -nodes -keyout "$pki/$1.key" -out "$pki/$1.csr" \
        -subj "/CN=secstatus test $1"
    step "issue the $1 certificate" openssl x509 -req -in "$pki/$1.csr" -CA "$pki/$2.pem" -CAkey "$pki/$2.key" \
        -CAcreateserial -days 2 -extfile "$pki/$1.ext" -out "$pki/$1.pem"
}
issue intermediate root "basicConstraints=critical,CA:TRUE,pathlen:0;keyUsage=critical,keyCertSign,cRLSign"
issue signer intermediate "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;extendedKeyUsage=codeSigning"
issue timestamp root "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;extendedKeyUsage=critical,timeStamping"
cat "$pki/signer.pem" "$pki/intermediate.pem" >"$pki/chain.pem"
printf 'a pass phrase\n' >"$pki/password"
step "make the PKCS#12 file" openssl pkcs12 -export -in "$pki/signer.pem" -inkey "$pki/signer.key" \
    -certfile "$pki/intermediate.pem" -passout "file:$pki/password" -out "$pki/signer.p12"

# The same key on a software token in the test's folder.
export SOFTHSM2_CONF="$pki/softhsm2.conf"
mkdir "$pki/tokens"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$pki/tokens" >"$SOFTHSM2_CONF"
step "make the token" softhsm2-util --init-token --free --label secstatus --so-pin 87654321 --pin 4321
step "convert the key" openssl pkcs8 -topk8 -nocrypt -in "$pki/signer.key" -out "$pki/signer.p8"
step "put the key on the token" softhsm2-util --import "$pki/signer.p8" --token secstatus --label signer --id 01 \
    --pin 4321

# The timestamp server, on a port the system chooses, which socat names.
# It runs in its folder and names its files relative to it: neither socat's
# address nor OpenSSL's configuration can carry every folder's name. timeout
# ends it, however the test is stopped, once the 300 s that ctest gives a
# test are over.
cp "$source/tests/timestamp-reply.sh" "$pki/"
cat >"$pki/tsa.cnf" <<'EOF'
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
echo 01 >"$pki/timestamp.serial"
(cd "$pki" && exec timeout 300 socat -d -d TCP-LISTEN:0,bind=127.0.0.1,reuseaddr,fork \
    SYSTEM:'sh timestamp-reply.sh') 2>"$pki/socat.log" &
server=$!
port=""
while [ -z "$port" ]; do
    kill -0 "$server" 2>/dev/null || fail "socat ended: $(cat "$pki/socat.log")"
    sleep 0.1
    port=$(sed -n 's/.* listening on .*:\([0-9][0-9]*\)$/\1/p' "$pki/socat.log")
done
export SECSTATUS_SIGN_TIMESTAMP_URL="http://127.0.0.1:$port/"

# Signed: each key path, then what the signature holds and changes.
signed() { # KIND
    mkdir "$work/$1"
    cp "$zip" "$work/$1/"
    unzip -qq "$zip" secstatus.exe -d "$work/$1"
    osslsigncode verify -CAfile "$pki/root.pem" -TSA-CAfile "$pki/root.pem" -in "$work/$1/secstatus.exe" \
        >"$work/$1/verify.log" 2>&1 || {
        tail -n 20 "$work/$1/verify.log" >&2
        fail "the signature made with the $1 key does not verify"
    }
    grep -q 'Timestamp Server Signature verification: ok' "$work/$1/verify.log" ||
        fail "the signature made with the $1 key has no timestamp that verifies"
    osslsigncode remove-signature -in "$work/$1/secstatus.exe" -out "$work/$1/unsigned.exe" >/dev/null
    cmp "$work/$1/unsigned.exe" "$work/unsigned/secstatus.exe" ||
        fail "without its signature, the program signed with the $1 key is not the unsigned one"
    echo "signed with the $1 key: verifies, timestamped, the unsigned bytes beneath"
}
# The two keys, each named as a maintainer names it, for a command.
with_pkcs12() {
    env SECSTATUS_SIGN_PKCS12="$pki/signer.p12" "$@"
}
with_token() {
    env SECSTATUS_SIGN_PKCS11_KEY="pkcs11:token=secstatus;object=signer" \
        SECSTATUS_SIGN_PKCS11_MODULE=/usr/lib/softhsm/libsofthsm2.so SECSTATUS_SIGN_CERTS="$pki/chain.pem" "$@"
}
step "sign with the PKCS#12 file" with_pkcs12 SECSTATUS_SIGN_PASSWORD_FILE="$pki/password" \
    "$repository/scripts/release"
signed pkcs12
step "sign with the token" with_token SECSTATUS_SIGN_PASSWORD=4321 "$repository/scripts/release"
signed pkcs11

# A wrong password or PIN: a clear failure, nothing left that looks
# finished, and the secret not shown.
wrong() { # WHAT SECRET SAYING WITH_KEY
    what=$1 secret=$2 saying=$3
    if $4 SECSTATUS_SIGN_PASSWORD="$secret" "$repository/scripts/release" >"$work/wrong.log" 2>&1; then
        fail "a wrong $what made a release"
    fi
    grep -q "$saying" "$work/wrong.log" || fail "a wrong $what failed without saying so: $(cat "$work/wrong.log")"
    ! grep -q "$secret" "$work/wrong.log" || fail "the release showed the $what"
    [ ! -e "$zip" ] && [ ! -e "$zip.sha256" ] || fail "a wrong $what left $zip or its checksum"
    echo "a wrong $what: no release"
}
wrong password "not the pass phrase" "the password is wrong" with_pkcs12
wrong PIN 98765 "the token refused the PIN" with_token

# The reviewer's check: the signed release passes; one with a byte of its
# program changed, zipped as the release zips, fails.
step "verify the signed release" "$repository/scripts/verify-release" "$work/pkcs12/$name.zip"
tampered="$work/tampered"
mkdir "$tampered"
unzip -qq "$work/unsigned/$name.zip" -d "$tampered"
printf 'X' | dd of="$tampered/secstatus.exe" bs=1 seek=1024 conv=notrunc 2>/dev/null
! cmp -s "$tampered/secstatus.exe" "$work/unsigned/secstatus.exe" || fail "the byte to change was already X"
(cd "$tampered" && TZ=UTC0 zip -q -X -D "$name.zip" secstatus.exe README.txt LICENSE BUILD.txt)
if "$repository/scripts/verify-release" "$tampered/$name.zip" >"$work/tampered.log" 2>&1; then
    fail "verify-release accepted a changed program"
fi
grep -q '^secstatus.exe (unsigned): differs$' "$work/tampered.log" ||
    fail "verify-release did not name the changed program: $(cat "$work/tampered.log")"
echo "verify-release: accepts the signed release, rejects a changed program"
