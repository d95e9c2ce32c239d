# Shared by the Wine tests (sourced, not run). A test gets a session of its own: a private Wine
# prefix copied from the build's template prefix, its own Xvfb display and its own wineserver, so
# that tests run in parallel without ever seeing each other's windows.
#
# One time limit, WINE_LIMIT_SECONDS, bounds every wait of a test: for a window, a text, a
# program's end or a file. A wait ends as soon as what it waits for has happened, so the limit
# only decides how long a broken test takes to say so; it is generous, for a loaded machine. No
# program under test is ended by a clock of its own: it lives until the test has waited for its
# end or the session ends. When a wait fails, the screen is photographed at once, before anything
# is ended, and the test fails. 600 s, because with 16 tests beside eight busy loops on eight
# cores a program's first window once took over 240 s to come.
#
#   WineBeginSession <work-dir> <test-name>   makes <work-dir>/<test-name>/ and starts the session:
#                                             its display, its wineserver and the desktop keeper
#                                             (from $BIN_DIR, which must be set before); a session
#                                             that Wine set up incomplete starts again
#   WineStart <name> <exe> [args...]          starts a Windows program in the background; its
#                                             standard output goes to $TEST_DIR/<name>.out; one
#                                             that Wine could not set up starts again, unless the
#                                             harness has begun to end its session
#   WineWait <name>                           waits for its end; sets WAIT_STATUS to its exit code
#   WaitForWindowOrEnd <name> <caption>       waits for a window with that caption (0) or for
#                                             the end of program <name> (1), whichever comes first
#   WineRun <exe> [args...]                   runs a Windows helper (reg, a test program) to its end
#   WineRestartSession                        ends the session's wineserver and starts it again
#   Drive <verb> [args...]                    runs ui_driver.exe (from $BIN_DIR); its waits end at
#                                             the limit, and a run that Wine cut short before the
#                                             driver could act comes again
#   WaitForText <caption> <text> <listing>    waits until the window shows the text
#   WaitUntil <what> <command> [args...]      waits until the command succeeds
#   Screenshot <file>                         a picture of the session's display
#   Fail <message>                            ends the test as failed (screenshot, clean-up)
# The session ends by itself when the test script exits; a failed test leaves failure.png and
# test.log in its folder, the log with the session's processes and the display's windows as they
# were at the failure.

set -euo pipefail

export WINEDEBUG=-all
# The Windows programs of the tests run with Wine's own errors on (warnings and fixmes stay off):
# Wine 8 as Debian ships it has no preloader, and then now and again it cannot set up a new process
# (an address it must map is taken) and ends it with status 1 before any of its code ran, saying so
# only as an error: "failed to map the shared user data". Such a program is started again. The
# errors of wineboot stay off: each new session says that winemenubuilder, turned off below, did
# not run.
WINE_TEST_DEBUG="-all,err+all,err-wineboot"
# No network here: Wine must never try to fetch its Mono or Gecko add-ons, nor write menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64

APP_CAPTION="Kolbex Self-Extractor"

# What every Windows program of a session is started under. Without its preloader, Wine now and
# again cannot set up a process: an address it must map (the shared user data) is taken by what
# address-space randomization put there, and the process ends before any of its code ran. The
# harness starts such a program of its own again, but not the processes that Wine starts itself
# for a session (the desktop's manager, its services, what wineboot runs), whose loss leaves the
# session without windows or drives. With randomization off for the session's processes, which
# pass it on to every process they start, the address stays free, and no session start has been
# seen to lose a process so. Where the kernel does not let a process turn it off (a seccomp
# filter), the programs start as before, and the session's checks below still catch a loss.
WINE_LAUNCH=()
if setarch "$(uname -m)" -R true </dev/null >/dev/null 2>&1; then
    WINE_LAUNCH=(setarch "$(uname -m)" -R)
fi

# How many times a session, or the template prefix's boot, is set up before the test gives up:
# a start that loses a process is rare, and one start does not make the next more likely to.
SESSION_TRIES=5

WINE_LIMIT_SECONDS=600
# The name the limit had when each Windows program had one of its own; scripts outside the tests
# still use it for their own runs.
WINE_STEP_SECONDS="$WINE_LIMIT_SECONDS"
# A failure's picture is taken under the session's limit, not under whatever shorter limit the
# failing wait ran with: on a busy machine `import` alone can take seconds.
SHOT_LIMIT_SECONDS="$WINE_LIMIT_SECONDS"

FindWineTools() {
    if [ -n "${KOLBEX_WINE:-}" ]; then
        WINE="$KOLBEX_WINE"
    elif command -v wine64 >/dev/null 2>&1; then
        WINE="$(command -v wine64)"
    elif [ -x /usr/lib/wine/wine64 ]; then
        WINE=/usr/lib/wine/wine64
    else
        echo "wine64 not found" >&2
        return 1
    fi
    local dir
    dir="$(dirname "$(readlink -f "$WINE")")"
    if [ -x "$dir/wineserver64" ]; then
        WINESERVER="$dir/wineserver64"
    elif [ -x "$dir/wineserver" ]; then
        WINESERVER="$dir/wineserver"
    else
        WINESERVER="$(command -v wineserver)"
    fi
}

# Makes the template prefix once per build. Several callers may race: the first takes the lock
# and boots, the others wait for it and find the prefix ready.
MakeTemplatePrefix() {
    local template="$1"
    FindWineTools
    mkdir -p "$(dirname "$template")"
    exec 9>"$template.lock"
    if ! flock -w "$WINE_LIMIT_SECONDS" 9; then
        echo "timed out waiting for another boot of $template" >&2
        return 1
    fi
    if [ -f "$template/.kolbex-ready" ]; then
        exec 9>&-
        return 0
    fi
    local try status
    for ((try = 1; ; try++)); do
        rm -rf "$template"
        echo "making the Wine prefix $template"
        status=0
        BootTemplatePrefix "$template" || status=$?
        [ "$status" -eq 3 ] && [ "$try" -lt "$SESSION_TRIES" ] || break
        echo "Wine could not start a process of the boot (try $try of $SESSION_TRIES); it boots" \
            "again. What Wine said:"
        sed 's/^/    /' "$template.boot.log"
    done
    if [ "$status" -ne 0 ]; then
        cat "$template.boot.log" >&2 || true
        echo "wineboot failed ($status)" >&2
        exec 9>&-
        return 1
    fi
    touch "$template/.kolbex-ready"
    exec 9>&-
}

# Boots a new prefix; 0 when it is whole, 3 when Wine could not start one of the processes that
# the boot starts (its words are in the boot's log: a process that it could not set up says so
# on the standard error it got from the boot), else 1.
BootTemplatePrefix() {
    local template="$1" status=0 lost=0
    WINEPREFIX="$template" WineRun wineboot -i >"$template.boot.log" 2>&1 || status=$?
    WineCouldNotStart <(printf '%s\n' "$WINE_RUN_ERR") && lost=1
    # A program that crashes ends at once with a backtrace on its standard error, instead of
    # waiting behind Wine's crash dialog until its time limit.
    if [ "$status" -eq 0 ] && [ "$lost" -eq 0 ]; then
        WINEPREFIX="$template" WineRun reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog \
            /t REG_DWORD /d 0 /f >>"$template.boot.log" 2>&1 || status=$?
        WineCouldNotStart <(printf '%s\n' "$WINE_RUN_ERR") && lost=1
    fi
    # The template is only ever copied; its wineserver must be gone before anyone copies it (or
    # boots it again).
    WINEPREFIX="$template" timeout -k 5 "$WINE_LIMIT_SECONDS" "$WINESERVER" -w </dev/null \
        >/dev/null 2>&1 || true
    if [ "$lost" -ne 0 ]; then
        return 3
    fi
    [ "$status" -eq 0 ] && [ -f "$template/system.reg" ]
}

# The system folders (most of the prefix's 700 MB) are shared as hard links: Wine only reads them.
# All the rest, which Wine and the programs under test write, is a real copy.
CopyPrefix() {
    local template="$1" prefix="$2"
    mkdir -p "$prefix"
    tar -C "$template" --exclude=./drive_c/windows/system32 --exclude=./drive_c/windows/winsxs \
        --exclude=./.kolbex-ready -cf - . | tar -C "$prefix" -xf -
    cp -al "$template/drive_c/windows/system32" "$template/drive_c/windows/winsxs" \
        "$prefix/drive_c/windows/"
}

StartDisplay() {
    local fifo="$TEST_DIR/display.fifo" number=""
    mkfifo "$fifo"
    # Xvfb picks a free display number itself and writes it once it accepts clients, so parallel
    # tests never race for a number; the read ends with that line, or at once if Xvfb dies.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
        3>"$fifo" </dev/null >"$TEST_DIR/xvfb.log" 2>&1 &
    XVFB_PID=$!
    read -r -t "$WINE_LIMIT_SECONDS" number <"$fifo" || true
    rm -f "$fifo"
    if [[ ! "$number" =~ ^[0-9]+$ ]]; then
        cat "$TEST_DIR/xvfb.log" || true
        kill "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
        Fail "Xvfb did not start"
    fi
    export DISPLAY=":$number"
    echo "display $DISPLAY"
}

Screenshot() {
    [ -n "${XVFB_PID:-}" ] && [ -n "${DISPLAY:-}" ] &&
        timeout -k 5 "$SHOT_LIMIT_SECONDS" import -window root -display "$DISPLAY" "$1" \
            </dev/null >/dev/null 2>&1
}

# What runs in the session and what its display shows, for a failure: a window that the X server
# shows but the driver does not see belongs to a process of another desktop or wineserver.
DescribeSession() {
    [ -n "${WINEPREFIX:-}" ] || return 0
    echo "the processes of the session's prefix (pid, started, threads, command):"
    local pid
    for pid in $(PrefixPids); do
        echo "    $pid $(ps -o lstart= -p "$pid" 2>/dev/null) $(ls "/proc/$pid/task" 2>/dev/null |
            wc -l) $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")"
    done
    if [ -n "${XVFB_PID:-}" ] && [ -n "${DISPLAY:-}" ]; then
        echo "the named windows of the display $DISPLAY:"
        timeout -k 5 "$SHOT_LIMIT_SECONDS" xwininfo -root -tree -display "$DISPLAY" </dev/null \
            2>&1 | grep -v '(has no name)' | sed 's/^ */    /'
    fi
}

# The processes whose environment names the session's prefix: Wine's, and the harness's own.
PrefixPids() {
    local pid
    for pid in $(ps -e -o pid=); do
        tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
            echo "$pid"
    done
    return 0
}

# The screen as it was when the test failed: taken once, before the session ends anything.
TakeScreenshot() {
    [ -z "${FAILURE_SHOT:-}" ] || return 0
    FAILURE_SHOT="$TEST_DIR/failure.png"
    if Screenshot "$FAILURE_SHOT"; then
        echo "screenshot: $FAILURE_SHOT"
    else
        echo "no screenshot could be taken"
    fi
    DescribeSession
}

EndSession() {
    local status=$?
    set +e
    if [ "$status" -ne 0 ]; then
        TakeScreenshot
        local output
        for output in "$TEST_DIR"/*.out "$TEST_DIR"/*.err "$TEST_DIR"/*.restarts; do
            if [ -s "$output" ]; then
                echo "$(basename "$output"):"
                sed 's/^/    /' "$output"
            fi
        done
    fi
    if [ -n "${WINEPREFIX:-}" ] && [ -n "${WINESERVER:-}" ]; then
        MarkSessionEnd
        timeout -k 5 "$WINE_LIMIT_SECONDS" "$WINESERVER" -k </dev/null >/dev/null 2>&1
        timeout -k 5 "$WINE_LIMIT_SECONDS" "$WINESERVER" -w </dev/null >/dev/null 2>&1
    fi
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    fi
    if [ -n "${WINEPREFIX:-}" ] && [ "${KOLBEX_WINE_KEEP:-0}" = "0" ]; then
        rm -rf "$WINEPREFIX"
    fi
    if [ "$status" -ne 0 ]; then
        echo "FAILED; log: $TEST_DIR/test.log"
    fi
    exit "$status"
}

Fail() {
    echo "FAIL: $*"
    TakeScreenshot
    exit 1
}

WineBeginSession() {
    local work="$1" name="$2"
    FindWineTools
    TEST_DIR="$work/$name"
    rm -rf "$TEST_DIR"
    mkdir -p "$TEST_DIR"
    exec > >(tee "$TEST_DIR/test.log") 2>&1
    trap EndSession EXIT
    trap 'exit 143' TERM INT
    local template="$work/prefix-template"
    [ -f "$template/.kolbex-ready" ] ||
        Fail "no template prefix at $template (the wine_prefix test makes it)"
    export WINEPREFIX="$TEST_DIR/prefix"
    CopyPrefix "$template" "$WINEPREFIX"
    StartDisplay
    StartSession
}

# Starts the session's wineserver and its keeper. A session that the keeper finds incomplete (Wine
# could not start the desktop's manager or a service) is ended and started afresh, a bounded
# number of times, with what Wine said in the log: only a new session mends it.
StartSession() {
    local try
    for ((try = 1; ; try++)); do
        # Started by hand, so that it holds none of the test's output pipes open.
        "$WINESERVER" -p5 </dev/null >>"$TEST_DIR/wineserver.log" 2>&1 ||
            Fail "wineserver did not start"
        HoldDesktop && return 0
        echo "Wine could not set up the session (try $try of $SESSION_TRIES). What Wine said:"
        sed 's/^/    /' "$TEST_DIR/desktop-keeper.err"
        EndWineServer
        [ "$try" -lt "$SESSION_TRIES" ] ||
            Fail "Wine could not set up the session in $SESSION_TRIES tries"
        echo "the session starts again"
    done
}

# Ends every process of the session and its wineserver, and waits for the end of each.
EndWineServer() {
    MarkSessionEnd
    timeout -k 5 "$WINE_LIMIT_SECONDS" "$WINESERVER" -k </dev/null >/dev/null 2>&1
    timeout -k 5 "$WINE_LIMIT_SECONDS" "$WINESERVER" -w </dev/null >/dev/null 2>&1 ||
        Fail "the session's wineserver did not end within $WINE_LIMIT_SECONDS s"
    FirstToEnd "$(ProgramEnd desktop-keeper)" >/dev/null ||
        Fail "the desktop keeper did not end within $WINE_LIMIT_SECONDS s"
}

# Wine closes a desktop when one of its manager's threads ends while the program under test is its
# only other user (desktop_keeper.cpp says how); the next driver would then look at a new, empty
# desktop of the same name while the program's box is still on the screen. The keeper, the
# session's first program, stays on the desktop with two threads until the session ends; it also
# keeps the session's wineserver, and the services it started, from ending between two programs
# of the test. Answers 1 when the session is incomplete: the keeper said what is missing, or a
# process that the session's start started could not be set up (its words went to the keeper's
# standard error, which it got from the keeper), or the keeper's own process could not be. The
# keeper is never started again on its own: its session is, by StartSession.
HoldDesktop() {
    StartProgram once desktop-keeper \
        "${BIN_DIR:?BIN_DIR must be set before WineBeginSession}/desktop_keeper.exe"
    WaitUntil "desktop keeper on the desktop" KeeperSettled
    if ! grep -q '^desktop_keeper: holding' "$TEST_DIR/desktop-keeper.out"; then
        local status
        status="$(cat "$TEST_DIR/desktop-keeper.status")"
        [ "$status" -eq 3 ] || WineCouldNotStart "$TEST_DIR/desktop-keeper.err" ||
            Fail "the desktop keeper ended with $status"
        return 1
    fi
    ! WineCouldNotStart "$TEST_DIR/desktop-keeper.err" || return 1
    sed 's/^/    /' "$TEST_DIR/desktop-keeper.out"
}

# Lets the session end by itself, as it does once no program of a user runs, and starts it afresh
# (wineserver and keeper): for what Wine reads only when its services start, such as the types and
# labels of drives laid out during the test.
WineRestartSession() {
    MarkSessionEnd
    WineRun taskkill /f /im desktop_keeper.exe >/dev/null 2>&1 || Fail "could not end the keeper"
    FirstToEnd "$(ProgramEnd desktop-keeper)" >/dev/null ||
        Fail "the desktop keeper did not end within $WINE_LIMIT_SECONDS s"
    timeout -k 5 "$WINE_LIMIT_SECONDS" "$WINESERVER" -w </dev/null >/dev/null 2>&1 ||
        Fail "the session's wineserver did not end within $WINE_LIMIT_SECONDS s"
    StartSession
}

# The keeper holds the desktop, or has ended.
KeeperSettled() {
    grep -q '^desktop_keeper: holding' "$TEST_DIR/desktop-keeper.out" 2>/dev/null ||
        [ -e "$TEST_DIR/desktop-keeper.status" ]
}

# Sets WAIT_DEADLINE_MS, the end of a wait that starts now, in milliseconds of Unix time: the form
# in which the Windows helpers get it (KOLBEX_DEADLINE_MS, see ui_wait.h). A helper that waits gives
# up by itself at the deadline and says why; the backstop, WAIT_BACKSTOP_SECONDS, a little later,
# only ends one that Wine itself holds up. Both follow the limit in force when the wait starts.
SetWaitDeadline() {
    WAIT_DEADLINE_MS=$(($(NowMs) + WINE_LIMIT_SECONDS * 1000))
    WAIT_BACKSTOP_SECONDS=$((WINE_LIMIT_SECONDS + 15))
}

NowMs() {
    local now="${EPOCHREALTIME//[.,]/}"
    echo $((now / 1000))
}

# The backstop of a helper that starts now and waits to WAIT_DEADLINE_MS: what is left of the wait,
# and a little more, never a limit that has already run out.
BackstopSeconds() {
    local left=$(((WAIT_DEADLINE_MS - $(NowMs)) / 1000))
    echo $((left > 0 ? left + 15 : 15))
}

# Wine's words when it could not set up a process whose standard error is in the file: the
# program's own, or one that the program, or the session's start for it, started.
WineCouldNotStart() {
    grep -q 'failed to map the shared user data' "$1"
}

# Wine could not set up the program's own process, which ended with status $1 and whose standard
# error is in the file $2: Wine ends such a process with status 1 before any of its code ran. The
# words alone do not tell, since a program's children inherit its standard error; a program that
# ran ends as it does, or by a signal, or as the session's end ends it.
WineLostAtStart() {
    [ "$1" -eq 1 ] && WineCouldNotStart "$2"
}

# The session's ends that the harness has begun: marked before it ends anything, so that a program
# that ends with the session is never taken for one that Wine could not start.
MarkSessionEnd() {
    echo $(($(SessionEnds) + 1)) >"$TEST_DIR/session-ends"
}
SessionEnds() {
    cat "$TEST_DIR/session-ends" 2>/dev/null || echo 0
}

# Runs a Windows program to its end (at most to the deadline); its standard error is written once
# it has ended, and is kept in WINE_RUN_ERR.
WineRun() {
    local err status
    err="$(mktemp "${TMPDIR:-/tmp}/kolbex-wine-run.XXXXXX")"
    SetWaitDeadline
    while :; do
        status=0
        WINEDEBUG="$WINE_TEST_DEBUG" KOLBEX_DEADLINE_MS="$WAIT_DEADLINE_MS" \
            timeout -k 5 "$(BackstopSeconds)" "${WINE_LAUNCH[@]}" "$WINE" "$@" </dev/null \
            2>"$err" || status=$?
        if ! WineLostAtStart "$status" "$err" || [ "$(NowMs)" -ge "$WAIT_DEADLINE_MS" ]; then
            break
        fi
        echo "Wine could not start $1 ($(cat "$err")); starting it again" >&2
    done
    WINE_RUN_ERR="$(cat "$err")"
    cat "$err" >&2
    rm -f "$err"
    return "$status"
}

# Prints the number (from 0) of the first of the given processes to end, or fails after the limit.
# A process is a pid of this shell's child, with ":<file>" for a program of WineStart, which has
# ended once its status file exists: its pid may have gone to another process since. The kernel
# tells of each end (pidfd); nothing is polled.
FirstToEnd() {
    python3 - "$$" "$WINE_LIMIT_SECONDS" "$@" <<'PY'
import os, select, sys
shell, limit, items = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3:]
def ended(file):
    return file != "" and os.path.exists(file)
poller, numbers = select.poll(), {}
for number, item in enumerate(items):
    pid, _, file = item.partition(":")
    if ended(file):
        print(number)
        sys.exit(0)
    try:
        handle = os.pidfd_open(int(pid))
    except ProcessLookupError:
        print(number)
        sys.exit(0)
    if ended(file):
        print(number)
        sys.exit(0)
    numbers[handle] = number
    poller.register(handle, select.POLLIN)
ready = poller.poll(limit * 1000)
if not ready:
    sys.exit(1)
print(numbers[ready[0][0]])
PY
}

declare -A WINE_PIDS=()

# The program runs under a small wrapper that writes its exit code to <name>.status when it ends.
WineStart() {
    StartProgram again "$@"
}

# StartProgram again|once <name> <exe> [args...]: WineStart; with "once", a program that Wine could
# not set up is not started again (its status and Wine's words say so).
StartProgram() {
    local how="$1" name="$2" exe="$3" ends
    shift 3
    # What an earlier program of that name left must not pass for this one's before it runs (the
    # keeper of a session set up again would be taken for holding the desktop at once).
    rm -f "$TEST_DIR/$name.status" "$TEST_DIR/$name.restarts" "$TEST_DIR/$name.out" \
        "$TEST_DIR/$name.err"
    ends="$(SessionEnds)"
    {
        local status
        while :; do
            status=0
            WINEDEBUG="$WINE_TEST_DEBUG" "${WINE_LAUNCH[@]}" "$WINE" "$exe" "$@" </dev/null \
                >"$TEST_DIR/$name.out" 2>"$TEST_DIR/$name.err" || status=$?
            # Never into a session that the harness has begun to end: the program would start a
            # new one that nothing ends.
            if [ "$how" = once ] || ! WineLostAtStart "$status" "$TEST_DIR/$name.err" ||
                [ "$(SessionEnds)" != "$ends" ]; then
                break
            fi
            cat "$TEST_DIR/$name.err" >>"$TEST_DIR/$name.restarts"
        done
        echo "$status" >"$TEST_DIR/$name.status.new"
        mv "$TEST_DIR/$name.status.new" "$TEST_DIR/$name.status"
    } </dev/null >/dev/null 2>&1 &
    WINE_PIDS[$name]=$!
}

ProgramEnd() {
    echo "${WINE_PIDS[$1]}:$TEST_DIR/$1.status"
}

WineWait() {
    local name="$1"
    FirstToEnd "$(ProgramEnd "$name")" >/dev/null ||
        Fail "$name did not end within $WINE_LIMIT_SECONDS s"
    WAIT_STATUS="$(cat "$TEST_DIR/$name.status" 2>/dev/null || echo 255)"
    unset "WINE_PIDS[$name]"
    if [ -s "$TEST_DIR/$name.restarts" ]; then
        echo "Wine could not start $name at first; it was started again:"
        sed 's/^/    /' "$TEST_DIR/$name.restarts"
    fi
    echo "$name exited with $WAIT_STATUS; its output:"
    sed 's/^/    /' "$TEST_DIR/$name.out"
    if [ -s "$TEST_DIR/$name.err" ]; then
        echo "$name's standard error:"
        sed 's/^/    /' "$TEST_DIR/$name.err"
    fi
}

WaitForWindowOrEnd() {
    local name="$1" caption="$2" first="" status verdict look err
    err="$(mktemp "$TEST_DIR/driver-call.XXXXXX")"
    SetWaitDeadline
    while :; do
        status=0
        StartDriver "$err" wait "$caption" >/dev/null &
        look=$!
        first="$(FirstToEnd "$look" "$(ProgramEnd "$name")")" || first=""
        case "$first" in
        0)
            wait "$look" || status=$?
            verdict="$(EndDriverCall "$err" "$status" wait "$caption")"
            if [ "$verdict" = done ]; then
                rm -f "$err"
                return 0
            fi
            [ "$verdict" = again ] && continue
            ;;
        1)
            kill "$look" 2>/dev/null || true
            wait "$look" 2>/dev/null || true
            rm -f "$err"
            return 1
            ;;
        esac
        break
    done
    rm -f "$err"
    Fail "neither a window \"$caption\" nor the end of $name within $WINE_LIMIT_SECONDS s"
}

# Runs ui_driver to WAIT_DEADLINE_MS; its standard error goes to the file $1. Run it in a subshell
# or in the background: that process becomes the driver's (its pid is the one that ends with it).
StartDriver() {
    local err="$1"
    shift
    WINEDEBUG="$WINE_TEST_DEBUG" KOLBEX_DEADLINE_MS="$WAIT_DEADLINE_MS" \
        exec timeout -k 5 "$(BackstopSeconds)" "${WINE_LAUNCH[@]}" "$WINE" "$BIN_DIR/ui_driver.exe" \
        "$@" </dev/null 2>"$err"
}

# After a run of the driver whose standard error is in the file $1 and whose status is $2 (the
# command follows): keeps its words in driver.err and prints what comes next. done: the driver
# did it; failed: it did not (its words and the status go to the log); again: the driver was ended
# from outside before its verdict (Wine could not start it, a signal, a kill that left status 0),
# it had not acted yet and the deadline has not passed. A look cut short so is no answer: the same
# look comes again, as the wait would have gone on. Any other end without a verdict (Wine gave up
# on the driver with its own error) fails at once, with Wine's words.
EndDriverCall() {
    local err="$1" status="$2"
    shift 2
    cat "$err" >>"$TEST_DIR/driver.err"
    if grep -q '^ui_driver: .* done after [0-9]* ms' "$err"; then
        echo done
        return
    fi
    if grep -q '^ui_driver: .* failed ([0-9]*) after [0-9]* ms' "$err"; then
        echo "ui_driver $* failed ($status):" >&2
    else
        echo "ui_driver $* was ended with status $status before its verdict:" >&2
    fi
    sed 's/^/    /' "$err" >&2
    if ! grep -q '^ui_driver: .* failed ([0-9]*) after [0-9]* ms' "$err" &&
        { WineCouldNotStart "$err" || [ "$status" -eq 0 ] || [ "$status" -gt 128 ]; } &&
        ! grep -q '^ui_driver: posting ' "$err" && [ "$(NowMs)" -lt "$WAIT_DEADLINE_MS" ]; then
        echo "    it had not acted yet: it runs again, to the same deadline" >&2
        echo again
        return
    fi
    echo failed
}

# Runs the UI driver; its output goes to standard output, its messages to the log.
Drive() {
    local status out err verdict
    out="$(mktemp "$TEST_DIR/driver-out.XXXXXX")"
    err="$(mktemp "$TEST_DIR/driver-call.XXXXXX")"
    SetWaitDeadline
    while :; do
        status=0
        (StartDriver "$err" "$@") >"$out" || status=$?
        verdict="$(EndDriverCall "$err" "$status" "$@")"
        [ "$verdict" = again ] || break
    done
    cat "$out"
    rm -f "$out" "$err"
    if [ "$verdict" = done ]; then
        return 0
    fi
    [ "$status" -ne 0 ] || status=1
    return "$status"
}

# Waits until the window with the caption shows the text; its controls go to the listing file.
WaitForText() {
    local caption="$1" text="$2" listing="$3"
    if ! Drive shows "$caption" "$text" >"$listing"; then
        echo "the last \"$caption\" seen:"
        sed 's/^/    /' "$listing"
        Fail "no \"$caption\" showing \"$text\""
    fi
}

# For what only the host sees (a file, an output line): looks again every tenth of a second.
WaitUntil() {
    local what="$1" deadline=$((SECONDS + WINE_LIMIT_SECONDS))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || Fail "no $what within $WINE_LIMIT_SECONDS s"
        sleep 0.1
    done
}

# Helpers over the listing that "ui_driver texts" writes (class, id, visible, enabled, text).
VisibleButtons() {
    awk -F'\t' 'tolower($1) == "button" && $3 == "visible" { print $5 }' "$1"
}

# The wanted text comes through the environment: awk -v would take its backslashes as escapes.
HasVisibleText() {
    WANTED_TEXT="$2" awk -F'\t' '$3 == "visible" && $5 == ENVIRON["WANTED_TEXT"] { found = 1 }
        END { exit !found }' "$1"
}

ShowsIcon() {
    awk -F'\t' '$3 == "visible" && $5 == "(icon)" { found = 1 } END { exit !found }' "$1"
}
