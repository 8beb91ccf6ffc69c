local function root(x)
  local r, last = x, 0
  while math.abs(r - last) > 1e-12 * r do
    last = r
    r = (r + x / r) / 2
  end
  return r
end
local sum = 0
for i = 1, 60000 do sum = sum + root(i) end
local e
for k = 1, 2000 do
  local term = 1
  e = 1
  for i = 1, 20 do
    term = term / i
    e = e + term
  end
end
local pi, sign = 0, 1
for i = 0, 1200000 do
  pi = pi + sign * 4 / (2 * i + 1)
  sign = -sign
end
print(math.floor(sum * 10) .. " " .. math.floor(e * 1000000) .. " " .. math.floor(pi * 1000000))
