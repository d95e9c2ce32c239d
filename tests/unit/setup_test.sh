#!/usr/bin/env bash
# scripts/setup against stand-ins first on PATH (dpkg-query, sudo, sleep and apt-get), so that
# nothing of the machine's own package state is read, locked or installed and no registry is
# reached. The stand-in apt-get answers each call from a row of the table below: "ok", or one of
# apt's failures, printed on its standard error as apt prints it, with apt's exit status 100.
# A lock that someone else holds, whichever of apt's locks and whichever words say so, is waited
# out, with one line that says so; any other failure ends setup at once with apt's words. The
# rows run under a German locale, where apt would say the same in German.
#   setup_test.sh SETUP
set -euo pipefail
setup="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/said"

# What apt-get 2.6 says, by the cause.
said() {
    printf '%s\n' "${@:2}" >"$work/said/$1"
}
held="N: Be aware that removing the lock file is not a solution and may break your system."
# The frontend lock once DPkg::Lock::Timeout has run out: apt drops the lines of its tries.
said frontend-timeout \
    "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?"
printf '%s\n' "E: Die Sperre für das dpkg-Frontend (/var/lib/dpkg/lock-frontend) konnte nicht erlangt werden, wird sie von einem anderen Prozess verwendet?" \
    >"$work/said/frontend-timeout.de"
said frontend "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" \
    "$held" \
    "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?"
said dpkg "E: Could not get lock /var/lib/dpkg/lock. It is held by process 4242 (dpkg)" "$held" \
    "E: Unable to lock the administration directory (/var/lib/dpkg/), is another process using it?"
said dpkg-no-name "E: Could not get lock /var/lib/dpkg/lock - open (11: Resource temporarily unavailable)" \
    "E: Unable to lock the administration directory (/var/lib/dpkg/), is another process using it?"
said lists "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" "$held" \
    "E: Unable to lock directory /var/lib/apt/lists/"
said archives "E: Could not get lock /var/cache/apt/archives/lock. It is held by process 4242" "$held" \
    "E: Unable to lock directory /var/cache/apt/archives/"
# Failures that are no lock held by someone else.
said missing "E: Unable to locate package zip"
said frontend-denied \
    "E: Could not open lock file /var/lib/dpkg/lock-frontend - open (13: Permission denied)" \
    "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), are you root?"
said lists-denied "E: Could not open lock file /var/lib/apt/lists/lock - open (13: Permission denied)" \
    "E: Unable to lock directory /var/lib/apt/lists/"

# Every package is installed but zip.
cat >"$work/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
[ "${!#}" = zip ] && exit 1
printf 'install ok installed'
EOF
cat >"$work/bin/sudo" <<'EOF'
#!/usr/bin/env bash
exec "$@"
EOF
# The pause between two tries is counted, not waited.
cat >"$work/bin/sleep" <<EOF
#!/usr/bin/env bash
echo "\$*" >>"$work/sleeps"
EOF
# Call N answers with word N of $work/answers. Messages follow gettext's choice of language.
cat >"$work/bin/apt-get" <<EOF
#!/usr/bin/env bash
echo "\$*" >>"$work/calls"
read -r -a answers <"$work/answers"
answer="\${answers[\$((\$(wc -l <"$work/calls") - 1))]:-ok}"
[ "\$answer" = ok ] && exit 0
locale="\${LC_ALL:-\${LC_MESSAGES:-\${LANG:-C}}}"
file="$work/said/\$answer"
case "\$locale" in C | C.* | POSIX) ;; *) [ -e "\$file.de" ] && file="\$file.de" ;; esac
cat "\$file" >&2
exit 100
EOF
chmod +x "$work/bin/"*

waiting="setup: another package manager holds its lock; waiting for it to finish"
failed=0
# answers | setup's exit status | the words of apt's that it must show at the end
while IFS='|' read -r answers status words; do
    [ -n "$answers" ] || continue
    echo "$answers" >"$work/answers"
    rm -f "$work/calls" "$work/sleeps"
    touch "$work/calls" "$work/sleeps"
    rc=0
    PATH="$work/bin:$PATH" LANG=de_DE.UTF-8 LANGUAGE=de LC_ALL= LC_MESSAGES= \
        bash "$setup" >"$work/out" 2>"$work/err" || rc=$?
    tries=$(wc -w <<<"$answers")
    locks=0
    for a in $answers; do
        case "$a" in ok | missing | *-denied) ;; *) locks=$((locks + 1)) ;; esac
    done
    said_waiting=$(grep -cxF "$waiting" "$work/err" || true)
    problems=()
    [ "$rc" -eq "$status" ] || problems+=("ended with $rc, not $status")
    [ "$(wc -l <"$work/calls")" -eq "$tries" ] ||
        problems+=("called apt-get $(wc -l <"$work/calls") times, not $tries")
    [ "$said_waiting" -eq $((locks > 0 ? 1 : 0)) ] ||
        problems+=("said $said_waiting times that it waits, after $locks locks")
    [ "$(wc -l <"$work/sleeps")" -eq "$locks" ] ||
        problems+=("paused $(wc -l <"$work/sleeps") times, after $locks locks")
    if [ "$status" -eq 0 ]; then
        tail -n 1 "$work/calls" | grep -q 'install .*zip$' || problems+=("did not install zip last")
    else
        grep -qxF "$words" "$work/err" || problems+=("did not show apt's words: $words")
    fi
    if [ ${#problems[@]} -gt 0 ]; then
        failed=1
        echo "FAIL: apt-get answering '$answers':"
        printf '    %s\n' "${problems[@]}"
        echo "  its calls:"
        sed 's/^/    /' "$work/calls"
        echo "  setup's standard error:"
        sed 's/^/    /' "$work/err"
    else
        echo "ok: $answers"
    fi
done <<'ROWS'
ok ok|0|
ok frontend-timeout frontend-timeout ok|0|
ok frontend ok|0|
ok dpkg ok|0|
ok dpkg-no-name ok|0|
lists lists ok ok|0|
ok archives ok|0|
lists ok frontend-timeout ok|0|
ok missing|100|E: Unable to locate package zip
ok frontend-timeout missing|100|E: Unable to locate package zip
ok frontend-denied|100|E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), are you root?
lists-denied|100|E: Unable to lock directory /var/lib/apt/lists/
ROWS
exit "$failed"
