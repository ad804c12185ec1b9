#!/usr/bin/env bash
# htcli script from the shell: tokens of a file, postfix items and values of expressions, and failures.
# Usage: htcli_script_test.sh HTCLI
set -euo pipefail
htcli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Tokens: white space and comments included, numbers with their values, reserved words with their type.
printf 'x := -1.5; // c\r\nBegin y := $FF end\r' >"$dir/t.pas"
expected='0 1 1 ttVar "x"
0 2 2 ttSpace " "
0 3 4 ttAssign ""
0 5 5 ttSpace " "
0 6 9 ttNum "" =-1.5
0 10 10 ttDelimiter ""
0 11 11 ttSpace " "
0 12 15 ttComment "// c"
0 16 17 ttSpace "\r\n"
1 18 22 ttReserved "begin" rtBegin
1 23 23 ttSpace " "
1 24 24 ttVar "y"
1 25 25 ttSpace " "
1 26 27 ttAssign ""
1 28 28 ttSpace " "
1 29 31 ttInt "" =255
1 32 32 ttSpace " "
1 33 35 ttReserved "end" rtEnd
1 36 36 ttSpace "\r"'
out=$("$htcli" script --tokens "$dir/t.pas")
[ "$out" = "$expected" ] || fail "tokens: $out"

[ "$("$htcli" script --postfix 'a + b * c')" = "a b c eoMul eoPlus" ] || fail "postfix a + b * c"
[ "$("$htcli" script --postfix 'f(-1, [2, x])')" = "-1 2 x _createarray/2 f/2" ] || fail "postfix call"
[ "$("$htcli" script --postfix 'obj.Items[3].Name')" = "obj 3 .Items/1 .Name/0" ] || fail "postfix members"

check_eval() {
  local got
  got=$("$htcli" script --eval "$1") || fail "eval $1 failed: $got"
  [ "$got" = "result: $2" ] || fail "eval $1: $got"
}
check_eval '2147483647 + 1' '-2147483648 (Integer)'
check_eval "'12' + 1" '13 (Double)'
check_eval '7 / 2' '3.5 (Double)'
check_eval '3000000000 + 0' '3000000000 (LongWord)'
check_eval "'b' in ['a'..'c']" 'True (Boolean)'
check_eval '5 in [1, 3..6]' 'True (Boolean)'
check_eval 'nil = nil' 'True (Boolean)'
check_eval 'Null <> 0' 'True (Boolean)'
check_eval "[1, 'a', 2.5]" '[1, a, 2.5] (array of Variant)'
check_eval '2..4' '2..4 (Range)'

# Failures: one "error:" line (CR LF as line breaks), exit status 1.
if out=$("$htcli" script --eval "'abc"); then fail "unterminated string succeeded"; fi
[ "$out" = "error: Unterminated string at line 1" ] || fail "unterminated string: $out"
if out=$("$htcli" script --eval 'x'); then fail "unset variable succeeded"; fi
[ "$out" = "error: Variable x is not initialized at line 0 " ] || fail "unset variable: $out"
if out=$("$htcli" script --eval "1 + 'abc'"); then fail "conversion succeeded"; fi
[ "$out" = "error: Could not convert variant of type (String) into type (Double)" ] || fail "conversion: $out"
if "$htcli" script --frobnicate x 2>/dev/null; then fail "unknown option succeeded"; fi
echo ok
