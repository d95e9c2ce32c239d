#!/usr/bin/env bash
# The "Meter" control on the real platform: a new meter holds range 100 and position 50; drawn at a
# position, the bar shows the highlight colour up to the split that the position gives and the
# highlight-text colour after it, with the status text across both. Three meters: 30 of 100, a
# range of 0 (no filled part) and 150 of 100 (filled to the end). The screenshot is kept as
# meter.png beside the log on every run.
# test_meter.sh <work-dir> <folder of the stub64 test programs>
source "$(dirname "$0")/wine_env.sh"
BIN_DIR="$2"
WineBeginSession "$1" wine_meter

CAPTION="Meter Demo"
WineStart meter "$BIN_DIR/meter_demo.exe" 'C:\data\report.txt'
Drive wait "$CAPTION" >/dev/null || Fail "the demo window did not appear"
WaitUntil "report of the meters" grep -q '^ready' "$TEST_DIR/meter.out"
sed 's/^/    /' "$TEST_DIR/meter.out"

[ "$(grep '^created' "$TEST_DIR/meter.out")" = "created 100 50" ] ||
    Fail "a new meter must hold range 100 and position 50"
read -r _ FILLED REMAINING < <(grep '^colors' "$TEST_DIR/meter.out")
[ "$FILLED" != "$REMAINING" ] || Fail "the two colours of the scheme are the same"

SHOT="$TEST_DIR/meter.png"
Pixel() {
    local value
    value="$(convert "$SHOT" -format "%[hex:p{$1,$2}]" info:)"
    echo "${value:0:6}"
}

# The demo has painted before it reports; Wine hands the window's pixels to the display a moment
# later. The picture is taken again until every meter's first pixel shows one of its two colours.
MetersOnScreen() {
    Screenshot "$SHOT" || return 1
    local x y pixel
    while read -r _ x y _; do
        pixel="$(Pixel "$x" "$y")"
        [ "$pixel" = "$FILLED" ] || [ "$pixel" = "$REMAINING" ] || return 1
    done < <(grep '^meter' "$TEST_DIR/meter.out")
}
WaitUntil "meters on the screen" MetersOnScreen
echo "screenshot: $SHOT"

ExpectPixel() {
    local x="$1" y="$2" want="$3" what="$4" got
    got="$(Pixel "$x" "$y")"
    [ "$got" = "$want" ] || Fail "$what at ($x,$y): $got, expected $want"
}

# Pixels of other colours than the part's own background: the status text's glyphs.
CountOthers() {
    local width="$1" height="$2" x="$3" y="$4" background="$5"
    convert "$SHOT" -crop "${width}x${height}+${x}+${y}" +repage -format %c histogram:info: |
        awk -v bg="#$background" '$3 != bg { sum += $1 } END { print sum + 0 }'
}

CHECKED=0
while read -r _ X Y W H RANGE POS; do
    if [ "$RANGE" -eq 0 ]; then SPLIT=0; else SPLIT=$((W * POS / RANGE)); fi
    [ "$SPLIT" -le "$W" ] || SPLIT=$W
    echo "meter at ($X,$Y) ${W}x${H}, $POS of $RANGE: split at $SPLIT"
    # The text starts a quarter of the spare height down: the top and bottom rows are fill only.
    for ROW in "$Y" $((Y + H - 1)); do
        if [ "$SPLIT" -gt 0 ]; then
            ExpectPixel "$X" "$ROW" "$FILLED" "filled part's left end"
            ExpectPixel $((X + SPLIT - 1)) "$ROW" "$FILLED" "last filled pixel"
        fi
        if [ "$SPLIT" -lt "$W" ]; then
            ExpectPixel $((X + SPLIT)) "$ROW" "$REMAINING" "first remaining pixel"
            ExpectPixel $((X + W - 1)) "$ROW" "$REMAINING" "remaining part's right end"
        fi
    done
    # The text is centred on the whole bar and drawn in the other colour of each part.
    if [ "$SPLIT" -lt "$W" ]; then
        [ "$(CountOthers $((W - SPLIT)) "$H" $((X + SPLIT)) "$Y" "$REMAINING")" -gt 0 ] ||
            Fail "no text in the remaining part"
    else
        [ "$(CountOthers "$W" "$H" "$X" "$Y" "$FILLED")" -gt 0 ] || Fail "no text in the full bar"
    fi
    CHECKED=$((CHECKED + 1))
done < <(grep '^meter' "$TEST_DIR/meter.out")
[ "$CHECKED" -eq 3 ] || Fail "expected three meters, found $CHECKED"

Drive press "$CAPTION" 2 || Fail "could not press Close"
WineWait meter
[ "$WAIT_STATUS" -eq 0 ] || Fail "the demo ended with $WAIT_STATUS"
echo "PASS"
