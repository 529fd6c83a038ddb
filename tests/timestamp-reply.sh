#!/bin/sh
# A throwaway RFC 3161 timestamp server's answer to one HTTP request, read on
# standard input and answered on standard output (socat runs it for each
# connection) in the server's folder, which holds its tsa.cnf, key and
# certificate. Where the folder holds the checker's tests' forge too, the
# token's certificates carry an attribute certificate beside the
# authority's, as Microsoft's servers' do. A reply that openssl cannot
# make is an HTTP error, as a server's failure is:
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
if ! openssl ts -reply -config tsa.cnf -queryfile "$request.tsq" -out "$request.tsr" 2>"$request.log"; then
    printf 'HTTP/1.0 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n'
    rm -f "$request.tsq" "$request.tsr" "$request.log"
    exit 0
fi
reply=$request.tsr
if [ -e forge ]; then
    ./forge attribute-certificate "$request.tsr" "$request.forged"
    reply=$request.forged
fi
printf 'HTTP/1.0 200 OK\r\nContent-Type: application/timestamp-reply\r\nContent-Length: %d\r\n\r\n' \
    "$(wc -c <"$reply")"
cat "$reply"
rm -f "$request.tsq" "$request.tsr" "$request.forged" "$request.log"
