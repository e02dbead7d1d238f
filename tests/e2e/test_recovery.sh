#!/usr/bin/env bash
# The recovery journal with the real binary: killed at random moments while typing and pasting
# (a new document and a 20 MB file, the process alone and its whole group), SIGTERM and SIGHUP,
# No at the start-up question, two copies at once, a normal end, UTF-16 LE CR LF and
# Windows-1252 LF files saved in their own form after recovery. The counts stay small here;
# QUILLET_KILLS and QUILLET_BIG_KILLS set them for a long run.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$1
journal_text=${QUILLET_JOURNAL_TEXT:?the journal_text helper}

start_x
fresh_config
/usr/bin/python3 "$here/recovery_kills.py" "$quillet" "$journal_text" "$E2E_TMP/work" \
    "${QUILLET_KILLS:-12}" "${QUILLET_BIG_KILLS:-3}" ${QUILLET_SEED:-}
