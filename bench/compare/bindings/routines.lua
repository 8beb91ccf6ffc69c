-- A million calls each of tostring and string.upper, with the length operator.
local n = 0
for i = 1, 1000000 do
  local s = string.upper(tostring(i))
  n = n + #s
end
print(n)
