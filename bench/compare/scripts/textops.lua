local s = 'the quick brown fox jumps over the lazy dog'
local c = 0
for i = 1, 300000 do
  local k = i % 40 + 1
  local t = string.sub(s, k, k + 3)
  if t < 'm' then c = c + 1 end
  c = c + (string.find(t, 'o', 1, true) or 0) + #t
end
print(c)
