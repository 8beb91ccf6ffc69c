-- distinct words of a generated text, case ignored, in a sorted list: a new word goes in its place and one
-- already there (in any case) is left alone; then every word is counted by a binary search, and the list is
-- read back in order
local parts = {[0] = "an", "bel", "cor", "da", "est", "fi", "gon", "ha", "ix", "jul"}
local seed
local function nextword()
  seed = (seed * 75 + 74) % 65537
  local w = parts[seed % 10] .. parts[(seed // 10) % 10]
  if seed % 3 == 0 then
    w = w:upper()
  elseif seed % 7 == 0 then
    w = parts[(seed // 100) % 10] .. w
  end
  return w
end
local words, keys = {}, {}
-- the place of key: whether it is there, and where it is or would go
local function find(key)
  local lo, hi = 1, #keys + 1
  while lo < hi do
    local mid = (lo + hi) // 2
    if keys[mid] < key then lo = mid + 1 else hi = mid end
  end
  return lo <= #keys and keys[lo] == key, lo
end
seed = 3
for i = 1, 30000 do
  local w = nextword()
  local key = w:upper()
  local found, at = find(key)
  if not found then
    table.insert(words, at, w)
    table.insert(keys, at, key)
  end
end
local counts = {}
for i = 1, #words do counts[i] = 0 end
for k = 1, 8 do
  seed = k
  for i = 1, 30000 do
    local found, at = find(nextword():upper())
    if found then counts[at] = counts[at] + 1 end
  end
end
local most, mostword, letters = 0, "", 0
for i = 1, #words do
  if counts[i] > most then
    most = counts[i]
    mostword = words[i]
  end
  letters = letters + #words[i]
end
print(#words .. " " .. mostword .. " " .. most .. " " .. letters)
