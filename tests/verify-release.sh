#!/bin/sh
# The reviewer's check, scripts/verify-release, against the release test's
# zips and zips made here to fool it. It accepts the unsigned release and the
# two signed ones, naming the signer; it refuses each hostile zip of the
# table with a message that names the entry or the fault, showing no byte of
# the record that could steer the terminal, and unpacking nothing past its
# bound. Each release and each hostile zip is a test of its own
# (tests/CMakeLists.txt reads the list), run in a clone of its own of the
# release test's repository, in WORK_DIR/accept-KIND or WORK_DIR/refuse-CASE:
#   verify-release.sh rows                                  accept|KIND and
#                                                           refuse|CASE lines
#   verify-release.sh accept RELEASE_WORK_DIR WORK_DIR KIND
#   verify-release.sh refuse RELEASE_WORK_DIR WORK_DIR CASE
set -eu
usage() {
    echo "usage: verify-release.sh rows | accept|refuse RELEASE_WORK_DIR WORK_DIR KIND|CASE" >&2
    exit 2
}
mode=${1-}
case $mode in
rows) set +u ;; # the cases are listed, never made
accept | refuse) [ $# -eq 4 ] || usage ;;
*) usage ;;
esac
fail() {
    echo "$*" >&2
    exit 1
}
. "$(dirname "$0")/steps.sh"
if [ "$mode" != rows ]; then
    release=$2
    selected=$4
    work="$3/$mode-$selected"
    rm -rf "$work"
    mkdir -p "$work"
    work=$(cd "$work" && pwd)
    log="$work/step.log"
    name=$(release_name "$release/unsigned")
    pki="$release/pki"
    repository="$work/repository"
    step "clone the repository" git clone -q "$release/repository" "$repository"
    commit=$(git -C "$repository" rev-parse HEAD)
    epoch=$(git -C "$repository" log -1 --format=%ct HEAD)
    esc=$(printf '\033')
fi
found=""
chosen() { # accept|refuse KIND|CASE: whether to make it now; listed when listing
    if [ "$mode" = rows ]; then
        printf '%s|%s\n' "$1" "$2"
        return 1
    fi
    [ "$1" = "$mode" ] && [ "$2" = "$selected" ] || return 1
    found=yes
}

# Accepted, with the verdict naming the branch and, when signed, the signer;
# whatever key, flags and zip options the verifier's environment holds.
for kind in unsigned pkcs12 pkcs11; do
    chosen accept "$kind" || continue
    step "verify the $kind release" env SECSTATUS_SIGN_PKCS12="$pki/signer.p12" CXXFLAGS=-O0 ZIPOPT=-0 \
        "$repository/scripts/verify-release" "$release/$kind/$name.zip"
    grep -q "is what commit $commit (on branch main) builds here\$" "$log" ||
        fail "the $kind release's verdict does not name its commit and branch: $(cat "$log")"
    [ "$kind" = unsigned ] || {
        grep -q '^signature: made for this secstatus.exe, with SHA256 digests$' "$log" &&
            grep -q '^signature: by /CN=secstatus test signer, issued by /CN=secstatus test intermediate, timestamped ' "$log"
    } || fail "the verdict on a signed release does not say who signed it: $(cat "$log")"
    echo "verify-release: accepts the $kind release"
done

# The hostile zips, each made from a release's files in a folder of its own
# and zipped by the release's own scripts/pack, unless it says otherwise.
unpack() { # CASE KIND
    mkdir "$work/$1"
    unzip -qq "$release/$2/$name.zip" -d "$work/$1"
}
pack() { # CASE [EPOCH]
    "$repository/scripts/pack" "$work/$1" "$name" "${2:-$epoch}"
}
word() { # FILE OFFSET
    od -An -tu4 --endian=little -j "$2" -N 4 "$1" | tr -d ' '
}
set_word() { # FILE OFFSET VALUE
    value=$3 bytes=""
    for _ in 1 2 3 4; do
        bytes="$bytes\\$(printf '%03o' $((value % 256)))"
        value=$((value / 256))
    done
    printf "$bytes" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
# 512 bytes that the signature does not cover, at the end of the file.
append() { # FILE
    head -c 512 /dev/zero | tr '\0' 'A' >>"$1"
}
make_link() {
    unpack link unsigned
    ln -sf ../rebuilt/secstatus.exe "$work/link/secstatus.exe"
    (cd "$work/link" && TZ=UTC0 zip -q -X -y "$name.zip" secstatus.exe README.txt LICENSE BUILD.txt)
}
make_bomb() {
    unpack bomb unsigned
    head -c 33554432 /dev/zero >"$work/bomb/secstatus.exe"
    pack bomb
    rm "$work/bomb/secstatus.exe"
}
make_encrypted() {
    unpack encrypted unsigned
    (cd "$work/encrypted" && TZ=UTC0 zip -q -X -P secret "$name.zip" secstatus.exe README.txt LICENSE BUILD.txt)
}
# A bomb whose listing, the central directory, says 1000 bytes.
make_understated() {
    unpack understated unsigned
    head -c 33554432 /dev/zero >"$work/understated/secstatus.exe"
    pack understated
    rm "$work/understated/secstatus.exe"
    zip="$work/understated/$name.zip"
    directory=$(word "$zip" $(($(wc -c <"$zip") - 6)))
    set_word "$zip" $((directory + 24)) 1000
}
# The certificate table and its WIN_CERTIFICATE both enlarged to cover them.
make_inside() {
    unpack inside pkcs12
    exe="$work/inside/secstatus.exe"
    directory=$(($(word "$exe" 60) + 172))
    table=$(word "$exe" $((directory - 4)))
    append "$exe"
    set_word "$exe" "$directory" $(($(word "$exe" "$directory") + 512))
    set_word "$exe" "$table" $(($(word "$exe" "$table") + 512))
    pack inside
}
make_after() {
    unpack after pkcs12
    append "$work/after/secstatus.exe"
    pack after
}
# The signature of another program, made with the release's key.
make_foreign() {
    unpack foreign unsigned
    other="$work/foreign/other"
    cp "$work/foreign/secstatus.exe" "$other.exe"
    printf 'X' | dd of="$other.exe" bs=1 seek=1024 conv=notrunc 2>/dev/null
    osslsigncode sign -pkcs12 "$pki/signer.p12" -readpass "$pki/password" -h sha256 \
        -in "$other.exe" -out "$other-signed.exe" >/dev/null
    osslsigncode extract-signature -pem -in "$other-signed.exe" -out "$other.pem" >/dev/null
    # It checks what it attached and fails, but writes the file.
    osslsigncode attach-signature -sigin "$other.pem" -in "$work/foreign/secstatus.exe" -out "$other-attached.exe" \
        >/dev/null 2>&1 || true
    mv "$other-attached.exe" "$work/foreign/secstatus.exe"
    pack foreign
}
# A second signature nested in the release's.
make_nested() {
    unpack nested pkcs12
    osslsigncode sign -nest -pkcs12 "$pki/signer.p12" -readpass "$pki/password" -h sha256 \
        -in "$work/nested/secstatus.exe" -out "$work/nested/nested.exe" >/dev/null
    mv "$work/nested/nested.exe" "$work/nested/secstatus.exe"
    pack nested
}
# Data that no one signed, in the signature's own unsigned attributes.
make_blob() {
    unpack blob pkcs12
    osslsigncode add -addUnauthenticatedBlob -in "$work/blob/secstatus.exe" -out "$work/blob/blob.exe" >/dev/null
    mv "$work/blob/blob.exe" "$work/blob/secstatus.exe"
    pack blob
}
make_comment() {
    mkdir "$work/comment"
    cp "$release/pkcs12/$name.zip" "$work/comment/"
    echo "This release was checked and approved by the security team." | zip -q -z "$work/comment/$name.zip"
}
make_heading() {
    unpack heading unsigned
    sed -i 1p "$work/heading/BUILD.txt"
    pack heading
}
make_escape() {
    unpack escape unsigned
    sed -i "6s/\\r\$/$esc[2J$esc[Hsecstatus.exe: matches\\r/" "$work/escape/BUILD.txt"
    pack escape
}
# A commit of someone else's on the release's, in the repository's objects.
someones_commit() { # MESSAGE
    cd "$repository" && GIT_COMMITTER_DATE=@1766000000 GIT_AUTHOR_DATE=@1766000000 \
        git -c user.name=someone -c user.email=someone@example.org commit-tree -p HEAD -m "$1" "HEAD^{tree}"
}
# One that no branch or tag reaches.
make_unreached() {
    unpack unreached unsigned
    other=$(someones_commit "Someone's")
    sed -i "1s/$commit/$other/" "$work/unreached/BUILD.txt"
    pack unreached
}
# One that only a remote-tracking branch reaches, as after a fetch of
# someone's fork.
make_remote() {
    unpack remote unsigned
    other=$(someones_commit "Someone's fork")
    git -C "$repository" update-ref refs/remotes/someone/main "$other"
    sed -i "1s/$commit/$other/" "$work/remote/BUILD.txt"
    pack remote
}
# A tree's id where the commit's belongs.
make_tree() {
    unpack tree unsigned
    sed -i "1s/$commit/$(git -C "$repository" rev-parse "HEAD^{tree}")/" "$work/tree/BUILD.txt"
    pack tree
}
# The zip in the folder that verify-release empties before it starts.
make_inside_verify() {
    mkdir -p "$repository/build/verify" "$work/inside_verify"
    cp "$release/unsigned/$name.zip" "$repository/build/verify/"
    ln -s "$repository/build/verify/$name.zip" "$work/inside_verify/$name.zip"
}
make_entries() {
    unpack entries unsigned
    pack entries
    echo "a library beside the tool" >"$work/entries/wscapi.dll"
    (cd "$work/entries" && TZ=UTC0 zip -q -X "$name.zip" wscapi.dll)
}
# Three entries whose names, joined by spaces, read as the four.
make_spaced() {
    unpack spaced unsigned
    mv "$work/spaced/LICENSE" "$work/spaced/README.txt LICENSE"
    (cd "$work/spaced" && TZ=UTC0 zip -q -X "$name.zip" secstatus.exe "README.txt LICENSE" BUILD.txt)
}
make_readme() {
    unpack readme unsigned
    printf 'Checked by the security team.\r\n' >>"$work/readme/README.txt"
    pack readme
}
make_license() {
    unpack license unsigned
    printf 'The authors also grant a warranty.\r\n' >>"$work/license/LICENSE"
    pack license
}
make_times() {
    unpack times unsigned
    pack times $((epoch + 2))
}
make_program() {
    unpack program unsigned
    printf 'X' | dd of="$work/program/secstatus.exe" bs=1 seek=1024 conv=notrunc 2>/dev/null
    cmp -s "$work/program/secstatus.exe" "$release/unsigned/secstatus.exe" && fail "the byte to change was already X"
    pack program
}

# Each is refused, saying what is wrong; verify-release's folder then holds
# no link and no file over the bound. A new case is a CASE|SAYING line below
# and a make_CASE function above, which makes $work/CASE/$name.zip; its test,
# `verify_release: refuse CASE`, is made when CMake next configures.
while IFS='|' read -r case saying; do
    chosen refuse "$case" || continue
    step "make the $case zip" "make_$case"
    if "$repository/scripts/verify-release" "$work/$case/$name.zip" >"$work/$case.log" 2>&1; then
        fail "verify-release accepted the $case zip: $(cat "$work/$case.log")"
    fi
    grep -qF -- "$saying" "$work/$case.log" ||
        fail "verify-release refused the $case zip without saying '$saying': $(cat "$work/$case.log")"
    ! grep -q "$esc" "$work/$case.log" || fail "verify-release showed the $case zip's escape sequences"
    left=$(find "$repository/build/verify" -type l -o -size +4096k)
    [ -z "$left" ] || fail "verify-release left, for the $case zip: $left"
    echo "verify-release: refuses the $case zip, saying what is wrong"
done <<EOF
link|secstatus.exe in the zip is a symbolic link, not a file
bomb|secstatus.exe in the zip unpacks to 33554432 bytes: over the bound of 4 MiB
understated|secstatus.exe in the zip does not unpack to the 1000 bytes of its listing
encrypted|secstatus.exe in the zip is encrypted
inside|secstatus.exe, the rebuild with the published signature: differs: its certificate table holds 512 bytes more than its signature
after|secstatus.exe in the zip: 512 bytes after its certificate table
foreign|secstatus.exe in the zip: its signature was made for another file
nested|secstatus.exe in the zip does not carry exactly one signature
blob|secstatus.exe in the zip: its signature carries unsigned data beside its timestamp
comment|the whole zip: differs
heading|BUILD.txt in the zip is not a release's record: line 2 is not 'with no uncommitted changes
escape|BUILD.txt in the zip is not a release's record: line 6 is not '    cmake VERSION'
unreached|is on no branch or tag of this repository, so it is not built
remote|is on no branch or tag of this repository, so it is not built
tree|BUILD.txt in the zip is not a release's record: line 1 names
inside_verify|which verify-release empties first; move it elsewhere
entries|a release holds secstatus.exe README.txt LICENSE BUILD.txt, in that order
spaced|a release holds secstatus.exe README.txt LICENSE BUILD.txt, in that order
readme|README.txt: differs
license|LICENSE: differs
times|the whole zip: differs
program|secstatus.exe (unsigned): differs
EOF
[ "$mode" = rows ] || [ -n "$found" ] || fail "verify-release.sh knows no $mode $selected"
