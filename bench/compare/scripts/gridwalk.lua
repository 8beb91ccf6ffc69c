-- breadth-first walks over a grid from its corner, the walls the only places assigned: a neighbour is taken when
-- `not wall[p] and not seen[p]`, over elements never assigned and true ones; each walk's seen is a new table;
-- prints the sum of the distances and the places reached
local w, h = 200, 200
local wall = {}
local seed = 11
for i = 1, w * h - 1 do
  seed = (seed * 75 + 74) % 65537
  if seed % 4 == 0 then wall[i] = true end
end

local function walk(start)
  local seen, queue, dist = {}, {}, {}
  local head, tail = 0, 1
  queue[0] = start
  dist[start] = 0
  seen[start] = true
  local sum = 0
  while head < tail do
    local p = queue[head]
    head = head + 1
    sum = sum + dist[p]
    local x = p % w
    if x > 0 then
      local q = p - 1
      if not wall[q] and not seen[q] then
        seen[q] = true; dist[q] = dist[p] + 1; queue[tail] = q; tail = tail + 1
      end
    end
    if x < w - 1 then
      local q = p + 1
      if not wall[q] and not seen[q] then
        seen[q] = true; dist[q] = dist[p] + 1; queue[tail] = q; tail = tail + 1
      end
    end
    if p >= w then
      local q = p - w
      if not wall[q] and not seen[q] then
        seen[q] = true; dist[q] = dist[p] + 1; queue[tail] = q; tail = tail + 1
      end
    end
    if p < w * (h - 1) then
      local q = p + w
      if not wall[q] and not seen[q] then
        seen[q] = true; dist[q] = dist[p] + 1; queue[tail] = q; tail = tail + 1
      end
    end
  end
  return (sum % 10000) * 100000 + tail
end

local total = 0
for _ = 1, 20 do total = (total + walk(0)) % 1000000007 end
print(total)
