#!/bin/sh
# A throwaway RFC 3161 timestamp server's answer to one HTTP request, read on
# standard input and answered on standard output (socat runs it for each
# connection):
#   timestamp-reply.sh FOLDER
# FOLDER holds the server's tsa.cnf, with its key and certificate.
set -eu
folder=$1
length=0
cr=$(printf '\r')
while IFS= read -r line; do
    line=${line%"$cr"}
    [ -n "$line" ] || break
    case $line in
    [Cc]ontent-[Ll]ength:*) length=$((${line#*:})) ;;
    esac
done
request="$folder/request.$$"
head -c "$length" >"$request.tsq"
openssl ts -reply -config "$folder/tsa.cnf" -queryfile "$request.tsq" -out "$request.tsr" 2>"$request.log"
printf 'HTTP/1.0 200 OK\r\nContent-Type: application/timestamp-reply\r\nContent-Length: %d\r\n\r\n' \
    "$(wc -c <"$request.tsr")"
cat "$request.tsr"
rm -f "$request.tsq" "$request.tsr" "$request.log"
