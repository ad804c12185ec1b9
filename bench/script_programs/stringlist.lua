-- A 100,000-line text built with a table.
local list = {}
for i = 1, 100000 do table.insert(list, "line " .. i) end
local text = table.concat(list, "\r\n") .. "\r\n"
result = #text
