#!/bin/sh
# Windows' own check of the release test's programs, WinVerifyTrust under
# Wine, beside osslsigncode's: an independent reading of the Authenticode
# digest. Each signed program is Valid and names the test signer, the
# unsigned one is NotSigned, and a signed one with a byte of its code
# changed is HashMismatch.
#   signature-status.sh RELEASE_WORK_DIR OBJDUMP RUNNER... SIGNATURE_STATUS_EXE
# RUNNER runs a Windows program under Wine.
set -eu
work=$1
objdump=$2
shift 2
cd "$work"

# The byte is one of the code's, so the signature and the headers stay as
# they were signed.
mkdir -p code-changed
cp pkcs12/secstatus.exe code-changed/
text=$("$objdump" -h code-changed/secstatus.exe | awk '$2 == ".text" { print $6 }')
offset=$((0x$text + 16))
byte=$(od -An -tu1 -j "$offset" -N1 code-changed/secstatus.exe | tr -d ' ')
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" |
    dd of=code-changed/secstatus.exe bs=1 seek="$offset" conv=notrunc 2>/dev/null

# Each answer is one CRLF line, nothing on standard error, and status 0.
failed=0
while IFS='|' read -r program line; do
    status=0
    "$@" "$program" </dev/null >code-changed/answer.txt 2>&1 || status=$?
    echo "$status" >>code-changed/answer.txt
    printf '%s\r\n0\n' "$line" >code-changed/expected.txt
    cmp -s code-changed/expected.txt code-changed/answer.txt || {
        echo "about $program, Windows' check printed, then its status:" >&2
        sed -n l code-changed/answer.txt >&2
        echo "and not: $line" >&2
        failed=1
    }
done <<'EOF'
pkcs12/secstatus.exe|Valid: secstatus test signer
pkcs11/secstatus.exe|Valid: secstatus test signer
unsigned/secstatus.exe|NotSigned
code-changed/secstatus.exe|HashMismatch
EOF
[ $failed -eq 0 ] || exit 1
echo "Windows' check: both signed programs Valid, the unsigned one NotSigned, a changed one HashMismatch"
