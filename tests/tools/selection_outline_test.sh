#!/bin/bash
# htcli selection-outline on pieces given bottom line first and right to left: the output must equal the expected
# file byte for byte. Arguments: the htcli program, the expected file.
set -euo pipefail
htcli=$1
expected=$2
actual=$("$htcli" selection-outline "40 20 90 40;0 20 40 40;50 0 200 20"; echo .)
if [[ "$actual" != "$(cat "$expected"; echo .)" ]]; then
  echo "htcli selection-outline wrote:"
  echo "${actual%.}"
  echo "expected:"
  cat "$expected"
  exit 1
fi
