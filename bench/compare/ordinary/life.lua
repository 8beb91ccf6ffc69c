-- Conway's game of life on a small wrapped board of Boolean cells
local board, nextb = {}, {}
for x = 0, 31 do board[x] = {}; nextb[x] = {} end
local seed = 11
for x = 0, 31 do
  for y = 0, 31 do
    seed = (seed * 75 + 74) % 65537
    board[x][y] = seed % 4 == 0
  end
end
local function neighbours(x, y)
  local n = 0
  for dy = -1, 1 do
    for dx = -1, 1 do
      if (dx ~= 0 or dy ~= 0) and board[(x + dx + 32) % 32][(y + dy + 32) % 32] then n = n + 1 end
    end
  end
  return n
end
for gen = 1, 200 do
  for x = 0, 31 do
    for y = 0, 31 do
      local alive = neighbours(x, y)
      nextb[x][y] = (alive == 3) or (board[x][y] and alive == 2)
    end
  end
  for x = 0, 31 do
    for y = 0, 31 do board[x][y] = nextb[x][y] end
  end
end
local alive = 0
for x = 0, 31 do
  for y = 0, 31 do
    if board[x][y] then alive = alive + 1 end
  end
end
print(alive)
