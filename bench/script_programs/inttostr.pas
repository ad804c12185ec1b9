// 1,000,000 IntToStr/StrToInt round trips.
var i, n: integer;
begin
  n := 0;
  for i := 1 to 1000000 do n := n + StrToInt(IntToStr(i)) - i;
  result := n
end
