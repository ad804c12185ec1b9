var sl: TStringList;
function Add3(a, b: integer; c: string): integer;
var loc: integer;
begin
  loc := a;
  result := a + b
end;
sl := TStringList.Create;
x := Add3(1, 2, IntToStr(4));
sl.
