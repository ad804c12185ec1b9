local s = ""
for i = 1, 50000 do
  s = s .. "x"
end
result = #s
