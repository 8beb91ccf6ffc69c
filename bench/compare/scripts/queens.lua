-- the ways to set n queens on an n by n board, none taking another: a place is free when its column and both its
-- diagonals are, three Boolean arrays tested in one condition
local n = 10
local column, down, up = {}, {}, {}
for i = 0, n - 1 do column[i] = false end
for i = 0, 2 * n - 2 do
  down[i] = false
  up[i] = false
end

local function place(row)
  if row == n then return 1 end
  local result = 0
  for c = 0, n - 1 do
    if not column[c] and not down[row + c] and not up[row - c + n - 1] then
      column[c] = true
      down[row + c] = true
      up[row - c + n - 1] = true
      result = result + place(row + 1)
      column[c] = false
      down[row + c] = false
      up[row - c + n - 1] = false
    end
  end
  return result
end

local total = 0
for _ = 1, 10 do total = total + place(0) end
print(total)
