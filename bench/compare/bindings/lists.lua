-- A hundred thousand texts inserted into a table, then walked by index.
local t = {}
for i = 1, 100000 do table.insert(t, tostring(i)) end
local n = 0
for i = 1, #t do n = n + #t[i] end
print(n)
