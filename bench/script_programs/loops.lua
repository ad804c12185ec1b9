local s = 0
for i = 1, 5000 do
  for j = 1, 5000 do
    s = s + j
  end
end
result = s
