procedure P(a: integer);
var s: TStringList;
begin
  s := TStringList.Create;
  s.Add(IntToStr(a));
  s.
end;
P(1, 'open
