local s = 0
for i = 1, 10000000 do
  s = (s + i) & 0xFFFFFFFF
end
if s >= 0x80000000 then s = s - 0x100000000 end
print(s)
