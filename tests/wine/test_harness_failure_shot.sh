#!/usr/bin/env bash
# The harness itself:
# - a wait that fails photographs the screen at that moment, before the session ends any program,
#   so that failure.png shows what the test was looking at. Two waits fail on purpose, each in a
#   subshell with a short limit, while a program waits behind its box: one for a window that never
#   comes, one for the end of that program. Each picture must show the box;
# - a driver ended from outside before its verdict, as Wine may end a process (with a status of
#   its own and, under WINEDEBUG=-all, without a word), is no answer: its look comes again, to the
#   same deadline, and the wait ends when what it waits for has come. Ended here by taskkill (exit
#   code 0) and by SIGKILL;
# - a Windows program that Wine could not set up (status 1 and Wine's error, before any of its
#   code ran) is started again, by WineStart, WineRun, Drive and each look of WaitForOneOfOrEnd
#   alike: a stand-in for wine64 fails the first start of each so, as Wine 8 without its preloader
#   now and again does.
#   A program that ends with its session, Wine's words on its standard error and status 1, is not
#   started again.
# - a session that Wine set up without a process it starts itself is ended and set up again: a
#   stand-in for wine64 keeps Wine from starting the desktop's manager (explorer.exe), then a
#   service (plugplay.exe), at the first start of the desktop keeper in a session; it puts Wine's
#   words on the keeper's standard error while the keeper holds, and ends not 0 once the session
#   is ended; it does both (no manager, with the words); Wine could not set up the keeper itself.
#   Each time the session is set up again once, nothing of the first session is left, the session
#   started again shows a box, and the log says what was wrong. A template prefix whose boot
#   lost a process (Wine's words on the boot's standard error, from a stand-in) boots again.
# - the session's desktop stays when one of its manager's threads ends while a program waits
#   behind its box and no driver runs: Wine 8 would close the desktop a second later and the next
#   driver would find a new, empty one, the box still on the screen (see desktop_keeper.cpp). A
#   call to the manager from another process (desktop_manager_call) ends such a thread.
# test_harness_failure_shot.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
# For WaitForOneOfOrEnd only.
source "$(dirname "$0")/e2e_archives.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_harness_failure_shot

WineStart box "$BIN_DIR/wine_smoke.exe" ask
Drive wait "$APP_CAPTION" >/dev/null || Fail "no question box"

# Runs the failing wait; its picture is kept as <name>.png. The box covers a few per cent of the
# screen, which is black where no window is.
ExpectPictureOfFailure() {
    local name="$1" shot="$TEST_DIR/$1.png" lit
    shift
    echo "== $name: a wait that fails on purpose (the FAIL line below is expected)"
    rm -f "$TEST_DIR/failure.png"
    if (WINE_LIMIT_SECONDS=3 && "$@"); then
        Fail "the wait of $name did not fail"
    fi
    mv "$TEST_DIR/failure.png" "$shot" || Fail "the failed wait of $name took no picture"
    lit="$(convert "$shot" -threshold 0 -format '%[fx:mean]' info:)"
    echo "$name.png: $lit of the screen is not black"
    awk -v lit="$lit" 'BEGIN { exit !(lit > 0.01) }' || Fail "$name.png does not show the box"
}

WaitForNoWindow() {
    Drive wait "No window has this caption" >/dev/null || Fail "no window, as meant"
}
ExpectPictureOfFailure window-wait WaitForNoWindow
ExpectPictureOfFailure end-wait WineWait box

echo "== the box is still there, and its program ends once it is answered"
Drive press "$APP_CAPTION" 1 || Fail "could not press OK"
WineWait box
[ "$WAIT_STATUS" -eq 1 ] || Fail "expected exit code 1 after OK, got $WAIT_STATUS"

# The Unix processes of this session with that name (Wine names a process after its program).
SessionPids() {
    local pid
    for pid in $(PrefixPids); do
        [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$1" ] && echo "$pid"
    done
    return 0
}
DriverPids() {
    SessionPids ui_driver.exe
}
DriverRuns() {
    [ -n "$(DriverPids)" ]
}
# The wait in the background has ended, or has said that it looks again.
DriverEndSeen() {
    ! kill -0 "$1" 2>/dev/null || grep -q 'runs again, to the same deadline' "$2"
}

for how in taskkill sigkill; do
    echo "== a driver ended by $how while it waits: the wait goes on"
    WineStart "$how" "$BIN_DIR/wine_smoke.exe" ask
    Drive wait "$APP_CAPTION" >/dev/null || Fail "no question box"
    log="$TEST_DIR/gone-$how.log"
    Drive gone "$APP_CAPTION" >"$log" 2>&1 &
    gone=$!
    WaitUntil "ui_driver waiting for the box to go" DriverRuns
    case "$how" in
    taskkill) WineRun taskkill /f /im ui_driver.exe >/dev/null 2>&1 || Fail "taskkill failed" ;;
    sigkill) kill -KILL $(DriverPids) ;;
    esac
    WaitUntil "the end of the driver seen" DriverEndSeen "$gone" "$log"
    if ! kill -0 "$gone" 2>/dev/null; then
        status=0
        wait "$gone" || status=$?
        sed 's/^/    /' "$log"
        Fail "the wait ended with $status when its driver was ended by $how; the box is still up"
    fi
    Drive press "$APP_CAPTION" 1 || Fail "could not press OK"
    status=0
    wait "$gone" || status=$?
    sed 's/^/    /' "$log"
    [ "$status" -eq 0 ] || Fail "the wait that came again ended with $status"
    grep -q 'before its verdict' "$log" || Fail "the log does not tell of the driver's end"
    WineWait "$how"
done

# What Wine says of a process that it could not set up, on the standard error of that process.
LOST_WORDS="0024:err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018"

# Fails the first start after its mark file is removed, as Wine does when it cannot set up the
# process, then is wine64.
REAL_WINE="$WINE"
STAND_IN="$TEST_DIR/wine-failing-once"
cat >"$STAND_IN" <<EOF
#!/usr/bin/env bash
if [ ! -e "$TEST_DIR/failed-once" ]; then
    touch "$TEST_DIR/failed-once"
    echo "$LOST_WORDS" >&2
    exit 1
fi
exec "$REAL_WINE" "\$@"
EOF
chmod +x "$STAND_IN"

echo "== a program that Wine could not start is started again"
rm -f "$TEST_DIR/failed-once"
WINE="$STAND_IN" WineStart again "$BIN_DIR/wine_smoke.exe" ask
WaitForWindowOrEnd again "$APP_CAPTION" || Fail "the program ended before its box came"
Drive press "$APP_CAPTION" 1 || Fail "could not press OK"
WineWait again
[ -e "$TEST_DIR/failed-once" ] || Fail "the stand-in for wine64 was not used"
[ "$WAIT_STATUS" -eq 1 ] && grep -q '^answer 1$' "$TEST_DIR/again.out" ||
    Fail "the program started again did not answer (exit code $WAIT_STATUS)"
grep -q 'shared user data' "$TEST_DIR/again.restarts" || Fail "the restart was not logged"

echo "== a helper and a driver that Wine could not start are started again"
for how in WineRun Drive; do
    rm -f "$TEST_DIR/failed-once"
    status=0
    case "$how" in
    WineRun) WINE="$STAND_IN" WineRun "$BIN_DIR/wine_smoke.exe" >/dev/null || status=$? ;;
    Drive) WINE="$STAND_IN" Drive gone "$APP_CAPTION" >/dev/null || status=$? ;;
    esac
    [ -e "$TEST_DIR/failed-once" ] || Fail "$how: the stand-in for wine64 was not used"
    echo "$how ended with $status"
    case "$how" in
    # wine_smoke without a verb says how to use it and ends with 64.
    WineRun) [ "$status" -eq 64 ] || Fail "WineRun ended with $status, not wine_smoke's 64" ;;
    # No window has the caption now: the driver's own verdict, after the start that failed.
    Drive)
        [ "$status" -eq 0 ] && tail -n 1 "$TEST_DIR/driver.err" | grep -q '^ui_driver: gone .* done' ||
            Fail "the driver did not come again to its own verdict"
        ;;
    esac
done

echo "== a look for one of two windows that Wine could not start looks again"
WineStart oneof "$BIN_DIR/wine_smoke.exe" ask
rm -f "$TEST_DIR/failed-once"
WINE="$STAND_IN" WaitForOneOfOrEnd oneof "No window has this caption" "$APP_CAPTION" ||
    Fail "the program ended before its box came"
[ -e "$TEST_DIR/failed-once" ] || Fail "WaitForOneOfOrEnd: the stand-in for wine64 was not used"
[ "$WINDOW_CAME" = 1 ] || Fail "WaitForOneOfOrEnd saw window $WINDOW_CAME, not the box"
Drive press "$APP_CAPTION" 1 || Fail "could not press OK"
WineWait oneof
[ "$WAIT_STATUS" -eq 1 ] || Fail "expected exit code 1 after OK, got $WAIT_STATUS"

echo "== a program that ends with its session is not started again"
# Wine's words for a process that a program started reach the program's standard error; its Wine
# then ends with status 1 when the session is ended, as a program that Wine could not set up does.
ENDED_WINE="$TEST_DIR/wine-ended-with-words"
cat >"$ENDED_WINE" <<EOF
#!/usr/bin/env bash
echo "$LOST_WORDS" >&2
"$REAL_WINE" "\$@"
exit 1
EOF
chmod +x "$ENDED_WINE"
WINE="$ENDED_WINE" WineStart ended "$BIN_DIR/wine_smoke.exe" ask
Drive wait "$APP_CAPTION" >/dev/null || Fail "no question box"
EndWineServer
StartSession
WineWait ended
[ ! -e "$TEST_DIR/ended.restarts" ] || Fail "the program was started again after its session ended"
[ -z "$(SessionPids wine_smoke.exe)" ] || Fail "a wine_smoke of the ended session still runs"

# At the first start of the desktop keeper after its mark file is removed, spoils the session as
# KEEPER_FAULT says, then is wine64:
#   lose:<program>        keeps Wine from starting that program for the session (every process of
#                         the session's start gets the keeper's environment), as Wine loses one
#                         that it cannot set up;
#   words                 Wine's words for a process it could not set up on the keeper's standard
#                         error, which every process of the session's start inherits, while the
#                         keeper itself runs and holds; the keeper's Wine then ends with 137 when
#                         its session is ended, as when the server kills it;
#   lose-with-words:<p>   both: the keeper finds no manager, with the words on its standard error;
#   own                   Wine could not set up the keeper's own process: the words, status 1.
LOSING_WINE="$TEST_DIR/wine-losing-once"
cat >"$LOSING_WINE" <<EOF
#!/usr/bin/env bash
if [ -e "$TEST_DIR/lost-once" ] || [[ "\$1" != */desktop_keeper.exe ]]; then
    exec "$REAL_WINE" "\$@"
fi
touch "$TEST_DIR/lost-once"
words="$LOST_WORDS"
case "\$KEEPER_FAULT" in
lose:*) export WINEDLLOVERRIDES="\$WINEDLLOVERRIDES;\${KEEPER_FAULT#lose:}=d" ;;
lose-with-words:*)
    export WINEDLLOVERRIDES="\$WINEDLLOVERRIDES;\${KEEPER_FAULT#lose-with-words:}=d"
    echo "\$words" >&2
    ;;
words)
    echo "\$words" >&2
    "$REAL_WINE" "\$@"
    exit 137
    ;;
own)
    echo "\$words" >&2
    exit 1
    ;;
esac
exec "$REAL_WINE" "\$@"
EOF
chmod +x "$LOSING_WINE"

# The names of the Unix processes of the session's prefix.
PrefixProcesses() {
    local pid
    for pid in $(PrefixPids); do
        cat "/proc/$pid/comm" 2>/dev/null
    done
    return 0
}

# fault | what the log names
while IFS='|' read -r fault named; do
    export KEEPER_FAULT="$fault"
    echo "== a session whose start was spoiled ($fault) is set up again"
    rm -f "$TEST_DIR/lost-once"
    WINE="$LOSING_WINE" WineRestartSession >"$TEST_DIR/restart.log"
    sed 's/^/    /' "$TEST_DIR/restart.log"
    [ -e "$TEST_DIR/lost-once" ] || Fail "the stand-in for wine64 was not used"
    grep -q "^Wine could not set up the session (try 1 of $SESSION_TRIES)" "$TEST_DIR/restart.log" &&
        grep -qF "$named" "$TEST_DIR/restart.log" ||
        Fail "the log does not say that the session's start was spoiled ($fault)"
    [ "$(grep -c '^Wine could not set up the session' "$TEST_DIR/restart.log")" -eq 1 ] ||
        Fail "the session was set up more than twice"
    # Nothing of the first session is left: one server, one keeper.
    processes="$(PrefixProcesses)"
    [ "$(grep -c '^wineserver' <<<"$processes")" -eq 1 ] &&
        [ "$(grep -c '^desktop_keeper' <<<"$processes")" -eq 1 ] ||
        Fail "not one wineserver and one keeper for the prefix: $(echo $processes)"
    WineStart "after-$fault" "$BIN_DIR/wine_smoke.exe" ask
    WaitForWindowOrEnd "after-$fault" "$APP_CAPTION" || Fail "no box in the session set up again"
    Drive press "$APP_CAPTION" 1 || Fail "could not press OK"
    WineWait "after-$fault"
    [ "$WAIT_STATUS" -eq 1 ] || Fail "expected exit code 1 after OK, got $WAIT_STATUS"
done <<'FAULTS'
lose:explorer.exe|desktop_keeper: the desktop has no manager
lose:plugplay.exe|desktop_keeper: the service PlugPlay
words|failed to map the shared user data
lose-with-words:explorer.exe|desktop_keeper: the desktop has no manager
own|failed to map the shared user data
FAULTS
unset KEEPER_FAULT

echo "== a template prefix whose boot lost a process boots again"
# At the first boot, says what a process of the boot that Wine could not set up says on the
# standard error it got from wineboot, and boots nothing; then is wine64.
BOOT_LOSING_WINE="$TEST_DIR/wine-boot-losing-once"
cat >"$BOOT_LOSING_WINE" <<EOF
#!/usr/bin/env bash
if [ ! -e "$TEST_DIR/boot-lost-once" ] && [ "\$1" = wineboot ]; then
    touch "$TEST_DIR/boot-lost-once"
    echo "$LOST_WORDS" >&2
    exit 0
fi
exec "$REAL_WINE" "\$@"
EOF
chmod +x "$BOOT_LOSING_WINE"
(KOLBEX_WINE="$BOOT_LOSING_WINE" MakeTemplatePrefix "$TEST_DIR/template") >"$TEST_DIR/boot.log" 2>&1 ||
    { sed 's/^/    /' "$TEST_DIR/boot.log"; Fail "the template prefix was not made"; }
sed 's/^/    /' "$TEST_DIR/boot.log"
[ -e "$TEST_DIR/boot-lost-once" ] || Fail "the stand-in for wine64 was not used"
grep -q "^Wine could not start a process of the boot (try 1 of $SESSION_TRIES)" "$TEST_DIR/boot.log" ||
    Fail "the log does not say that the boot lost a process"
[ -f "$TEST_DIR/template/.kolbex-ready" ] && [ -f "$TEST_DIR/template/system.reg" ] ||
    Fail "the template booted again is not whole"
rm -rf "$TEST_DIR/template"

# The number of threads of a process.
ManagerThreads() {
    ls "/proc/$1/task" 2>/dev/null | wc -l
}
# The thread that served the call has ended (or the whole manager has).
ManagerBackTo() {
    [ "$(ManagerThreads "$1")" -le "$2" ]
}

echo "== a thread of the desktop's manager ends while a box waits alone: the box is still found"
WineStart alone "$BIN_DIR/wine_smoke.exe" ask
Drive wait "$APP_CAPTION" >/dev/null || Fail "no question box"
manager="$(SessionPids explorer.exe)"
# A session without its manager is set up again before the test begins.
[ "$(wc -w <<<"$manager")" -eq 1 ] || Fail "not one desktop manager: '$manager'"
threads="$(ManagerThreads "$manager")"
WineRun "$BIN_DIR/desktop_manager_call.exe" || Fail "the desktop's manager did not answer"
WaitUntil "the end of the manager's thread that served the call" \
    ManagerBackTo "$manager" "$threads"
# What this guards against comes from a timer of Wine's, a second after that thread's end, and
# only while no other program comes onto the desktop: so no driver looks for three seconds.
quiet_end=$(($(NowMs) + 3000))
while [ "$(NowMs)" -lt "$quiet_end" ]; do
    kill -0 "$manager" 2>/dev/null || Fail "the desktop's manager ended: Wine closed the desktop"
    sleep 0.1
done
Drive texts "$APP_CAPTION" >/dev/null || Fail "the box is no longer on the driver's desktop"
Drive press "$APP_CAPTION" 1 || Fail "could not press OK"
WineWait alone
[ "$WAIT_STATUS" -eq 1 ] || Fail "expected exit code 1 after OK, got $WAIT_STATUS"
echo "PASS"
