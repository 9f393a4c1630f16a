#!/usr/bin/env bash
# What the program pays for before its first frame: the application library exports its entry point alone, and
# the heavy libraries behind the PDF and media plug-ins (Qt PDF, Qt Multimedia, the media module and LiveKit's
# core, protobuf) are not loaded until a page first asks for them, nor the TLS back-end and OpenSSL before the first
# request. Neither the program nor the application library links Qt Network or QtKeychain: the connectivity and
# keychain plug-ins load them from modules of their own, and the application its network stack from
# data/app_network.so once the first frame is on screen; the connectivity module waits for the first connectivity
# question.
#
#   startup_footprint.sh BIN_DIR
set -uo pipefail
bin=$1
app=$bin/data/app.so
failed=0

exports=$(nm -D --defined-only "$app" | awk '$2 ~ /^[TDBVWiu]$/ {print $3}' | sort)
if [ "$exports" != "quorvane_app_main" ]; then
    echo "FAIL: $app exports more than its entry point:"
    echo "$exports" | head -20
    failed=1
fi

needed=$(readelf -d "$bin/quorvane" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p')
for linked in libQt6Network libqt6keychain; do
    if grep -q "$linked" <<<"$needed"; then
        echo "FAIL: quorvane links $linked, which is loaded before main()"
        failed=1
    fi
done

needed=$(readelf -d "$app" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p')
for linked in libQt6Network libQt6WebSockets libQCoro6Network libQCoro6WebSockets libqt6keychain; do
    if grep -q "$linked" <<<"$needed"; then
        echo "FAIL: app.so links $linked, which is then loaded with it, before the first frame"
        failed=1
    fi
done

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
# The start page needs no server; an unused loopback port keeps anything from waiting on the network.
QUORVANE_API_BASE_URL=http://127.0.0.1:9/api/v1 QUORVANE_EXIT_AFTER_FIRST_FRAME=1 QUORVANE_FIRST_FRAME_REPORT=1 \
    ASAN_OPTIONS=detect_leaks=0 LD_DEBUG=files LD_DEBUG_OUTPUT="$log/ld" \
    timeout 120 "$bin/quorvane" >"$log/out" 2>"$log/err"
status=$?
if [ $status -ne 0 ] || ! grep -q '^first-frame' "$log/out"; then
    echo "FAIL: quorvane did not reach its first frame (status $status)"
    cat "$log/err"
    exit 1
fi
loaded=$(cat "$log"/ld.* | sed -nE 's/.*file=([^ ]+) \[[0-9]+\];  generating link map.*/\1/p' | sort -u)
for heavy in libQt6Pdf libQt6Multimedia media_room_impl pdf_renderer rtc-node libprotobuf libqopensslbackend libssl.so \
    /libcrypto.so network_monitor; do
    if grep -q "$heavy" <<<"$loaded"; then
        echo "FAIL: $heavy is loaded before the first frame"
        failed=1
    fi
done
[ $failed -eq 0 ] && echo "PASS: $(wc -l <<<"$loaded") shared objects before the first frame, none of the heavy ones"
exit $failed
