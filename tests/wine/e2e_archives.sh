# Shared by the end-to-end tests (sourced after wine_env.sh, WineBeginSession and
# program_images.sh): archives made at test time by real tools, images made from them, and the
# comparison of what the program extracted with what Info-ZIP unzip extracts.
#
#   MakeSourceTree <dir>                        files and folders with fixed, even-second mtimes
#   MakeImageFrom <zip> <file-name> [options]   C:\test\<file-name> from that archive
#   ExpectSameAsUnzip <zip> <folder>            the folder holds exactly what unzip extracts
#   WineFolder <path under C:>                  the host path of C:\<path>
#   WaitForGone <caption>                       waits until no window has that caption
#   StatusLine <caption>                        the main dialog's status line (control 109)
#   MakeFloppyDrive                             A: as a floppy drive; Insert <n> puts disk n of
#                                               the set in $DISKS into it, without its label
#   WaitForOneOfOrEnd <name> <caption>...       a window with one of the captions, or the end
#   AnswerSetPrompts <name> [password]          answers the disk prompts (and the password
#                                               dialog) of a program reading the set in $DISKS

# DOS times are local times: Wine and unzip must agree on the zone, and UTC has no gaps.
export TZ=UTC

MakeSourceTree() {
    local dir="$1"
    rm -rf "$dir"
    mkdir -p "$dir/docs/deep/er" "$dir/empty folder" "$dir/bin"
    printf 'Kolbex end-to-end sample.\r\n%.0s' $(seq 200) >"$dir/readme.txt"
    printf 'notes\n' >"$dir/docs/notes.txt"
    printf 'deep\n' >"$dir/docs/deep/er/leaf.txt"
    : >"$dir/docs/empty.txt"
    # Incompressible and repetitive data, each over several output blocks and one window.
    head -c 150000 /dev/urandom >"$dir/bin/random.bin"
    python3 -c 'import sys; sys.stdout.write("".join("line %06d of the text\n" % i for i in range(6000)))' \
        >"$dir/bin/lines.txt"
    # DOS times count in two seconds; even seconds come back exactly.
    local stamp=1600000000
    local path
    while IFS= read -r path; do
        touch -d "@$stamp" "$path"
        stamp=$((stamp + 86402))
    done < <(find "$dir" -type f | sort)
}

MakeImageFrom() {
    local zip="$1" file="$2"
    shift 2
    "$MKSFX" "$@" "$PRODUCT" "$zip" "$IMAGE_DIR/$file" || Fail "mksfx could not make $file"
}

WineFolder() {
    echo "$WINEPREFIX/drive_c/$1"
}

# Bytes, file list (empty folders included) and the files' modification times.
ExpectSameAsUnzip() {
    local zip="$1" got="$2"
    local want="$TEST_DIR/unzip-reference"
    rm -rf "$want"
    mkdir -p "$want"
    unzip -q "$zip" -d "$want" || Fail "unzip could not extract $zip"
    [ -d "$got" ] || Fail "nothing was extracted into $got"
    diff -r "$want" "$got" >"$TEST_DIR/diff.txt" 2>&1 || {
        sed 's/^/    /' "$TEST_DIR/diff.txt"
        Fail "$got differs from what unzip extracts from $(basename "$zip")"
    }
    python3 - "$want" "$got" <<'PY' || Fail "$got: the modification times differ from unzip's"
import os, sys
want, got = sys.argv[1], sys.argv[2]
def listing(root):
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root)] = path
    return found
a, b = listing(want), listing(got)
if sorted(a) != sorted(b):
    print("entries differ:", sorted(set(a) ^ set(b)))
    sys.exit(1)
bad = 0
for rel in sorted(a):
    if os.path.isfile(a[rel]):
        ta, tb = int(os.stat(a[rel]).st_mtime), int(os.stat(b[rel]).st_mtime)
        if ta != tb:
            print("    %s: unzip %d, program %d" % (rel, ta, tb))
            bad = 1
sys.exit(bad)
PY
    echo "    same as unzip: $(find "$got" -type f | wc -l) files"
}

WaitForGone() {
    Drive gone "$1" || Fail "the window \"$1\" did not close"
}

StatusLine() {
    Drive texts "$1" | awk -F'\t' '$2 == 109 { print $5 }'
}

# The drive stays one folder; a swap changes what it holds. Wine keeps the first label it reads,
# so the disks go in without theirs.
MakeFloppyDrive() {
    DRIVE="$TEST_DIR/drive"
    mkdir -p "$DRIVE"
    ln -sfn "$DRIVE" "$WINEPREFIX/dosdevices/a:"
    printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n"a:"="floppy"\n' \
        >"$TEST_DIR/drives.reg"
    WineRun reg import "Z:${TEST_DIR//\//\\}\\drives.reg" \
        </dev/null >/dev/null 2>&1 || Fail "could not make A: a floppy drive"
}

Insert() {
    find "$DRIVE" -mindepth 1 -delete
    cp -a "$DISKS/disk$1/." "$DRIVE/"
    rm -f "$DRIVE/label"
}

# Waits until a window with one of the captions is up, or the program <name> has ended. Sets
# WINDOW_CAME to the number (from 0) of the caption that came and answers 0; answers 1 when the
# program ended first; fails when neither happened within the limit. Each look is a driver as the
# other waits run it: one that Wine cut short before it could look comes again, to the same
# deadline, while the others go on looking.
WaitForOneOfOrEnd() {
    local name="$1" first="" status verdict="" i
    shift
    local captions=("$@") looks=() errs=()
    SetWaitDeadline
    for i in "${!captions[@]}"; do
        errs[i]="$(mktemp "$TEST_DIR/driver-call.XXXXXX")"
        StartDriver "${errs[i]}" wait "${captions[i]}" >/dev/null &
        looks[i]=$!
    done
    while first="$(FirstToEnd "${looks[@]}" "$(ProgramEnd "$name")")"; do
        if [ "$first" = "${#looks[@]}" ]; then
            verdict=ended
            break
        fi
        status=0
        wait "${looks[first]}" || status=$?
        verdict="$(EndDriverCall "${errs[first]}" "$status" wait "${captions[first]}")"
        [ "$verdict" = again ] || break
        StartDriver "${errs[first]}" wait "${captions[first]}" >/dev/null &
        looks[first]=$!
    done
    for i in "${!looks[@]}"; do
        if [ "$i" != "$first" ]; then
            kill "${looks[i]}" 2>/dev/null || true
            wait "${looks[i]}" 2>/dev/null || true
        fi
    done
    rm -f "${errs[@]}"
    case "$verdict" in
    ended) return 1 ;;
    done)
        WINDOW_CAME="$first"
        return 0
        ;;
    esac
    Fail "neither a window \"$*\" nor the end of $name within $WINE_LIMIT_SECONDS s"
}

# Answers every box of the program <name>, which reads the set in $DISKS from A:, until it ends;
# PROMPTS_ANSWERED counts the disks asked for. The disks carry no label (Wine keeps the first label
# it reads, see MakeFloppyDrive), so each disk is asked for with the label prompt: the disk asked
# for goes in and the answer is Retry, and when the prompt comes again, Ignore, which takes the
# disk in the drive as it is. The insert prompt that a readable label leads to is answered too,
# should Wine report one. With a password the password dialog, when it comes, gets it. The first
# prompt for a disk after disk 1 is kept as disk-prompt.png.
AnswerSetPrompts() {
    local name="$1" password="${2:-}" shot=0 retried="" text n
    local dialog="$APP_CAPTION - Password"
    local captions=("$APP_CAPTION")
    [ -z "$password" ] || captions+=("$dialog")
    PROMPTS_ANSWERED=0
    # Each answer waits until its window has closed, so every window is read once.
    while WaitForOneOfOrEnd "$name" "${captions[@]}"; do
        if [ "$WINDOW_CAME" = 1 ]; then
            echo "the password dialog: the password, Enter"
            WineRun "$BIN_DIR/e2e_type.exe" "$dialog" 402 "$password" ||
                Fail "could not type the password"
            Drive key "$dialog" enter || Fail "could not press Enter"
            WaitForGone "$dialog"
            continue
        fi
        Drive texts "$APP_CAPTION" >"$TEST_DIR/box.txt" || Fail "the box went before it was read"
        text="$(awk -F'\t' '$1 == "Static" && $5 != "" && $5 != "(icon)" { print $5 }' \
            "$TEST_DIR/box.txt" | head -n 1)"
        case "$text" in
        "Please insert disk "*" in drive A:.")
            n="${text#Please insert disk }"
            n="${n%% *}"
            echo "asked for disk $n"
            PROMPTS_ANSWERED=$((PROMPTS_ANSWERED + 1))
            Insert "$n"
            Drive answer "$APP_CAPTION" 1 || Fail "could not press OK"
            ;;
        *"Insert disk number "*)
            n="${text##*Insert disk number }"
            n="${n%.}"
            if [ "$retried" = "$n" ]; then
                echo "the label prompt for disk $n again: the disk is taken as it is"
                Drive answer "$APP_CAPTION" 5 || Fail "could not press Ignore"
            else
                echo "the label prompt for disk $n: inserted, Retry"
                PROMPTS_ANSWERED=$((PROMPTS_ANSWERED + 1))
                if [ "$shot" -eq 0 ] && [ "$n" -ge 2 ]; then
                    SaveScreenshot disk-prompt
                    shot=1
                fi
                retried="$n"
                Insert "$n"
                Drive answer "$APP_CAPTION" 4 || Fail "could not press Retry"
            fi
            ;;
        *)
            sed 's/^/    /' "$TEST_DIR/box.txt"
            Fail "an unexpected box: $text"
            ;;
        esac
    done
}
