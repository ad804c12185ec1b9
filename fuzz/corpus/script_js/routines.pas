// Routines with results, recursion, exit with and without a value, local variables with initial values.
function Fact(N: integer): integer;
begin
  if N <= 1 then result := 1 else result := N * Fact(N - 1);
end;

function Fib(n: integer): integer;
begin
  if n < 2 then exit(n);
  result := Fib(n - 1) + Fib(n - 2)
end;

function FirstOver(Limit: integer): integer;
var k: integer;
begin
  k := 1;
  while true do
  begin
    k := k * 3;
    result := k;
    if k > Limit then exit;
  end
end;

procedure Show(s: string; n: integer);
begin
  if n < 0 then exit;
  console.log(s);
  console.log(n)
end;

function Greeting(Name: string): string;
var g: string = 'it''s "me"';
var count: integer = 3;
var half: double = 0.5;
begin
  result := g + ', ' + Name;
  console.log(count * half);
end;

function Gcd(a, b: integer): integer;
begin
  while b <> 0 do
  begin
    result := b;
    b := a mod b;
    a := result;
  end;
  result := a
end;

begin
  console.log(Fact(10));
  console.log(Fib(15));
  console.log(FirstOver(100));
  Show('x', 3);
  Show('hidden', -1);
  console.log(Greeting('you'));
  console.log(Gcd(84, 36));
  console.log(Fact(Gcd(12, 8)) div Fact(3));
end
