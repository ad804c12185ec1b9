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

# Whole programs: console messages as they come, then the global result, a routine's result or an expression's.
cat >"$dir/p.pas" <<'PAS'
function fib(n: integer): integer;
begin
  if n < 2 then result := n else result := fib(n - 1) + fib(n - 2);
end;
function greet(who: string; times: integer = 2): string;
var i: integer;
begin
  result := '';
  for i := 1 to times do result := result + who;
end;
var i, s: integer;
begin
  s := 0;
  for i := 1 to 10 do s := s + i;
  console.log(s);
  console.warn('careful');
  result := fib(15);
end
PAS
out=$("$htcli" script "$dir/p.pas")
[ "$out" = "console.log: 55
console.log: careful
result: 610 (Integer)" ] || fail "program: $out"
out=$("$htcli" script "$dir/p.pas" --call greet "'ab'" 3 --eval "fib(10) * 2")
[ "$out" = "console.log: 55
console.log: careful
result: ababab (String)
result: 110 (Integer)" ] || fail "call and eval: $out"

# An error three routine levels deep lists the calling lines, oldest first.
printf 'procedure c3; begin nosuch(); end;
procedure c2; begin c3(); end;
procedure c1; begin c2(); end;
c1();
' >"$dir/deep.pas"
if out=$("$htcli" script "$dir/deep.pas"); then fail "deep error succeeded"; fi
[ "$out" = "error: Function nosuch not found at line 0 
Program.c1 [3]
Program.c2 [2]
Program.c3 [1]" ] || fail "deep error: $out"

# Checking only: one line per diagnostic.
printf 'x := (1;
break;
begin end.
' >"$dir/bad.pas"
out=$("$htcli" script "$dir/bad.pas" --check)
[ "$out" = "diag: 0 8 8 error ) expected at line 1
diag: 2 26 26 error Unexpected token  at line 3
diag: 1 10 15 error BREAK/CONTINUE should be used inside loop only" ] || fail "check: $out"

# Used modules come from --unit; --require-var refuses undeclared variables.
printf 'unit helpers; function twice(x: integer): integer; begin result := x * 2 end;
' >"$dir/helpers.pas"
printf 'program main; uses helpers; begin result := twice(21) end
' >"$dir/main.pas"
[ "$("$htcli" script "$dir/main.pas" --unit helpers="$dir/helpers.pas")" = "result: 42 (Integer)" ] || fail "unit"
if out=$("$htcli" script "$dir/main.pas"); then fail "missing unit succeeded"; fi
[ "$out" = "error: Unit helpers not found at line 1 unit main" ] || fail "missing unit: $out"
printf 'x := 1;
' >"$dir/undeclared.pas"
if out=$("$htcli" script "$dir/undeclared.pas" --require-var); then fail "undeclared variable succeeded"; fi
[ "$out" = "error: Variable 'x' not declared at line 1" ] || fail "require-var: $out"

# Every limit ends the script with its error.
printf 'function f(n: integer): integer; begin result := f(n + 1) end;
f(0);
' >"$dir/rec.pas"
out=$("$htcli" script "$dir/rec.pas" --max-depth 50) && fail "recursion succeeded"
grep -q "^error: Recursion too deep at line 0 $" <<<"$out" || fail "recursion: $out"
printf 'while true do ;
' >"$dir/loop.pas"
out=$("$htcli" script "$dir/loop.pas" --max-steps 10000) && fail "endless loop succeeded"
[ "$out" = "error: Script step limit exceeded at line 0 " ] || fail "steps: $out"
out=$("$htcli" script "$dir/loop.pas" --time-limit 100) && fail "endless loop in time succeeded"
[ "$out" = "error: Script time limit exceeded at line 0 " ] || fail "time: $out"
printf "var s: string;
begin s := 'x'; while true do s := s + s end
" >"$dir/double.pas"
out=$("$htcli" script "$dir/double.pas" --max-memory 16) && fail "doubling string succeeded"
[ "$out" = "error: Script memory limit exceeded at line 1 " ] || fail "memory: $out"
printf "try while true do ; except console.log('caught') end;
" >"$dir/try.pas"
out=$("$htcli" script "$dir/try.pas" --max-steps 1000) && fail "try around a loop succeeded"
[ "$out" = "error: Script step limit exceeded at line 0 " ] || fail "try: $out"
# Library classes: a string list built, walked with an index, indexed by default, watched through OnChange and
# tested with in; an unknown member names the class. (console.log prints its last argument: arrays show several.)
cat >"$dir/sl.pas" <<'PAS'
procedure Changed(Sender: TObject);
begin
  console.log(['changed', Sender.Count]);
end;
var sl, s, k;
begin
  sl := TStringList.Create;
  sl.Add('a');
  sl.OnChange := @Changed;
  sl.Add('b');
  sl.OnChange := nil;
  for s in sl index k do console.log([k, s]);
  console.log([sl[1], 'b' in sl, 'c' in sl]);
  sl.Nope;
end
PAS
if out=$("$htcli" script "$dir/sl.pas"); then fail "unknown member succeeded"; fi
[ "$out" = "console.log: [changed, 2]
console.log: [0, a]
console.log: [1, b]
console.log: [b, True, False]
error: Method Nope not found in class TStringList at line 13 " ] || fail "string list: $out"
# A forged number is no object, and a copy of a freed object reads as nil.
printf "TStringList(12345).Add('x');
" >"$dir/forged.pas"
if out=$("$htcli" script "$dir/forged.pas"); then fail "forged object succeeded"; fi
grep -q "^error: Object is nul" <<<"$out" || fail "forged: $out"
printf "var sl, t; begin sl := TStringList.Create; t := sl; sl.Free; console.log(Assigned(t)); t.Add('x') end
" >"$dir/stale.pas"
if out=$("$htcli" script "$dir/stale.pas"); then fail "stale copy succeeded"; fi
grep -q "^console.log: False$" <<<"$out" || fail "stale: $out"
grep -q "^error: Object is nul" <<<"$out" || fail "stale: $out"
# Timers and asynchronous calls run after the program, on the main thread, before htcli ends.
cat >"$dir/async.pas" <<'PAS'
procedure tick; begin console.log('tick') end;
function twice(x): integer; begin result := x * 2 end;
procedure done(x, r); begin console.log(Format('%d -> %d', [x, r])) end;
var t;
begin
  SetTimeout(@tick, 20);
  t := SetTimeout(@tick, 10);
  Async(@twice, @done, 21);
  console.log('end of program')
end
PAS
out=$("$htcli" script "$dir/async.pas" | LC_ALL=C sort)
[ "$out" = "console.log: 21 -> 42
console.log: end of program
console.log: tick" ] || fail "async: $out"
# Files only inside --allow-dir, arguments only from --arg.
mkdir -p "$dir/box"
echo x >"$dir/box/in.txt"
printf "result := FileExists('%s')" "$dir/box/in.txt" >"$dir/files.pas"
if out=$("$htcli" script "$dir/files.pas"); then fail "file access without a grant: $out"; fi
grep -q "^error: File access denied: $dir/box/in.txt" <<<"$out" || fail "denied: $out"
[ "$("$htcli" script "$dir/files.pas" --allow-dir "$dir/box")" = "result: True (Boolean)" ] || fail "allowed dir"
# The file and archive classes: a zip made of the box's files and unpacked again, inside the grant only.
cat >"$dir/zip.pas" <<PAS
TZipFile.ZipDirectoryContents('$dir/box/z.zip', '$dir/box');
TDirectory.CreateDirectory('$dir/box/out');
TZipFile.ExtractZipFile('$dir/box/z.zip', '$dir/box/out');
result := TFile.ReadAllText('$dir/box/out/in.txt')
PAS
[ "$("$htcli" script "$dir/zip.pas" --allow-dir "$dir/box")" = "result: x
 (String)" ] || fail "zip round trip"
if out=$("$htcli" script "$dir/zip.pas" --allow-dir "$dir/box/out"); then fail "zip without a grant: $out"; fi
grep -q "^error: File access denied: $dir/box" <<<"$out" || fail "zip denied: $out"
printf "c := THtInetClient.Create; result := c.Get('https://example.com/')" >"$dir/net.pas"
if out=$("$htcli" script "$dir/net.pas"); then fail "network without a grant: $out"; fi
grep -q "^error: Network access denied: https://example.com/" <<<"$out" || fail "network denied: $out"
printf "result := IntToStr(ParamCount()) + ParamStr(1) + ParamStr(2)" >"$dir/args.pas"
[ "$("$htcli" script "$dir/args.pas")" = "result: 0 (String)" ] || fail "no arguments"
[ "$("$htcli" script "$dir/args.pas" --arg a --arg 'b c')" = "result: 2ab c (String)" ] || fail "arguments"
# The debugger: breakpoints (pass count, condition), stepping commands, evaluation, variables, the stack, and the
# line attributes after the run.
cat >"$dir/dbg.pas" <<'PAS'
procedure Inner(k: integer);
var s: string;
begin
  s := 'a<b';
  b := k * 2
end;
for i := 1 to 3 do
  Inner(i);
y := 3;
PAS
expected='pause 4 73
stack: Inner [7]
var: <b>s</b>: a&lt;b
eval: 3 (Integer)
pause 7 109
var: <b>b</b>: 4
pause 4 73'
out=$("$htcli" script "$dir/dbg.pas" --break 4:2 --do stack --do var:s --do 'eval:k + 1' --do return --do var:b)
[ "$out" = "$expected" ] || fail "debugger pass count and return: $out"
[ "$("$htcli" script "$dir/dbg.pas" --break '7:0:i = 3')" = "pause 7 109" ] || fail "debugger condition"
out=$("$htcli" script "$dir/dbg.pas" --first-line --do step --do into --do goto:8)
[ "$out" = "pause 6 98
pause 7 109
pause 3 63
pause 8 120" ] || fail "debugger stepping: $out"
out=$("$htcli" script "$dir/dbg.pas" --break 4 --lines)
[[ "$out" =~ ^(pause\ 4\ 73$'\n'){3}lines:\ 0\ 0\ 0\ 1\ 3\ 0\ 1\ 1\ 1(\ 0)+$ ]] || fail "lines: $out"
if out=$("$htcli" script "$dir/dbg.pas" --break 5); then fail "breakpoint on a line without code: $out"; fi
# Evaluating in a paused function has a result of its own: the paused function's result stays its own.
printf 'function twice(x): integer;\nbegin\n  result := x * 2;\n  x := 0\nend;\nz := twice(5);\n' >"$dir/res.pas"
out=$("$htcli" script "$dir/res.pas" --break 3 --do 'eval:x + 1' --do 'eval:result' --do continue --eval z)
[ "$out" = "pause 3 62
eval: 6 (Integer)
eval: 10 (Integer)
result: 10 (Integer)" ] || fail "evaluation in a paused function: $out"
# Code insight: a hint inside a call's arguments, the members after "obj.", completions with a filter.
printf 'var sl: TStringList;\nx := Add3(IntToStr(4), 1);\nsl.\n' >"$dir/ins.pas"
[ "$("$htcli" script "$dir/ins.pas" --hint 41)" = "hint: function IntToStr(n: int64): string" ] || fail "hint"
[ "$("$htcli" script "$dir/ins.pas" --hint 46)" = "hint: " ] || fail "hint outside a known call"
"$htcli" script "$dir/ins.pas" --members 51 | grep -qx 'function AddObject(A1: string; A2: TObject): integer' || fail "members"
out=$("$htcli" script "$dir/ins.pas" --complete 25 strtoint)
[ "$out" = "var console: THtConsole
var scripter: THtScriptParser
var sl: TStringList
var x: Empty
function StrToIntDef(S: string; Default: Integer): Integer
function StrToInt(s: string): integer" ] || fail "complete: $out"
echo ok
