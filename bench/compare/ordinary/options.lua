local opts = {"None", "Size", "Speed"}
local archs = {"cortex-m0", "cortex-m3", "riscv", "x86"}
local function flags(opt, debug, arch, warn)
  local result = ""
  if opt == "None" then
    result = "-O0"
  elseif opt == "Size" then
    result = "-Os"
  elseif opt == "Speed" then
    if arch == "cortex-m0" then result = "-O2" else result = "-O3" end
  end
  if debug == "Yes" then
    if opt == "None" then result = result .. " -g3" else result = result .. " -g" end
  end
  if warn > 0 then
    result = result .. " -Wall"
    if warn > 1 then result = result .. " -Wextra" end
    if warn > 2 then result = result .. " -Werror" end
  end
  if arch == "cortex-m0" or arch == "cortex-m3" then
    result = result .. " -mthumb"
  elseif arch == "riscv" then
    result = result .. " -march=rv32imac"
  end
  return result
end
local total = 0
for k = 1, 4000 do
  for i = 1, 3 do
    for j = 1, 4 do
      for w = 0, 3 do
        local f
        if (k + w) % 2 == 0 then f = flags(opts[i], "Yes", archs[j], w)
        else f = flags(opts[i], "No", archs[j], w) end
        total = total + #f
      end
    end
  end
end
print(total)
