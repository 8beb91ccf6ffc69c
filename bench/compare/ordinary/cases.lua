local words = {"begin", "x", "if", "while", "end", "const", "count", "do", "else", "repeat"}
local function wordClass(w)
  if w == "if" or w == "then" or w == "else" then return 1
  elseif w == "begin" or w == "end" then return 2
  elseif w == "var" or w == "const" then return 3
  elseif w == "while" or w == "do" then return 4
  else return 0 end
end
local function numberClass(n)
  if n >= 0 and n <= 9 then return 1
  elseif n >= 10 and n <= 99 then return 2
  elseif n >= 100 and n <= 999 then return 3
  elseif n >= 1000 and n <= 9999 then return 4
  else return 5 end
end
local total = 0
for k = 1, 80000 do
  for i = 1, 10 do total = total + wordClass(words[i]) end
end
for n = 1, 800000 do total = total + numberClass(n * 7 % 20011) end
print(total)
