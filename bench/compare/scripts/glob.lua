-- wildcard matching of file names against patterns, a character at a time, with small helper functions
local function isStar(c) return c == "*" end
local function fits(p, c) return p == "?" or p == c end
local function match(p, s)
  local i, j, star, mark = 1, 1, 0, 0
  local pl, sl = #p, #s
  while j <= sl do
    if i <= pl and isStar(p:sub(i, i)) then
      star = i
      mark = j
      i = i + 1
    elseif i <= pl and fits(p:sub(i, i), s:sub(j, j)) then
      i = i + 1
      j = j + 1
    elseif star > 0 then
      i = star + 1
      mark = mark + 1
      j = mark
    else
      return false
    end
  end
  while i <= pl and isStar(p:sub(i, i)) do i = i + 1 end
  return i > pl
end
local names = {}
for i = 0, 199 do
  local e = i % 4 + 1
  names[i] = "src/mod" .. tostring(i % 13) .. "/file_" .. tostring(i * 7 % 100) .. "." .. ("chsx"):sub(e, e)
end
local patterns = {[0] = "*.c", "src/mod1*/*", "*file_?3.h", "src/*/file_*1.?", "*mod?/*_4*", "src/mod12/file_9?.x", "*", "*/*/*.s"}
local count = 0
for r = 1, 60 do
  for k = 0, 7 do
    for i = 0, 199 do
      if match(patterns[k], names[i]) then count = count + k + 1 end
    end
  end
end
print(count)
