#!/bin/bash
# read_dump_back.sh PRIVATE_KEY WRITER...: reads the writer's dump as the holder of the private key would.
set -euo pipefail
key=$1
shift
folder=$(mktemp -d)
trap 'rm -r "$folder"' EXIT
cd "$folder"
"$@"

read -r -a seed < <(head -c 64 dump.raw | openssl pkeyutl -decrypt -inkey "$key" | od -An -tu2)
((${#seed[@]} == 2))

# A last half word is not scrambled.
halves=($(od -An -v -tu2 -j64 dump.raw))
for ((i = 0; i < ${#halves[@]} / 2 * 2; ++i)); do halves[i]=$((halves[i] ^ seed[i % 2])); done

tag() { printf %s "$1" | od -An -tu2; }
expected=($(tag RIFF) 2038 0 $(tag 'WAVEfmt ') 16 0 1 1 16000 0 32000 0 2 16 $(tag data) 2002 0 $(seq 1001))
diff <(printf '%s\n' "${expected[@]}") <(printf '%s\n' "${halves[@]}")
