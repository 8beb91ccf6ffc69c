-- the nearest place not yet done, as a shortest-path search picks its next node: 6,000 scans of 1,000 places
-- with the test `not done[i] and (dist[i] < best)`
local done, dist = {}, {}
local seed = 5
for i = 0, 999 do
  seed = (seed * 75 + 74) % 65537
  dist[i] = seed % 10000
  done[i] = false
end
local total = 0
for k = 1, 6000 do
  local best, pick = 10000, -1
  for i = 0, 999 do
    if not done[i] and (dist[i] < best) then
      best = dist[i]
      pick = i
    end
  end
  if pick >= 0 then
    total = total + best
    done[pick] = true
    if k % 1000 == 0 then
      for i = 0, 999 do done[i] = false end
    end
  end
end
print(total)
