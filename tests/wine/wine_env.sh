# Shared by the Wine tests (sourced, not run). A test gets a session of its own: a private Wine
# prefix copied from the build's template prefix, its own Xvfb display and its own wineserver, so
# that tests run in parallel without ever seeing each other's windows. Every step has a time limit.
#
#   WineBeginSession <work-dir> <test-name>   makes <work-dir>/<test-name>/ and starts the session
#   WineStart <name> <exe> [args...]          starts a Windows program in the background; its
#                                             standard output goes to $TEST_DIR/<name>.out
#   WineWait <name>                           waits for it; sets WAIT_STATUS to its exit code
#   Drive <verb> [args...]                    runs ui_driver.exe (from $BIN_DIR)
#   Fail <message>                            ends the test as failed (screenshot, clean-up)
# The session ends by itself when the test script exits; a failed test leaves failure.png and
# test.log in its folder.

set -euo pipefail

export WINEDEBUG=-all
# No network here: Wine must never try to fetch its Mono or Gecko add-ons, nor write menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64

APP_CAPTION="Kolbex Self-Extractor"

WINE_STEP_SECONDS=40      # any one Windows program
WINE_BOOT_SECONDS=300     # making the template prefix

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
    if ! flock -w "$WINE_BOOT_SECONDS" 9; then
        echo "timed out waiting for another boot of $template" >&2
        return 1
    fi
    if [ -f "$template/.kolbex-ready" ]; then
        exec 9>&-
        return 0
    fi
    rm -rf "$template"
    echo "making the Wine prefix $template"
    local status=0
    WINEPREFIX="$template" timeout -k 10 "$WINE_BOOT_SECONDS" "$WINE" wineboot -i \
        </dev/null >"$template.boot.log" 2>&1 || status=$?
    # A program that crashes ends at once with a backtrace on its standard error, instead of
    # waiting behind Wine's crash dialog until its time limit.
    if [ "$status" -eq 0 ]; then
        WINEPREFIX="$template" timeout -k 10 "$WINE_STEP_SECONDS" "$WINE" reg add \
            'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
            </dev/null >>"$template.boot.log" 2>&1 || status=$?
    fi
    # The template is only ever copied; its wineserver must be gone before anyone copies it.
    WINEPREFIX="$template" timeout -k 5 60 "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
    if [ "$status" -ne 0 ] || [ ! -f "$template/system.reg" ]; then
        cat "$template.boot.log" >&2 || true
        echo "wineboot failed ($status)" >&2
        exec 9>&-
        return 1
    fi
    touch "$template/.kolbex-ready"
    exec 9>&-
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
    local displayFile="$TEST_DIR/display"
    : >"$displayFile"
    # Xvfb picks a free display number itself and writes it once it accepts clients, so parallel
    # tests never race for a number.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
        3>"$displayFile" </dev/null >"$TEST_DIR/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local waited=0
    until [ -s "$displayFile" ] && grep -q '^[0-9]' "$displayFile"; do
        if ! kill -0 "$XVFB_PID" 2>/dev/null || [ "$waited" -ge 100 ]; then
            cat "$TEST_DIR/xvfb.log" || true
            XVFB_PID=""
            Fail "Xvfb did not start"
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    export DISPLAY=":$(head -n 1 "$displayFile")"
    echo "display $DISPLAY"
}

TakeScreenshot() {
    if [ -n "${XVFB_PID:-}" ] && [ -n "${DISPLAY:-}" ]; then
        if timeout -k 5 30 import -window root -display "$DISPLAY" "$TEST_DIR/failure.png" \
            >/dev/null 2>&1; then
            echo "screenshot: $TEST_DIR/failure.png"
        else
            echo "no screenshot could be taken"
        fi
    fi
}

EndSession() {
    local status=$?
    set +e
    if [ "$status" -ne 0 ]; then
        TakeScreenshot
        local output
        for output in "$TEST_DIR"/*.out "$TEST_DIR"/*.err; do
            if [ -s "$output" ]; then
                echo "$(basename "$output"):"
                sed 's/^/    /' "$output"
            fi
        done
    fi
    if [ -n "${WINEPREFIX:-}" ] && [ -n "${WINESERVER:-}" ]; then
        timeout -k 5 20 "$WINESERVER" -k </dev/null >/dev/null 2>&1
        timeout -k 5 20 "$WINESERVER" -w </dev/null >/dev/null 2>&1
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
    # Started by hand, so that it holds none of the test's output pipes open.
    "$WINESERVER" -p5 </dev/null >"$TEST_DIR/wineserver.log" 2>&1 || Fail "wineserver did not start"
}

declare -A WINE_PIDS=()

WineStart() {
    local name="$1" exe="$2"
    shift 2
    timeout -k 5 "$WINE_STEP_SECONDS" "$WINE" "$exe" "$@" \
        </dev/null >"$TEST_DIR/$name.out" 2>"$TEST_DIR/$name.err" &
    WINE_PIDS[$name]=$!
}

WineWait() {
    local name="$1"
    WAIT_STATUS=0
    wait "${WINE_PIDS[$name]}" || WAIT_STATUS=$?
    unset "WINE_PIDS[$name]"
    echo "$name exited with $WAIT_STATUS; its output:"
    sed 's/^/    /' "$TEST_DIR/$name.out"
    if [ -s "$TEST_DIR/$name.err" ]; then
        echo "$name's standard error:"
        sed 's/^/    /' "$TEST_DIR/$name.err"
    fi
}

# Runs the UI driver; its output goes to standard output, its messages to the log.
Drive() {
    local status=0
    timeout -k 5 "$WINE_STEP_SECONDS" "$WINE" "$BIN_DIR/ui_driver.exe" "$@" </dev/null \
        2>>"$TEST_DIR/driver.err" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "ui_driver $* failed ($status):" >&2
        sed 's/^/    /' "$TEST_DIR/driver.err" >&2
    fi
    return "$status"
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
