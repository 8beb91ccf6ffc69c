local i, s = 0, 0
repeat
  i = i + 1
  if i % 3 == 0 then s = s + 2 else s = s - 1 end
until i >= 10000000
print(s)
