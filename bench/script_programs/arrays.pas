var a: array of integer; i, n, t, s: integer;
begin
  n := 5000000;
  SetLength(a, n);
  for i := 0 to n - 1 do
    a[i] := i;
  for i := 0 to n div 2 - 1 do
  begin
    t := a[i];
    a[i] := a[n - 1 - i];
    a[n - 1 - i] := t;
  end;
  s := 0;
  for i := 0 to n - 1 do
    s := s + a[i];
  result := s;
end
