local a, b = {}, {}
local seed = 42
local function nextRandom()
  seed = (seed * 75 + 74) % 65537
  return seed
end
local function quickSort(lo, hi)
  local i, j = lo, hi
  local p = b[(lo + hi) // 2]
  repeat
    while b[i] < p do i = i + 1 end
    while b[j] > p do j = j - 1 end
    if i <= j then
      b[i], b[j] = b[j], b[i]
      i = i + 1
      j = j - 1
    end
  until i > j
  if lo < j then quickSort(lo, j) end
  if i < hi then quickSort(i, hi) end
end
local check = 0
for round = 1, 2 do
  for i = 1, 2000 do a[i] = nextRandom() end
  for i = 2, 2000 do
    local x = a[i]
    local j = i - 1
    while j >= 1 and a[j] > x do
      a[j + 1] = a[j]
      j = j - 1
    end
    a[j + 1] = x
  end
  check = check + a[1] + a[1000] + a[2000]
end
for round = 1, 40 do
  for i = 1, 2000 do b[i] = nextRandom() end
  quickSort(1, 2000)
  for i = 1, 1999 do
    if b[i] > b[i + 1] then check = check - 1 end
  end
  check = check + b[1] + b[1000] + b[2000]
end
print(check)
