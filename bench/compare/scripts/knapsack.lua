-- a 0/1 knapsack over a table of best values: each row read from the row before, at the same capacity and at
-- the capacity less the item's weight
local best, w, v = {}, {}, {}
local seed = 11
for i = 1, 150 do
  seed = (seed * 75 + 74) % 65537
  w[i] = seed % 97 + 3
  v[i] = seed // 97 % 500 + 1
end
best[0] = {}
for c = 0, 2500 do best[0][c] = 0 end
for i = 1, 150 do
  local row, prev = {}, best[i - 1]
  for c = 0, 2500 do
    local keep = prev[c]
    if w[i] <= c then
      local take = prev[c - w[i]] + v[i]
      if take > keep then keep = take end
    end
    row[c] = keep
  end
  best[i] = row
end
print(best[150][2500])
