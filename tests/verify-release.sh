#!/bin/sh
# The reviewer's check, scripts/verify-release, against the release test's
# zips and zips made here to fool it. It accepts, with a key, CXXFLAGS and
# ZIPOPT in the verifier's environment, the unsigned release and the
# signed ones (a PKCS#12 file, a token, a token without a public-key
# object, a timestamp whose token carries an attribute certificate), naming the signer as the release named it, and with the root
# given, the chains to it; the tagged release, and the snapshot of its commit
# made before the tag; it refuses each hostile zip of the table with a
# message that names the entry or the fault, showing no byte of the record
# that could steer the terminal, and unpacking nothing past its bound; and it
# passes the checks at the end, of how it takes its path, its checkout and
# its environment. Each is a test of its own (tests/CMakeLists.txt reads the
# list), run in a clone of its own of the release test's repository, in
# WORK_DIR/accept-KIND, WORK_DIR/refuse-CASE or WORK_DIR/check-CHECK:
#   verify-release.sh rows                                  accept|KIND,
#                                                           refuse|CASE and
#                                                           check|CHECK lines
#   verify-release.sh accept|refuse|check RELEASE_WORK_DIR WORK_DIR KIND|CASE|CHECK
set -eu
usage() {
    echo "usage: verify-release.sh rows | accept|refuse|check RELEASE_WORK_DIR WORK_DIR KIND|CASE|CHECK" >&2
    exit 2
}
mode=${1-}
case $mode in
rows) set +u ;; # the cases are listed, never made
accept | refuse | check) [ $# -eq 4 ] || usage ;;
*) usage ;;
esac
. "$(dirname "$0")/steps.sh"
if [ "$mode" != rows ]; then
    release=$2
    selected=$4
    work="$3/$mode-$selected"
    work=$(new_folder "$work")
    log="$work/step.log"
    # The first release's name, as the release test found it.
    read -r name <"$release/name"
    pki="$release/pki"
    repository="$work/repository"
    step "clone the repository" git clone -q "$release/repository" "$repository"
    share_checker "$release/repository" "$repository"
    # The release test's compiler cache, which its first release filled: the
    # rebuild's subject here is the verdict.
    share_cache "$release/compiler-cache" "$repository"
    commit=$(git -C "$repository" rev-parse HEAD)
    epoch=$(git -C "$repository" log -1 --format=%ct HEAD)
    esc=$(printf '\033')
    # The forger of hostile signatures, which the release test built.
    forge="$release/repository/build/checker/checker/tests/forge"
fi
found=""
chosen() { # accept|refuse|check KIND|CASE|CHECK: whether to make it now; listed when listing
    if [ "$mode" = rows ]; then
        printf '%s|%s\n' "$1" "$2"
        return 1
    fi
    [ "$1" = "$mode" ] && [ "$2" = "$selected" ] || return 1
    found=yes
}

# Accepted, with the verdict naming the branch and, when signed, the signer;
# whatever key, flags and zip options the verifier's environment holds.
for kind in unsigned pkcs12 pkcs11 bare attribute; do
    chosen accept "$kind" || continue
    step "verify the $kind release" env SECSTATUS_SIGN_PKCS12="$pki/signer.p12" CXXFLAGS=-O0 ZIPOPT=-0 \
        "$repository/scripts/verify-release" "$release/$kind/$name.zip"
    grep -q "is what commit $commit (on branch main) builds here\$" "$log" ||
        fail "the $kind release's verdict does not name its commit and branch: $(cat "$log")"
    # The signer named as the release named it, and, without roots, as a
    # name that nothing here vouches for.
    unvouched=" (a name that no root given here vouches for)"
    [ "$kind" = unsigned ] || grep -qxF "signature: by $(cat "$release/$kind/subject")$unvouched" "$log" ||
        fail "the $kind release's verdict names its signer otherwise than the release did: $(cat "$log")"
    [ "$kind" = unsigned ] || {
        grep -qx 'signature: made for this file, with SHA256 digests' "$log" &&
            grep -qxF "signature: by CN=secstatus test signer$unvouched" "$log" &&
            ! grep -q '^signature: issued by ' "$log" &&
            grep -q '^signature: timestamped [0-9-]* [0-9:]* UTC by CN=secstatus test timestamp (a name, and so a time, that no root given here vouches for)$' "$log" &&
            grep -qx 'No root was given, so nothing here vouches for the names the signature gives: Windows shows a publisher only under a root it trusts.' "$log"
    } || fail "the verdict on a signed release does not say who signed it: $(cat "$log")"
    echo "verify-release: accepts the $kind release"
done
# With the root given, the chains to it, at the timestamp's time.
if chosen accept roots; then
    step "verify the pkcs12 release against its root" \
        "$repository/scripts/verify-release" --roots "$pki/root.pem" "$release/pkcs12/$name.zip"
    # The names vouched for, so shown bare.
    grep -qx 'signature: by CN=secstatus test signer' "$log" &&
        grep -qx 'signature: chain: CN=secstatus test intermediate' "$log" &&
        grep -qx 'signature: timestamp chain: CN=secstatus test root' "$log" &&
        grep -q "^signature: checked at .*, the timestamp's time\$" "$log" &&
        ! grep -q 'vouches for' "$log" ||
        fail "the verdict against the root does not show the chains: $(cat "$log")"
    echo "verify-release: accepts the pkcs12 release against its root, showing the chains"
fi
# The tagged release and the snapshot of its commit, rebuilt each as it is,
# though the tag is now at the commit of both; verified, as a reviewer
# would, in a checkout of the tagged commit, whose history alone is built.
# The release test's repository has branch `release` but no tag, which the
# checkout gets as the tagged release names it.
for kind in tagged tagged-later; do
    chosen accept "$kind" || continue
    tagged=$(git -C "$release/repository" rev-parse release)
    step "check out the tagged release" git clone -q -b release "$release/repository" "$work/tagged-checkout"
    share_checker "$release/repository" "$work/tagged-checkout"
    share_cache "$release/compiler-cache" "$work/tagged-checkout"
    set -- "$release/tagged/"*.zip
    version=${1##*/secstatus-}
    version=${version%-win64.zip}
    git -C "$work/tagged-checkout" -c user.name=secstatus -c user.email=secstatus@example.org \
        tag -a -m "secstatus $version" "v$version" "$tagged"
    step "verify the $kind release" "$work/tagged-checkout/scripts/verify-release" "$release/$kind/"*.zip
    grep -q "is what commit $tagged (on branch release, tag v[0-9.]*) builds here\$" "$log" ||
        fail "the $kind release's verdict does not name its commit, branch and tag: $(cat "$log")"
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
# A bomb whose listing says 1000 bytes: in the central directory, and in
# the local header too or only there.
understate() { # CASE [local]
    unpack "$1" unsigned
    head -c 33554432 /dev/zero >"$work/$1/secstatus.exe"
    pack "$1"
    rm "$work/$1/secstatus.exe"
    zip="$work/$1/$name.zip"
    directory=$(word "$zip" $(($(wc -c <"$zip") - 6)))
    set_word "$zip" $((directory + 24)) 1000
    [ -z "${2-}" ] || set_word "$zip" 22 1000
}
make_understated() {
    understate understated local
}
make_disagreeing() {
    understate disagreeing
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
# CASE/other-signed.exe: another program, a byte of the release's changed,
# signed with the release's key; `other` names CASE/other.
sign_another() { # CASE
    unpack "$1" unsigned
    other="$work/$1/other"
    cp "$work/$1/secstatus.exe" "$other.exe"
    printf 'X' | dd of="$other.exe" bs=1 seek=1024 conv=notrunc 2>/dev/null
    osslsigncode sign -pkcs12 "$pki/signer.p12" -readpass "$pki/password" -h sha256 \
        -in "$other.exe" -out "$other-signed.exe" >/dev/null
}
# The signature of another program, made with the release's key.
make_foreign() {
    sign_another foreign
    osslsigncode extract-signature -pem -in "$other-signed.exe" -out "$other.pem" >/dev/null
    # It checks what it attached and fails, but writes the file.
    osslsigncode attach-signature -sigin "$other.pem" -in "$work/foreign/secstatus.exe" -out "$other-attached.exe" \
        >/dev/null 2>&1 || true
    mv "$other-attached.exe" "$work/foreign/secstatus.exe"
    pack foreign
}
# The same, with the 32-byte digest in its indirect data patched to this
# program's: no key needed, and only the signature's own cryptography
# tells.
make_patched() {
    sign_another patched
    "$forge" patch-digest "$other-signed.exe" "$work/patched/secstatus.exe" "$work/patched/forged.exe"
    mv "$work/patched/forged.exe" "$work/patched/secstatus.exe"
    pack patched
}
# A second SignerInfo, by the release's key, beside the genuine one.
make_second_signer() {
    unpack second_signer pkcs12
    "$forge" second-signer "$work/second_signer/secstatus.exe" "$pki/signer.key" "$pki/signer.pem" \
        "$work/second_signer/forged.exe"
    mv "$work/second_signer/forged.exe" "$work/second_signer/secstatus.exe"
    pack second_signer
}
# The PKCS#12 release's timestamp on another program's signature by the
# same key. Not on another release's: RSA signs alike, so two releases made
# within one second carry the very same signature value, for which the
# timestamp is then genuine.
make_moved_timestamp() {
    sign_another moved_timestamp
    "$forge" move-timestamp "$other-signed.exe" "$release/pkcs12/secstatus.exe" "$work/moved_timestamp/forged.exe"
    mv "$work/moved_timestamp/forged.exe" "$work/moved_timestamp/secstatus.exe"
    pack moved_timestamp
}
# 64 KiB of anything under the timestamp's OID.
make_payload_attribute() {
    unpack payload_attribute pkcs12
    "$forge" payload-attribute "$work/payload_attribute/secstatus.exe" "$work/payload_attribute/forged.exe"
    mv "$work/payload_attribute/forged.exe" "$work/payload_attribute/secstatus.exe"
    pack payload_attribute
}
# A certificate that is on no chain of the signature's, in its set.
make_payload_certificate() {
    unpack payload_certificate pkcs12
    "$forge" payload-certificate "$work/payload_certificate/secstatus.exe" "$pki/stranger/timestamp.pem" \
        "$work/payload_certificate/forged.exe"
    mv "$work/payload_certificate/forged.exe" "$work/payload_certificate/secstatus.exe"
    pack payload_certificate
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
# One on a tag of someone's fork, which a fetch of the fork brings into
# refs/tags: a commit of its own, not in this repository's history.
make_fork() {
    unpack fork unsigned
    fork="$work/fork/repository"
    git init -q "$fork"
    git -C "$fork" fetch -q "$repository" HEAD
    other=$(cd "$fork" && GIT_COMMITTER_DATE=@1766000000 GIT_AUTHOR_DATE=@1766000000 \
        git -c user.name=someone -c user.email=someone@example.org commit-tree -m "Someone's fork" FETCH_HEAD^{tree})
    git -C "$fork" branch main "$other"
    GIT_COMMITTER_DATE=@1766000000 git -C "$fork" -c user.name=someone -c user.email=someone@example.org \
        tag -a -m "secstatus 9.9.9" v9.9.9 "$other"
    git -C "$repository" remote add fork "$fork"
    git -C "$repository" fetch -q fork
    [ "$(git -C "$repository" rev-parse refs/tags/v9.9.9^{commit})" = "$other" ] || fail "the fork's tag was not fetched"
    sed -i "1s/$commit/$other/" "$work/fork/BUILD.txt"
    pack fork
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
# A tag whose name holds a comma, on the release's commit; and a README
# changed, so that the verdict names the refs in its refusal.
make_comma() {
    git -C "$repository" tag v1.0.0,main
    unpack comma unsigned
    printf 'Checked by the security team.\r\n' >>"$work/comma/README.txt"
    pack comma
}
make_program() {
    unpack program unsigned
    printf 'X' | dd of="$work/program/secstatus.exe" bs=1 seek=1024 conv=notrunc 2>/dev/null
    cmp -s "$work/program/secstatus.exe" "$release/unsigned/secstatus.exe" && fail "the byte to change was already X"
    pack program
}

# Each is refused, saying what is wrong and showing no escape sequence;
# verify-release's folder then holds no link and no file over the bound.
# A row is the case, named for what its zip holds (its make_CASE says how it
# is made), and what the refusal must say. A new case is a CASE|SAYING line below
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
    # What the zip unpacked to, not the rebuild's own source and build.
    left=$(find "$repository/build/verify" -path "$repository/build/verify/source" -prune -o \
        \( -type l -o -size +4096k \) -print)
    [ -z "$left" ] || fail "verify-release left, for the $case zip: $left"
    echo "verify-release: refuses the $case zip, saying what is wrong"
done <<EOF
link|secstatus.exe in the zip is a symbolic link, not a file
bomb|secstatus.exe in the zip unpacks to 33554432 bytes: over the bound of 4 MiB
understated|secstatus.exe in the zip does not unpack to the 1000 bytes of its listing
disagreeing|is not a consistent zip: its local headers and its central directory disagree
encrypted|secstatus.exe in the zip is encrypted
inside|secstatus.exe in the zip: its certificate table holds bytes other than zeros after the signature
after|secstatus.exe in the zip: 512 bytes after its certificate table
foreign|secstatus.exe in the zip: its signature was made for another file
patched|secstatus.exe in the zip: its signature's messageDigest attribute is not the digest of its content
second_signer|secstatus.exe in the zip: its signature has 2 signers, not one
moved_timestamp|secstatus.exe in the zip: its timestamp was made for another signature
payload_attribute|secstatus.exe in the zip: its timestamp is not one RFC 3161 token
payload_certificate|secstatus.exe in the zip: its signature carries a certificate that is not on its signer's chain: "CN=secstatus test stranger"
nested|secstatus.exe in the zip: its signature carries a second, nested signature (1.3.6.1.4.1.311.2.4.1), which this check does not take
blob|secstatus.exe in the zip: its signature carries unsigned data beside its timestamp
comment|the whole zip: differs
heading|BUILD.txt in the zip is not a release's record: line 2 is not 'with no uncommitted changes
escape|BUILD.txt in the zip is not a release's record: line 6 is not '    PACKAGE VERSION'
unreached|is on no branch or tag of this repository, so it is not built
remote|is on no branch or tag of this repository, so it is not built
fork|is not HEAD or an ancestor of HEAD, so it is not built
tree|BUILD.txt in the zip is not a release's record: line 1 names
inside_verify|which verify-release empties first; move it elsewhere
entries|a release holds secstatus.exe README.txt LICENSE BUILD.txt, in that order
spaced|a release holds secstatus.exe README.txt LICENSE BUILD.txt, in that order
readme|README.txt: differs
license|LICENSE: differs
times|the whole zip: differs
program|secstatus.exe (unsigned): differs
comma|(on branch main, tag v1.0.0,main) builds here
EOF

# A path that ends in a newline names that file, never the release beside
# it whose name lacks the newline; and is shown escaped.
if chosen check newline; then
    mkdir "$work/newline"
    cp "$release/unsigned/$name.zip" "$work/newline/"
    echo "not a zip" >"$work/newline/$name.zip
"
    if "$repository/scripts/verify-release" "$work/newline/$name.zip
" >"$work/newline.log" 2>&1; then
        fail "verify-release accepted a path that ends in a newline: $(cat "$work/newline.log")"
    fi
    [ "$(cat "$work/newline.log")" = "verify-release: cannot read $work/newline/$name.zip\\x0A as a zip: Not a zip archive" ] ||
        fail "verify-release refused a path that ends in a newline otherwise: $(cat "$work/newline.log")"
    echo "verify-release: takes a path that ends in a newline as it is"
fi

# A second run in the same checkout while one runs is refused before it
# empties build/verify under the first.
if chosen check second_run; then
    mkdir -p "$repository/build/verify"
    echo "the first run's" >"$repository/build/verify/first"
    if flock "$repository/build" "$repository/scripts/verify-release" "$release/unsigned/$name.zip" \
        >"$work/second.log" 2>&1; then
        fail "verify-release ran beside another in the same checkout: $(cat "$work/second.log")"
    fi
    [ "$(cat "$work/second.log")" = "verify-release: another verify-release is running in this checkout; wait for it to end" ] &&
        [ -f "$repository/build/verify/first" ] ||
        fail "verify-release beside another in the same checkout did otherwise: $(cat "$work/second.log")"
    echo "verify-release: refuses to run beside another in the same checkout"
fi

# A GIT_DIR in the environment (as in a git hook) naming another
# repository: the history trusted is still the checkout's, and the other
# repository is left as it was.
if chosen check git_dir; then
    unpack git_dir unsigned
    elsewhere="$work/git_dir/repository"
    git clone -q "$repository" "$elsewhere"
    git -C "$elsewhere" -c user.name=someone -c user.email=someone@example.org commit -q --allow-empty -m "Someone's"
    other=$(git -C "$elsewhere" rev-parse HEAD)
    sed -i "1s/$commit/$other/" "$work/git_dir/BUILD.txt"
    pack git_dir
    if GIT_DIR="$elsewhere/.git" "$repository/scripts/verify-release" "$work/git_dir/$name.zip" >"$work/git_dir.log" 2>&1; then
        fail "verify-release accepted a commit of the repository that GIT_DIR names: $(cat "$work/git_dir.log")"
    fi
    grep -qxF "verify-release: commit $other is not in this repository; fetch the project's branches and tags first" \
        "$work/git_dir.log" && [ "$(git -C "$elsewhere" symbolic-ref HEAD)" = refs/heads/main ] ||
        fail "verify-release with GIT_DIR naming another repository did otherwise: $(cat "$work/git_dir.log")"
    echo "verify-release: trusts the checkout's history whatever GIT_DIR names"
fi

# A zip in build/verify of a checkout whose build is a link to a folder
# elsewhere (a scratch disk, say): refused as in build/verify, and kept.
if chosen check linked_build; then
    linked="$work/linked"
    git clone -q "$repository" "$linked/repository"
    mkdir -p "$linked/build/verify"
    ln -s "$linked/build" "$linked/repository/build"
    share_checker "$release/repository" "$linked/repository"
    cp "$release/unsigned/$name.zip" "$linked/build/verify/"
    if "$linked/repository/scripts/verify-release" "$linked/repository/build/verify/$name.zip" >"$work/linked.log" 2>&1; then
        fail "verify-release accepted a zip in build/verify through a linked build folder: $(cat "$work/linked.log")"
    fi
    grep -qF "which verify-release empties first; move it elsewhere" "$work/linked.log" &&
        [ -f "$linked/build/verify/$name.zip" ] ||
        fail "verify-release took a zip in build/verify through a linked build folder otherwise: $(cat "$work/linked.log")"
    echo "verify-release: keeps a zip in build/verify through a linked build folder"
fi
# A machine that has not yet installed the cross toolchain, as a fresh
# system is: dpkg-query knows its packages but gives them no version until
# scripts/packages, as root, has apt-get install them, dependencies and
# all. Stand-ins for the three, first in PATH, make such a machine without
# root; the rebuild, with a PATH of its own, uses the real ones. The
# toolchain is compared once it is installed, so it is as recorded.
if chosen check uninstalled_toolchain; then
    fresh="$work/uninstalled"
    mkdir -p "$fresh/bin"
    printf '%s\n' binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
        mingw-w64-common mingw-w64-x86-64-dev >"$fresh/missing"
    # dpkg-query -W -f FORMAT PACKAGE..., the missing ones not installed.
    printf '%s\n' '#!/bin/sh' 'format=$3' 'shift 3' 'status=0' 'for package; do' \
        '    if grep -qxF "$package" "$FRESH/missing"; then' \
        '        case $format in *Status*) printf "%s unknown ok not-installed\n" "$package" ;; esac' \
        "    else $(command -v dpkg-query) -W -f \"\$format\" \"\$package\" || status=\$?; fi" \
        'done' 'exit $status' >"$fresh/bin/dpkg-query"
    printf '%s\n' '#!/bin/sh' 'printf "%s\n" "$*" >>"$FRESH/apt-get.log"' \
        '[ "$1" != install ] || : >"$FRESH/missing"' >"$fresh/bin/apt-get"
    printf '%s\n' '#!/bin/sh' '[ "$*" != -u ] || exec echo 0' "exec $(command -v id) \"\$@\"" >"$fresh/bin/id"
    chmod +x "$fresh/bin/dpkg-query" "$fresh/bin/apt-get" "$fresh/bin/id"
    step "verify the unsigned release on a machine without the toolchain" \
        env PATH="$fresh/bin:$PATH" FRESH="$fresh" "$repository/scripts/verify-release" "$release/unsigned/$name.zip"
    grep -q '^install -y -qq .*g++-mingw-w64-x86-64-posix' "$fresh/apt-get.log" ||
        fail "verify-release installed no toolchain on a machine without it: $(cat "$fresh/apt-get.log" "$log")"
    [ "$(grep '^toolchain: ' "$log")" = "toolchain: as recorded" ] ||
        fail "verify-release called the toolchain that it installed as recorded otherwise: $(cat "$log")"
    grep -q "is what commit $commit (on branch main) builds here\$" "$log" ||
        fail "verify-release on a machine without the toolchain refused the release: $(cat "$log")"
    echo "verify-release: compares the toolchain once it has installed it"
fi
[ "$mode" = rows ] || [ -n "$found" ] || fail "verify-release.sh knows no $mode $selected"
