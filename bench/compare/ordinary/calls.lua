local function scale(x, factor, offset)
  return x * factor + offset
end
local function mix(a, b, c)
  return scale(a, 3, b) + scale(c, 2, 1)
end
local function blend(a, b, flag)
  if flag then
    return mix(a, b, a + b)
  else
    return mix(b, a, a * 2)
  end
end
local function step(i, acc)
  return (acc + blend(i % 100, i % 7, i % 2 == 0)) % 1000003
end
local acc = 0
for i = 1, 400000 do acc = step(i, acc) end
print(acc)
