#!/usr/bin/env bash
# Runs the platform stand-in (tools/platform-standin) in the background on loopback.
#
#   scripts/standin.sh start [--port P] [--tls] [--seed NAME] [--control] [-- other server options]
#   scripts/standin.sh restart [same options]   stop the one of this state folder, then start
#   scripts/standin.sh ensure [same options]    start unless one is running; print its API base URL
#   scripts/standin.sh stop
#   scripts/standin.sh url                      print the API base URL; exit 1 when not running
#   scripts/standin.sh ca                       print the CA certificate to trust for --tls (QUORVANE_CA_FILE)
#
# State folder: $QUORVANE_STANDIN_DIR, default build/platform-standin. It holds
#   url   the API base URL, e.g. http://127.0.0.1:41234/api/v1
#   pid   the server's process id
#   log   the server's output (request lines, never tokens or passwords)
#   tls/  ca.pem, ca.key, server.pem, server.key: made by openssl on the first --tls start, never committed
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
standin="$root/tools/platform-standin"
state=${QUORVANE_STANDIN_DIR:-$root/build/platform-standin}
url_file="$state/url"
pid_file="$state/pid"
log_file="$state/log"
tls_dir="$state/tls"

die() {
    echo "standin: $*" >&2
    exit 1
}

running_pid() {
    [ -f "$pid_file" ] || return 1
    local pid
    pid=$(cat "$pid_file")
    # The pid must still be our server, not a process that reused the number.
    [ -n "$pid" ] && tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q "platform-standin/src/server.js" || return 1
    echo "$pid"
}

make_certificates() {
    mkdir -p "$tls_dir"
    if [ -f "$tls_dir/server.pem" ] && openssl x509 -checkend 86400 -noout -in "$tls_dir/server.pem" >/dev/null 2>&1; then
        return
    fi
    (
        umask 077
        cd "$tls_dir"
        openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Quorvane stand-in CA" \
            -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
            -keyout ca.key -out ca.pem 2>/dev/null
        openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
        printf '%s\n' "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1" "basicConstraints=CA:FALSE" \
            "keyUsage=critical,digitalSignature,keyEncipherment" "extendedKeyUsage=serverAuth" >server.ext
        openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
            -extfile server.ext -out server.pem 2>/dev/null
        rm -f server.csr server.ext ca.srl
    )
    chmod 644 "$tls_dir/ca.pem"
}

start() {
    local port=0 tls=0 seed=demo control=0 extra=()
    while [ $# -gt 0 ]; do
        case "$1" in
            --port) port=${2:?--port needs a value}; shift 2 ;;
            --tls) tls=1; shift ;;
            --seed) seed=${2:?--seed needs a value}; shift 2 ;;
            --control) control=1; shift ;;
            --) shift; extra=("$@"); break ;;
            *) die "unknown option $1" ;;
        esac
    done
    if pid=$(running_pid); then die "already running (pid $pid) at $(cat "$url_file")"; fi
    [ -d "$standin/node_modules" ] || die "dependencies missing: run scripts/setup.sh (npm ci in $standin)"
    command -v node >/dev/null || die "node not found: run scripts/setup.sh"

    mkdir -p "$state"
    rm -f "$url_file" "$pid_file"
    local args=(--host 127.0.0.1 --port "$port" --seed "$seed" --url-file "$url_file")
    [ "$control" = 1 ] && args+=(--control)
    if [ "$tls" = 1 ]; then
        make_certificates
        args+=(--tls --cert "$tls_dir/server.pem" --key "$tls_dir/server.key")
    fi
    # Own session and no inherited descriptors: it outlives this script and never holds a caller's pipe.
    setsid node "$standin/src/server.js" "${args[@]}" "${extra[@]}" </dev/null >"$log_file" 2>&1 &
    local pid=$!
    echo "$pid" >"$pid_file"
    # Up to 45 s: node's start on a busy two-core machine has taken over 15.
    for _ in $(seq 1 450); do
        [ -s "$url_file" ] && { cat "$url_file"; return 0; }
        running_pid >/dev/null || break
        sleep 0.1
    done
    echo "standin: did not start; its log follows" >&2
    cat "$log_file" >&2
    kill "$pid" 2>/dev/null || true
    rm -f "$pid_file"
    exit 1
}

stop() {
    local pid
    if pid=$(running_pid); then
        kill "$pid"
        # running_pid, not kill -0: an exited server may stay a zombie until its new parent reaps it.
        for _ in $(seq 1 50); do
            running_pid >/dev/null || break
            sleep 0.05
        done
        running_pid >/dev/null && kill -9 "$pid"
        echo "standin: stopped pid $pid"
    fi
    rm -f "$pid_file" "$url_file"
}

command=${1:-}
[ $# -gt 0 ] && shift
case "$command" in
    start) start "$@" ;;
    restart) stop >/dev/null; start "$@" ;;
    ensure)
        if running_pid >/dev/null && [ -s "$url_file" ]; then cat "$url_file"; else start "$@"; fi ;;
    stop) stop ;;
    url) running_pid >/dev/null && [ -s "$url_file" ] || die "not running"; cat "$url_file" ;;
    ca) make_certificates; echo "$tls_dir/ca.pem" ;;
    *) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 2 ;;
esac
