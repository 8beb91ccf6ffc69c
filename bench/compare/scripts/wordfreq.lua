-- word frequencies with a sorted list: a binary search finds a word or its place, an insertion adds it, a
-- parallel array counts them, and the list is read back by index
local syllables = {[0] = "ka", "lo", "mi", "ne", "ru", "sa", "to", "vi", "dor", "en", "gul", "pha"}
local seed = 1
local function nextWord()
  seed = (seed * 75 + 74) % 65537
  local w = syllables[seed % 12] .. syllables[(seed // 12) % 12]
  if seed % 5 == 0 then w = w .. syllables[(seed // 144) % 12] end
  return w
end
local list = {}
-- found, and the 0-based index of the word or of where it would go
local function find(w)
  local lo, hi = 1, #list
  while lo <= hi do
    local mid = (lo + hi) // 2
    local m = list[mid]
    if m < w then lo = mid + 1
    elseif m > w then hi = mid - 1
    else return true, mid - 1 end
  end
  return false, lo - 1
end
local function add(w)
  local _, idx = find(w)
  table.insert(list, idx + 1, w)
end
for i = 1, 40000 do
  local w = nextWord()
  if not find(w) then add(w) end
end
local counts = {}
for i = 0, #list - 1 do counts[i] = 0 end
local total, best, bestWord = 0, 0, ""
for round = 1, 12 do
  seed = round
  for i = 1, 40000 do
    local w = nextWord()
    local found, idx = find(w)
    if found then counts[idx] = counts[idx] + 1 end
  end
  best, bestWord = 0, ""
  for i = 0, #list - 1 do
    if counts[i] > best then
      best = counts[i]
      bestWord = list[i + 1]
    end
    total = total + #list[i + 1]
  end
end
print(#list .. " " .. bestWord .. " " .. best .. " " .. total)
