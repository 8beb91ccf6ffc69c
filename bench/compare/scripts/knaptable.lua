-- a 0/1 knapsack in a function: a table of best values local to it, each row read from the row before at the
-- same capacity and at the capacity less the item's weight
local weights, values = {}, {}
local seed = 5
for i = 1, 80 do
  seed = (seed * 75 + 74) % 65537
  weights[i] = seed % 61 + 5
  values[i] = seed // 61 % 300 + 1
end

local function best(w, v, count, capacity)
  local tbl = {}
  local first = {}
  for c = 0, capacity do first[c] = 0 end
  tbl[0] = first
  for i = 1, count do
    local prev, row = tbl[i - 1], {}
    for c = 0, capacity do
      local keep = prev[c]
      if w[i] <= c then
        local take = prev[c - w[i]] + v[i]
        if take > keep then keep = take end
      end
      row[c] = keep
    end
    tbl[i] = row
  end
  return tbl[count][capacity]
end

local total = 0
for i = 1, 24 do
  total = total + best(weights, values, 80 - i % 6 * 5, 1000 + i * 40)
end
print(total)
