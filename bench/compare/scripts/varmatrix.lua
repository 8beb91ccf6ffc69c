-- the product of two square matrices, handed to the function that works it out, again and again: the inner
-- loop reads an element of each
local n = 50
local a, b, c = {}, {}, {}
for i = 0, n - 1 do
  a[i], b[i], c[i] = {}, {}, {}
  for j = 0, n - 1 do
    a[i][j] = (i + 2 * j) % 11
    b[i][j] = (3 * i + j) % 13
    c[i][j] = 0
  end
end

local function multiply(x, y, z, size)
  for i = 0, size - 1 do
    local xi, zi = x[i], z[i]
    for j = 0, size - 1 do
      local s = 0
      for k = 0, size - 1 do
        s = s + xi[k] * y[k][j]
      end
      zi[j] = s
    end
  end
end

local check = 0
for r = 1, 40 do
  a[r % n][(r * 7) % n] = r
  multiply(a, b, c, n)
  for i = 0, n - 1 do
    check = (check * 31 + c[i][(i + r) % n]) % 1000003
  end
end
print(check)
