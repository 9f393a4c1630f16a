#!/usr/bin/env bash
# Builds a libFuzzer target with clang (the dev build uses g++) and runs it for a bounded time.
#
#   run_fuzzer.sh NAME SECONDS WORK_DIR
#
# NAME.cpp in this folder is the target; the work dir keeps the binary, the corpus and any crash files.
# ctest runs it for a few seconds on every `make test`. For a longer run by hand, from the repository root:
#
#   tests/fuzz/run_fuzzer.sh socketio_packet_fuzzer 3600 build/fuzz
#
# A crash leaves crash-* in WORK_DIR; replay it with WORK_DIR/NAME WORK_DIR/crash-….
set -euo pipefail

name=$1
seconds=$2
work=$(mkdir -p "$3" && cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# Sources each target needs besides its own file: only QtCore code, so no Qt module beyond QtCore.
case "$name" in
socketio_packet_fuzzer) sources=("$root/core/network/socketio/packet.cpp") ;;
*) echo "run_fuzzer: unknown target $name" >&2; exit 2 ;;
esac

binary="$work/$name"
if [ ! -x "$binary" ] || [ -n "$(find "$here/$name.cpp" "${sources[@]}" "$root/core/network/socketio/packet.h" -newer "$binary")" ]; then
    # shellcheck disable=SC2046
    clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        -DQT_NO_CAST_FROM_ASCII -DQT_USE_QSTRINGBUILDER -DQT_NO_KEYWORDS -I"$root" \
        $(pkg-config --cflags Qt6Core) "$here/$name.cpp" "${sources[@]}" $(pkg-config --libs Qt6Core) \
        -o "$binary"
fi

corpus="$work/$name.corpus"
mkdir -p "$corpus"
# Seeds: one of each packet kind the server sends.
seed=0
while IFS= read -r line; do
    printf '%s' "$line" > "$corpus/seed-$seed"
    seed=$((seed + 1))
done <<'SEEDS'
0{"sid":"lv_VI97HAXpY6yYWAAAC","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000}
0/sessions,{"sid":"oSO0OpakMV_3jnilAAAA"}
2/sessions,["board:stroke",{"strokes":[{"points":[[1.5,2],[3,4e2]],"color":"black"}]}]
2/sessions,12["speaker:granted",{"mic":true,"cam":false}]
3/sessions,7[{"joined":true,"board":{"mode":"pdf","page":3,"strokes":[]}}]
4/sessions,{"message":"unauthorized","data":{"code":401}}
451-/sessions,["file",{"_placeholder":true,"num":0}]
1/sessions,
2probe
SEEDS

# Tokens of the packet grammar and of JSON, so mutations reach past the first bytes.
dict="$work/$name.dict"
cat > "$dict" <<'DICT'
"/sessions,"
"[\"x\","
"{\"sid\":\"a\"}"
"{\"_placeholder\":true,\"num\":0}"
"\"pingInterval\":"
"\"pingTimeout\":"
"\"maxPayload\":"
"\"message\":"
"\"connect\""
"1-"
"true"
"false"
"null"
"1e400"
"-0"
"\\u0000"
"\\ud800"
"9007199254740992"
DICT

cd "$work"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -dict="$dict" -print_final_stats=1 "$corpus"
