// A 100,000-line text built with a string list.
var list, i, text;
begin
  list := TStringList.Create;
  for i := 1 to 100000 do list.Add('line ' + IntToStr(i));
  text := list.Text;
  result := Length(text);
  list.Free
end
