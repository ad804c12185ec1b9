// Counting loops both ways, a start computed from a variable, while and repeat loops with break and continue, case.
var i, n, total: integer;
begin
  total := 0;
  for i := 1 to 5 do total := total + i;
  console.log(total);
  for i := 3 downto 1 do console.log(i);
  for i := 1 to 0 do console.log('never');
  for i := 0 downto 1 do console.log('never');
  n := 2;
  for i := n * 2 to n * 3 do console.log(i);
  n := 10;
  while n > 0 do
  begin
    n := n - 3;
    if n mod 2 = 0 then continue;
    console.log(n);
  end;
  while n > 100 do console.log('never');
  n := 0;
  repeat
    n := n + 4;
    console.log(n)
  until n >= 12;
  repeat console.log('once') until true;
  repeat
    n := n - 1;
    if n = 9 then break;
  until false;
  console.log(n);
  for i := 1 to 10 do
  begin
    if i = 4 then break;
    console.log(i * 100)
  end;
  for i := 1 to 6 do
    case i mod 3 of
      0: console.log('zero');
      1, 2: begin console.log('small'); console.log(i) end;
    end;
  case 'b' of
    'a': console.log('A');
    'b': console.log('B')
  else
    console.log('other')
  end;
  case 9 of 1: console.log(1) else console.log('else') end;
  for i := 1 to 3 do
  begin
    n := 1;
    while true do
    begin
      n := n * 2;
      if n > i * 3 then break;
    end;
    console.log(n)
  end;
end
