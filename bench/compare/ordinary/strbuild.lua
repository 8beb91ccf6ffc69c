local total = 0
for i = 1, 60000 do
  local s = "gcc"
  for j = 1, 8 do
    s = s .. " -D" .. "NAME" .. tostring(j) .. "=" .. tostring(i % (j + 3))
  end
  s = s .. " -c main.c -o main.o"
  total = total + #s
end
print(total)
