-- 1,000,000 tostring/tonumber round trips.
local n = 0
for i = 1, 1000000 do n = n + tonumber(tostring(i)) - i end
result = n
