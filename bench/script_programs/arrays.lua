local n = 5000000
local a = {}
for i = 1, n do
  a[i] = i - 1
end
for i = 1, n // 2 do
  local t = a[i]
  a[i] = a[n + 1 - i]
  a[n + 1 - i] = t
end
local s = 0
for i = 1, n do
  s = s + a[i]
end
result = s
