#!/bin/sh
# Creates a throw-away CA and a server certificate for 127.0.0.1 / localhost.
# Usage: make-demo-cert.sh <folder>
# Writes ca.pem (give it to the station as VELKO_CA_FILE), server.pem and server.key.
set -eu
dir=${1:?usage: make-demo-cert.sh <folder>}
mkdir -p "$dir"
cd "$dir"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 \
  -subj "/CN=Velko demo CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=localhost" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 30 \
  -extfile server.ext 2>/dev/null
rm -f server.csr server.ext ca.srl
chmod 600 ca.key server.key
echo "CA: $dir/ca.pem  certificate: $dir/server.pem  key: $dir/server.key"
