#!/usr/bin/env bash
# Checks the private CUPS harness by hand, without building anything: starts a scheduler in a
# fresh temporary folder, prints a line of text to its PDF queue with lp, waits for cups-pdf's
# PDF, reads the text back with pdftotext and stops the scheduler again, also on failure.
#
#   sudo tests/support/cups/self-check.sh        (KEEP=1 keeps the folder to look at)
set -euo pipefail

here=$(dirname "$(readlink -f "$0")")
harness="$here/private-cups.sh"
readonly wait_seconds=60

for tool in lp lpstat pdftotext pdfinfo; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "self-check: '$tool' is missing; run scripts/install-deps.sh" >&2
        exit 1
    }
done

dir=$(mktemp -d /tmp/lumora-cups-check-XXXXXX)
finish() {
    "$harness" stop "$dir" || true
    if [ "${KEEP:-}" = 1 ]; then
        echo "self-check: kept $dir"
    else
        rm -rf "$dir"
    fi
}
trap finish EXIT

eval "$("$harness" start "$dir")"
echo "self-check: scheduler up, CUPS_SERVER=$CUPS_SERVER"
lpstat -p LumoraPDF

marker="Lumora self-check $$ $(date +%s)"
printf '%s\n' "$marker" >"$dir/page.txt"
lp -d LumoraPDF -t self-check "$dir/page.txt"

# The PDF is whole once the job has left the queue: cups-pdf writes it in place.
pdf=
for ((i = 0; i < wait_seconds * 5; i++)); do
    if [ -z "$(lpstat -o LumoraPDF 2>/dev/null)" ]; then
        pdf=$(find "$dir/out" -name '*.pdf' -print -quit)
        break
    fi
    sleep 0.2
done
if [ -z "$pdf" ]; then
    echo "self-check: no PDF in $dir/out after ${wait_seconds}s" >&2
    lpstat -W all -o LumoraPDF >&2 || true
    tail -n 30 "$dir/log/error_log" "$dir/log/cups-pdf-LumoraPDF_log" >&2 2>/dev/null || true
    exit 1
fi
echo "self-check: printed $pdf"

pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
text=$(pdftotext -enc UTF-8 "$pdf" -)
if [ "$pages" != 1 ]; then
    echo "self-check: expected 1 page, the PDF has '$pages'" >&2
    exit 1
fi
if ! grep -qF "$marker" <<<"$text"; then
    echo "self-check: the PDF's text lacks '$marker'; it reads:" >&2
    echo "$text" >&2
    exit 1
fi
echo "self-check: passed (1 page, text read back: '$marker')"
