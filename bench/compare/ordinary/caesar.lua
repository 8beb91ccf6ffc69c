-- shifts the letters of a text, shifts them back, and looks for palindromes among its words
local function shift(c, by)
  local n = c:byte()
  if n >= ("a"):byte() and n <= ("z"):byte() then
    return string.char((n - ("a"):byte() + by + 26) % 26 + ("a"):byte())
  elseif n >= ("A"):byte() and n <= ("Z"):byte() then
    return string.char((n - ("A"):byte() + by + 26) % 26 + ("A"):byte())
  else
    return c
  end
end
local function encode(s, by)
  local r = ""
  for i = 1, #s do r = r .. shift(s:sub(i, i), by) end
  return r
end
local function isPalindrome(w)
  local i, j = 1, #w
  local same = true
  while same and i < j do
    same = w:sub(i, i):lower() == w:sub(j, j):lower()
    i = i + 1
    j = j - 1
  end
  return same and #w > 1
end
local text = "Anna saw a level racecar at noon, and Otto did too; refer to the civic radar kayak rotor"
local found, letters = 0, 0
local coded
for k = 1, 1000 do
  coded = encode(text, k % 25 + 1)
  local plain = encode(coded, -(k % 25 + 1))
  if plain ~= text then print("mismatch") end
  local word = ""
  for i = 1, #plain + 1 do
    local c = plain:sub(i, i)
    if i <= #plain and c ~= " " and c ~= "," and c ~= ";" then
      word = word .. c
    else
      if isPalindrome(word) then found = found + 1 end
      letters = letters + #word
      word = ""
    end
  end
end
print(found .. " " .. letters .. " " .. coded:sub(1, 12))
