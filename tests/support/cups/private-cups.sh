#!/usr/bin/env bash
# A private CUPS scheduler with one PDF queue, for tests that print through the real print path
# (Qt → libcups → cupsd → filters → cups-pdf) and read back the PDF that comes out.
#
#   private-cups.sh start DIR [--stop-when-gone PID]
#   private-cups.sh stop DIR
#
# Everything lives under DIR: configuration, spool, cache, logs, the scheduler's socket and the
# printed PDFs (DIR/out). The scheduler listens only on the Unix socket DIR/cups.sock, never on a
# TCP port, so it cannot clash with a system CUPS or with another test running at the same time.
# On success `start` prints one line for the caller to eval:
#
#   export CUPS_SERVER=DIR/cups.sock
#
# `stop` returns once the scheduler has ended. With --stop-when-gone PID the scheduler also stops
# by itself as soon as process PID ends, so a test that crashes or is killed before its clean-up
# still leaves no cupsd behind.
#
# Runs only as root: the cups-pdf backend is installed mode 0700, so cupsd runs it as root, and a
# scheduler not running as root cannot run it at all.
#
# cups-pdf reads its configuration file only from /etc/cups, which is the system's to own. Its
# settings can also come from the default choices of the queue's PPD, and those win over the file
# (job options could carry paths too, but cups-pdf 3.0.1 ignores its AllowUnsafeOptions switch, so
# it refuses them). libcups cuts a PPD default at its first '/', so the PPD can only name folders
# relative to the backend's working directory, which is the scheduler's: the scheduler is started
# inside DIR, and the PPD points cups-pdf's output, spool, log and temporary folders at DIR/out,
# DIR/cups-pdf-spool, DIR/log and DIR/cups-pdf-tmp.
#
# cups-pdf takes PostScript only, so a PDF from Qt goes PDF → PostScript → PDF. With the default
# PostScript renderer (Ghostscript) the text comes back as glyphs that pdftotext cannot read;
# pdftocairo keeps what each glyph stands for, so the queue uses that.
set -euo pipefail

readonly queue=LumoraPDF
readonly wait_seconds=30
# Absolute, since start moves into DIR before it starts the supervisor with it.
self=$(readlink -f "$0")
readonly self

die() {
    echo "private-cups: $*" >&2
    exit 1
}

usage() {
    echo "usage: $0 start DIR [--stop-when-gone PID] | stop DIR" >&2
    exit 2
}

find_tool() {
    local name=$1 candidate
    for candidate in "/usr/sbin/$name" "/usr/bin/$name" "/sbin/$name"; do
        if [ -x "$candidate" ]; then
            echo "$candidate"
            return 0
        fi
    done
    command -v "$name" 2>/dev/null && return 0
    return 1
}

require_tool() {
    find_tool "$1" || die "'$1' is missing; install the Debian packages 'cups' and" \
        "'printer-driver-cups-pdf' (scripts/install-deps.sh does)"
}

find_pdf_ppd() {
    local candidate
    for candidate in /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
        /usr/share/cups/model/CUPS-PDF_opt.ppd \
        /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd \
        /usr/share/cups/model/CUPS-PDF_noopt.ppd \
        /usr/share/cups/model/CUPS-PDF.ppd; do
        if [ -r "$candidate" ]; then
            echo "$candidate"
            return 0
        fi
    done
    return 1
}

# True while process PID runs. A process that has ended but not been reaped yet (a zombie) does
# not count.
alive() {
    local state
    kill -0 "$1" 2>/dev/null || return 1
    state=$(sed -n 's/^[0-9]* (.*) \([A-Za-z]\).*/\1/p' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# The pid in DIR/NAME.pid while that process still runs with WORDS in its command line (so not
# a pid the system has since given to another program).
running_pid() {
    local dir=$1 name=$2 words=$3 pid
    pid=$(cat "$dir/$name.pid" 2>/dev/null) || return 1
    [ -n "$pid" ] && alive "$pid" || return 1
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$words" || return 1
    echo "$pid"
}

scheduler_pid() {
    running_pid "$1" cupsd "cupsd -f -c $1/etc/cupsd.conf"
}

supervisor_pid() {
    running_pid "$1" supervisor "supervise $1"
}

# Waits up to SECONDS for process PID to end; true if it did.
await_end() {
    local pid=$1 seconds=$2 i
    for ((i = 0; i < seconds * 10; i++)); do
        alive "$pid" || return 0
        sleep 0.1
    done
    ! alive "$pid"
}

# Ends the scheduler, then its supervisor, which reaps it.
stop_scheduler() {
    local dir=$1 pid supervisor
    supervisor=$(supervisor_pid "$dir" || true)
    if pid=$(scheduler_pid "$dir"); then
        kill -TERM "$pid" 2>/dev/null || true
        if ! await_end "$pid" "$wait_seconds"; then
            echo "private-cups: cupsd ($pid) ignored SIGTERM for ${wait_seconds}s; killing it" >&2
            kill -KILL "$pid" 2>/dev/null || true
            await_end "$pid" 5 || {
                echo "private-cups: cupsd ($pid) is still running" >&2
                return 1
            }
        fi
    fi
    rm -f "$dir/cupsd.pid"
    if [ -n "$supervisor" ] && [ "$supervisor" != "$$" ]; then
        # It leaves on its own once the scheduler has gone; the signal only hurries it along.
        kill -TERM "$supervisor" 2>/dev/null || true
        await_end "$supervisor" 5 || kill -KILL "$supervisor" 2>/dev/null || true
    fi
    rm -f "$dir/supervisor.pid"
}

# Runs in its own session as the scheduler's parent, so that the scheduler is reaped the moment
# it ends (no zombie cupsd waiting for init) and so that whatever ends the caller's process group,
# a test runner's time-out say, does not take the scheduler's keeper with it.
supervise() {
    local dir=$1 owner=$2 cupsd pid
    cupsd=$(require_tool cupsd)
    cd "$dir"
    "$cupsd" -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
        </dev/null >"$dir/log/cupsd.out" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/cupsd.pid"
    trap 'kill -TERM "$pid" 2>/dev/null || true' TERM INT HUP
    while alive "$pid"; do
        if [ -n "$owner" ] && ! alive "$owner"; then
            echo "private-cups: process $owner ended; stopping the scheduler"
            kill -TERM "$pid" 2>/dev/null || true
            await_end "$pid" "$wait_seconds" || kill -KILL "$pid" 2>/dev/null || true
        fi
        # A signal interrupts wait at once, where it would only be seen after a sleep.
        sleep 1 &
        wait $! 2>/dev/null || true
    done
    wait "$pid" 2>/dev/null || true
    rm -f "$dir/cupsd.pid" "$dir/supervisor.pid"
}

show_log_tail() {
    local dir=$1 log
    for log in "$dir/log/error_log" "$dir/log/cupsd.out" "$dir/log/supervisor.out" \
        "$dir/log/cups-pdf-${queue}_log"; do
        if [ -s "$log" ]; then
            echo "--- last lines of $log" >&2
            tail -n 20 "$log" >&2
        fi
    done
}

# A PickOne option with one choice, its default: what cups-pdf reads back as a setting.
ppd_folder_option() {
    local name=$1 value=$2
    printf '*OpenUI *%s/%s: PickOne\n*Default%s: %s\n*%s %s/%s: ""\n*CloseUI: *%s\n' \
        "$name" "$name" "$name" "$value" "$name" "$value" "$value" "$name"
}

write_config() {
    local dir=$1
    # The printcap and the state (certificates for local log-ins) would otherwise go to /run/cups,
    # the system scheduler's.
    cat >"$dir/etc/cups-files.conf" <<EOF
# Private scheduler for tests: every file it writes stays under $dir.
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/run
ServerBin /usr/lib/cups
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/run/printcap
User lp
Group lp
SystemGroup root lpadmin
LogFileGroup root
FatalErrors config
EOF
    cat >"$dir/etc/cupsd.conf" <<EOF
# Only the Unix socket: no TCP port, no sharing, no browsing for other printers.
Listen $dir/cups.sock
LogLevel ${LUMORA_CUPS_LOGLEVEL:-info}
MaxLogSize 0
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
DefaultAuthType None
# Nothing reaches this socket but the test that made it, so nothing is asked to log in.
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    chmod 0644 "$dir/etc/cupsd.conf" "$dir/etc/cups-files.conf"
}

start() {
    local dir=$1 owner=$2
    local lpadmin lpstat ppd backend=/usr/lib/cups/backend/cups-pdf i supervisor pid

    [ "$(id -u)" -eq 0 ] || die "must run as root: cupsd runs the cups-pdf backend (mode 0700)" \
        "only as root"
    require_tool cupsd >/dev/null
    lpadmin=$(require_tool lpadmin)
    lpstat=$(require_tool lpstat)
    [ -x "$backend" ] || die "the cups-pdf backend $backend is missing; install the Debian" \
        "package 'printer-driver-cups-pdf'"
    ppd=$(find_pdf_ppd) || die "no cups-pdf PPD found under /usr/share/ppd/cups-pdf; install" \
        "the Debian package 'printer-driver-cups-pdf'"
    [ -x /usr/lib/cups/filter/pdftops ] || die "the CUPS filter pdftops is missing; install" \
        "the Debian package 'cups-filters'"
    command -v pdftocairo >/dev/null 2>&1 || die "pdftocairo is missing; install the Debian" \
        "package 'poppler-utils'"
    command -v gs >/dev/null 2>&1 || die "ghostscript (gs) is missing; cups-pdf needs it"
    getent group lpadmin >/dev/null || die "group 'lpadmin' is missing (made by the Debian" \
        "package 'cups-daemon'); cups-pdf switches to it"
    getent passwd lp >/dev/null || die "user 'lp' is missing; CUPS runs its filters as lp"

    case "$dir" in
    /*) ;;
    *) die "DIR must be an absolute path: $dir" ;;
    esac
    case "$dir" in
    # The path goes unquoted into cupsd.conf and cups-files.conf.
    *[!A-Za-z0-9/._+-]*) die "DIR may hold only letters, digits and / . _ + -: $dir" ;;
    esac
    # struct sockaddr_un holds 108 bytes with the terminating zero.
    [ ${#dir} -le 95 ] || die "DIR is too long for a Unix socket path: $dir"

    mkdir -p "$dir"
    if pid=$(scheduler_pid "$dir"); then
        die "a scheduler already runs for $dir (pid $pid); stop it first"
    fi
    rm -f "$dir/cups.sock" "$dir/cupsd.pid" "$dir/supervisor.pid"
    # cups-pdf crashes on a relative folder that does not exist yet, so make them all here.
    mkdir -p "$dir/etc/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/run" "$dir/log" "$dir/out" \
        "$dir/cups-pdf-spool" "$dir/cups-pdf-tmp"
    # Filters run as user lp and read the job and the PPD below DIR; a QTemporaryDir or mktemp
    # folder is 0700, so open it for traversal.
    chmod 0755 "$dir" "$dir/etc" "$dir/log" "$dir/out"
    if ! setpriv --reuid=lp --regid=lp --clear-groups test -x "$dir/etc" 2>/dev/null; then
        die "user lp cannot reach $dir (a parent folder is closed to others); CUPS filters" \
            "run as lp, so choose a DIR under /tmp"
    fi
    write_config "$dir"

    # The queue's PPD: cups-pdf's own, plus its folders as options whose defaults cups-pdf reads.
    # The folders are relative to the scheduler's working directory, DIR (see the top).
    {
        cat "$ppd"
        echo
        echo "*% cups-pdf's folders, relative to the scheduler's working directory"
        ppd_folder_option Out out
        ppd_folder_option AnonDirName out
        ppd_folder_option Spool cups-pdf-spool
        ppd_folder_option GSTmp cups-pdf-tmp
        ppd_folder_option Log log
    } >"$dir/$queue.ppd"

    # Nothing tied to the caller's terminal or pipes: a QProcess waiting for this script's output
    # must see it end when the script does.
    setsid bash "$self" supervise "$dir" "$owner" </dev/null >"$dir/log/supervisor.out" 2>&1 &
    supervisor=$!
    echo "$supervisor" >"$dir/supervisor.pid"

    # From here on a failure must not leave the scheduler running.
    trap 'stop_scheduler "$dir"' EXIT

    export CUPS_SERVER="$dir/cups.sock"
    for ((i = 0; i < wait_seconds * 10; i++)); do
        alive "$supervisor" || {
            show_log_tail "$dir"
            die "cupsd exited while starting"
        }
        if [ -S "$dir/cups.sock" ] && "$lpstat" -r >/dev/null 2>&1; then
            break
        fi
        sleep 0.1
    done
    "$lpstat" -r >/dev/null 2>&1 || {
        show_log_tail "$dir"
        die "cupsd did not answer on $dir/cups.sock within ${wait_seconds}s"
    }

    "$lpadmin" -p "$queue" -v cups-pdf:/ -P "$dir/$queue.ppd" \
        -D "Lumora test PDF printer" -o printer-error-policy=abort-job \
        -o pdftops-renderer-default=pdftocairo -E >"$dir/log/lpadmin.out" 2>&1 || {
        cat "$dir/log/lpadmin.out" >&2
        show_log_tail "$dir"
        die "lpadmin could not create the queue $queue"
    }
    # -E after -p enables the queue and makes it accept jobs; wait until the scheduler says so.
    for ((i = 0; i < wait_seconds * 10; i++)); do
        if "$lpstat" -a "$queue" 2>/dev/null | grep -q "accepting requests" &&
            "$lpstat" -p "$queue" 2>/dev/null | grep -q "enabled"; then
            break
        fi
        sleep 0.1
    done
    "$lpstat" -a "$queue" 2>/dev/null | grep -q "accepting requests" || {
        "$lpstat" -t >&2 || true
        show_log_tail "$dir"
        die "queue $queue did not become ready within ${wait_seconds}s"
    }

    trap - EXIT
    echo "export CUPS_SERVER=$dir/cups.sock"
}

[ $# -ge 2 ] || usage
command=$1
dir=${2%/}
shift 2
case "$command" in
start)
    owner=
    if [ $# -gt 0 ]; then
        if [ $# -ne 2 ] || [ "$1" != "--stop-when-gone" ]; then usage; fi
        case "$2" in
        '' | *[!0-9]*) die "--stop-when-gone needs a process id, got '$2'" ;;
        esac
        owner=$2
    fi
    start "$dir" "$owner"
    ;;
supervise)
    # Started by start; not for direct use.
    [ $# -le 1 ] || usage
    supervise "$dir" "${1:-}"
    ;;
stop)
    [ $# -eq 0 ] || usage
    [ -d "$dir" ] || exit 0
    stop_scheduler "$dir"
    ;;
*)
    usage
    ;;
esac
