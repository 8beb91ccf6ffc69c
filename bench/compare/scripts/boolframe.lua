-- a small function with Boolean locals, called in a loop
local function grade(n, limit)
  local even = n % 2 == 0
  local large = n > limit
  if even and large then
    return 3
  elseif large then
    return 2
  elseif even then
    return 1
  else
    return 0
  end
end
local total = 0
for i = 1, 5000000 do
  total = total + grade(i % 1000, 500)
end
print(total)
