#!/usr/bin/env bash
# A private CUPS spooler for the printing tests, on its own socket, stopped by its process id.
#   spooler.sh start DIR pdf     two PDF queues, TestPDF (the default) and OtherPDF; jobs
#                                land in DIR/out/TestPDF.pdf and DIR/out/OtherPDF.pdf
#   spooler.sh start DIR empty   no queue at all
#   spooler.sh stop DIR
# Clients reach it with CUPS_SERVER=DIR/cups.sock. It never browses or probes the network.
set -euo pipefail

action=${1:?start or stop}
dir=${2:?spooler folder}
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd

fail() {
    echo "spooler: $*" >&2
    [[ -f "$dir/log/error_log" ]] && tail -n 20 "$dir/log/error_log" >&2
    exit 1
}

# Ends the cupsd recorded in DIR, if it is still ours, and waits for it to go.
stop_spooler() {
    [[ -f "$dir/cupsd.pid" ]] || return 0
    local pid i
    pid=$(cat "$dir/cupsd.pid")
    if [[ -r /proc/$pid/cmdline ]] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF "$dir/cupsd.conf"; then
        kill "$pid" 2>/dev/null || true
        for i in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/cupsd.pid"
}

write_config() {
    local users
    if [[ $(id -u) -eq 0 ]]; then
        # cupsd as root runs its filters as lp, who must be able to write the spool folders.
        users=$'SystemGroup root\nUser lp\nGroup lp'
    else
        # A user's own cupsd cannot change user: it runs its filters as that user.
        users="SystemGroup $(id -gn)"
    fi
    cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
$users
CONF
    cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
Browsing No
WebInterface No
DefaultShared No
DefaultAuthType None
IdleExitTimeout 0
ErrorPolicy abort-job
LogLevel warn
PageLogFormat %p|%j|%P|%C|%{copies}|%{job-name}
CONF
    local d
    for d in etc spool cache state tmp; do
        mkdir -p "$dir/$d"
        if [[ $(id -u) -eq 0 ]]; then
            chown root:lp "$dir/$d"
            chmod 1770 "$dir/$d"
        fi
    done
    mkdir -p "$dir/log" "$dir/out"
    chmod 0777 "$dir/out"
}

add_queue() {
    local name=$1
    lpadmin -p "$name" -E -v "file://$dir/out/$name.pdf" -P "$ppd" -o PageSize=A4 2>/dev/null ||
        fail "could not add the queue $name"
}

running() { lpstat -r 2>/dev/null | grep -q 'is running'; }

start_spooler() {
    local kind=${1:?pdf or empty} i
    [[ -f "$ppd" ]] || fail "$ppd is missing (package cups-filters)"
    stop_spooler
    rm -rf "$dir"
    mkdir -p "$dir"
    chmod 0755 "$dir"  # the filters, run as another user, pass through it
    write_config
    cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1 &
    echo $! >"$dir/cupsd.pid"
    export CUPS_SERVER="$dir/cups.sock"
    for i in $(seq 1 200); do
        running && break
        kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || fail "cupsd ended at start"
        sleep 0.05
    done
    running || fail "cupsd did not answer on $CUPS_SERVER"
    if [[ "$kind" == pdf ]]; then
        add_queue TestPDF
        add_queue OtherPDF
        lpadmin -d TestPDF || fail "could not make TestPDF the default"
    fi
}

case "$action" in
    start) start_spooler "${3:-pdf}" ;;
    stop)
        stop_spooler
        rm -rf "$dir"
        ;;
    *) fail "unknown action $action" ;;
esac
