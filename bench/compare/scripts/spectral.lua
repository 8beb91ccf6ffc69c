-- the spectral norm of an infinite matrix cut to n by n: vectors of reals handed to the functions, each product
-- reading one and writing the other
local n = 300

local function entry(i, j)
  return 1.0 / ((i + j) * (i + j + 1) // 2 + i + 1)
end

local function times(x, y, size)
  for i = 0, size - 1 do
    local s = 0.0
    for j = 0, size - 1 do
      s = s + entry(i, j) * x[j]
    end
    y[i] = s
  end
end

local function timesTransposed(x, y, size)
  for i = 0, size - 1 do
    local s = 0.0
    for j = 0, size - 1 do
      s = s + entry(j, i) * x[j]
    end
    y[i] = s
  end
end

local function timesBoth(x, y, middle, size)
  times(x, middle, size)
  timesTransposed(middle, y, size)
end

local u, v, w = {}, {}, {}
for i = 0, n - 1 do u[i], v[i], w[i] = 1.0, 0.0, 0.0 end
for _ = 1, 10 do
  timesBoth(u, v, w, n)
  timesBoth(v, u, w, n)
end
local vbv, vv = 0.0, 0.0
for i = 0, n - 1 do
  vbv = vbv + u[i] * v[i]
  vv = vv + v[i] * v[i]
end
print(math.floor(math.sqrt(vbv / vv) * 1000000000 + 0.5))
