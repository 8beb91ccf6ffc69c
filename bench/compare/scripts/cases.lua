local s = 0
for i = 1, 3000000 do
  local k = i % 6
  if k == 0 then s = s + 1
  elseif k == 1 or k == 2 then s = s + 2
  elseif k == 3 then s = s - 1
  else s = s + 3 end
end
print(s)
