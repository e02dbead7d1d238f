#!/usr/bin/env bash
# The real binary prints through the private spooler: a file named on the command line,
# Ctrl+P, Return in the real print dialog, and a two-page PDF titled with the file's name.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1

[[ -n "${CUPS_SERVER:-}" ]] || fail "CUPS_SERVER is not set: run this through ctest"
spool=$(dirname "$CUPS_SERVER")
page_log="$spool/log/page_log"
output="$spool/out/TestPDF.pdf"
jobs_logged() { if [[ -f "$page_log" ]]; then wc -l <"$page_log"; else echo 0; fi; }

start_x
fresh_config
cd "$E2E_TMP"
for i in $(seq 1 100); do printf 'Line %03d of the report\r\n' "$i"; done >report.txt
cp report.txt report.orig
before=$(jobs_logged)

"$quillet" report.txt &
pid=$!
E2E_PIDS+=($pid)

win=$(wait_window "report\.txt") || fail "no window titled 'report.txt'"
# Nothing of the printing system is loaded until something is printed.
if grep -q 'libcups\.so' "/proc/$pid/maps"; then
    fail "the spooler's library is loaded before anything is printed"
fi
activate "$win"
keys ctrl+p
dialog=$(wait_window "Print") || fail "Ctrl+P showed no print dialog"
activate "$dialog"
[[ -n "${QUILLET_SCREENSHOT:-}" ]] && screenshot "$QUILLET_SCREENSHOT"
keys Return

# The spooler writes the PDF once it has run its filters; wait for it, not for the dialog.
for i in $(seq 1 300); do
    (($(jobs_logged) > before)) && ! lpstat -o 2>/dev/null | grep -q . && break
    sleep 0.1
done
(($(jobs_logged) == before + 1)) || fail "expected one new job, the page log has $(jobs_logged) after $before"
job=$(tail -n 1 "$page_log")
[[ "$job" == "TestPDF|"*"|total|2|1|report.txt" ]] || fail "page log: $job"
info=$(pdfinfo "$output") || fail "no PDF from the spooler"
grep -Eq '^Title: +report.txt$' <<<"$info" || fail "PDF title: $(grep '^Title' <<<"$info")"
grep -Eq '^Pages: +2$' <<<"$info" || fail "PDF pages: $(grep '^Pages' <<<"$info")"
text=$(pdftotext "$output" -)
grep -q 'Line 001 of the report' <<<"$text" || fail "the first line is not on paper"
grep -q 'Line 100 of the report' <<<"$text" || fail "the last line is not on paper"

# Printing changes nothing: the window is still there, under its title, and the file is as it was.
wait_window "report\.txt" 5 >/dev/null || fail "the main window is gone after printing"
cmp -s report.txt report.orig || fail "printing changed the file"
echo "PASS"
