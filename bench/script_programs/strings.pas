var s: string; i: integer;
begin
  s := '';
  for i := 1 to 50000 do
    s := s + 'x';
  result := Length(s);
end
