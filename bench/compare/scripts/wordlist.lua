-- a sorted word list: words made of syllables are looked up by a binary search, the new ones inserted, and the
-- list is asked where words lie and which word lies at a place
local parts = {'an', 'bel', 'cor', 'di', 'est', 'fa', 'gri', 'hol', 'in', 'jo'}
local seed

local function makeWord()
  seed = (seed * 75 + 74) % 65537
  return parts[seed % 10 + 1] .. parts[(seed // 10) % 10 + 1] .. parts[(seed // 100) % 10 + 1]
end

-- whether the word is in the list, and where it is or would go (0-based)
local function find(list, word)
  local lo, hi = 1, #list
  while lo <= hi do
    local mid = (lo + hi) // 2
    local w = list[mid]
    if w < word then lo = mid + 1
    elseif w > word then hi = mid - 1
    else return true, mid - 1 end
  end
  return false, lo - 1
end

local list = {}
seed = 3
for _ = 1, 700 do
  local w = makeWord()
  local found, idx = find(list, w)
  if not found then table.insert(list, idx + 1, w) end
end
local foundCount, missed, sum = 0, 0, 0
for k = 1, 100 do
  seed = k
  for _ = 1, 2000 do
    local w = makeWord()
    local found, idx = find(list, w)
    if found then
      foundCount = foundCount + 1
      sum = (sum + idx * 7 + #list[idx + 1]) % 1000003
    else
      missed = missed + 1
    end
  end
end
print(#list .. ' ' .. foundCount .. ' ' .. missed .. ' ' .. sum .. ' ' .. list[1] .. ' ' .. list[#list])
