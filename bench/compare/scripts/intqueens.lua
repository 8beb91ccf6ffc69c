-- the ways to set n queens on an n by n board, none taking another, the places taken marked 1 and free 0 in three
-- integer arrays tested in one condition, bitwise as the script's is (only -1 counts as true)
local n = 10
local column, down, up = {}, {}, {}
for i = 0, n - 1 do column[i] = 0 end
for i = 0, 2 * n - 2 do
  down[i] = 0
  up[i] = 0
end

local function place(row)
  if row == n then return 1 end
  local result = 0
  for c = 0, n - 1 do
    if (~column[c]) & (~down[row + c]) & (~up[row - c + n - 1]) == -1 then
      column[c] = 1
      down[row + c] = 1
      up[row - c + n - 1] = 1
      result = result + place(row + 1)
      column[c] = 0
      down[row + c] = 0
      up[row - c + n - 1] = 0
    end
  end
  return result
end

local total = 0
for _ = 1, 10 do total = total + place(0) end
print(total)
