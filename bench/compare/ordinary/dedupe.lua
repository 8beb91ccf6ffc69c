-- collects names with repeats into a sorted list without duplicates, then tallies them by first letter
local tally = {}
for w in ("ada,bert,cleo,dina,emil,fred,gina,hugo,ida,jan,kai,lea,mo,nils,olga,pia"):gmatch("[^,]+") do
  tally[#tally + 1] = w
end
local names = {}
local function find(w)
  local lo, hi = 1, #names
  while lo <= hi do
    local mid = (lo + hi) // 2
    if names[mid] < w then lo = mid + 1
    elseif names[mid] > w then hi = mid - 1
    else return true, mid end
  end
  return false, lo
end
local function add(w)
  local found, at = find(w)
  if not found then table.insert(names, at, w) end
end
local function indexOf(w)
  local found, at = find(w)
  if found then return at - 1 else return -1 end
end
local seed, total = 3, 0
for k = 1, 20 do
  names = {}
  for i = 1, 3000 do
    seed = (seed * 75 + 74) % 65537
    add(tally[seed % #tally + 1] .. tostring(seed % 97))
  end
  for i = 0, #names - 1 do
    local first = names[i + 1]:sub(1, 1)
    local n = indexOf(names[i + 1])
    if n == i then total = total + first:byte() end
  end
end
print(#names .. " " .. total .. " " .. names[1] .. " " .. names[#names])
