# The generated project that the compare scripts time:
#   generate.py FOLDER N PRODUCT
# N C sources in 20 folders; each source includes its folder's header, which includes a common one;
# FOLDER/proj.qprj names them and the product at PRODUCT.
import os, sys
proj, n, product = sys.argv[1], int(sys.argv[2]), sys.argv[3]
folders = 20
open(f"{proj}/common.h", "w").write(
    "#ifndef COMMON_H\n#define COMMON_H\n"
    "static inline int common_mix(int x, int k) { return (x * 31 + k) ^ (x >> 3); }\n"
    "#endif\n")
docs = []
for d in range(folders):
    os.makedirs(f"{proj}/d{d:02}")
    open(f"{proj}/d{d:02}/d{d:02}.h", "w").write(
        f"#ifndef D{d:02}_H\n#define D{d:02}_H\n#include \"common.h\"\n#define FOLDER_KEY {d + 1}\n#endif\n")
for i in range(n):
    d = i % folders
    name = f"d{d:02}/s{i:05}.c"
    body = (f"#include \"d{d:02}.h\"\n"
            f"int f{i}(int x) {{\n"
            f"  int s = 0;\n"
            f"  for (int k = 0; k < x; ++k) s += common_mix(k, FOLDER_KEY + {i});\n"
            f"  return s;\n"
            f"}}\n")
    if i == 0:
        body += "int main(void) { return f0(3) == 0; }\n"
    open(f"{proj}/{name}", "w").write(body)
    docs.append(name)
with open(f"{proj}/proj.qprj", "w") as q:
    q.write(f"[Project]\nProductDir={product}\nVariables=\nOutputPath=out\n[Documents]\n")
    for k, name in enumerate(docs, 1):
        q.write(f"{k}={name}\n")
    q.write("[DefaultOptions_gnu]\nCC_Include=.\n")
