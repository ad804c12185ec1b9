var i, j, s: integer;
begin
  s := 0;
  for i := 1 to 5000 do
    for j := 1 to 5000 do
      s := s + j;
  result := s;
end
