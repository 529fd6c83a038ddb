#!/bin/sh
# A throwaway RFC 3161 timestamp server's answer to one HTTP request, read on
# standard input and answered on standard output (socat runs it for each
# connection) in the server's folder, which holds its tsa.cnf, key and
# certificate:
#   timestamp-reply.sh
set -eu
length=0
cr=$(printf '\r')
while IFS= read -r line; do
    line=${line%"$cr"}
    [ -n "$line" ] || break
    case $line in
    # Its digits alone: any user of the machine can reach the port.
    [Cc]ontent-[Ll]ength:*) length=$(printf '%s' "${line#*:}" | tr -dc 0-9) ;;
    esac
done
request="request.$$"
head -c "${length:-0}" >"$request.tsq"
openssl ts -reply -config tsa.cnf -queryfile "$request.tsq" -out "$request.tsr" 2>"$request.log"
printf 'HTTP/1.0 200 OK\r\nContent-Type: application/timestamp-reply\r\nContent-Length: %d\r\n\r\n' \
    "$(wc -c <"$request.tsr")"
cat "$request.tsr"
rm -f "$request.tsq" "$request.tsr" "$request.log"
