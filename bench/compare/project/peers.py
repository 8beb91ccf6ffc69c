# Build files for the peers that run exactly the command lines of our makefile:
#   peers.py MAKEFILE LISTING PEER_FOLDER PROJECT_FOLDER
# LISTING is `zvt -a -n` of the makefile (Sollent and the compiler driver included). Writes same.ninja,
# same.mk (GNU make) and plain.ninja (plain gcc -c with the same flags) into PEER_FOLDER.
import re, shlex, sys
mak, listing, peer, proj = sys.argv[1:]

# Variables and rules of our makefile (the generated form: "NAME = value", "target : prerequisites").
variables, prereqs, order = {}, {}, []
def expand(text):
    for _ in range(10):
        new = re.sub(r"\$\((\w+)\)", lambda m: variables.get(m.group(1), ""), text)
        if new == text:
            break
        text = new
    return text
for raw in open(mak, encoding="utf-8"):
    line = raw.rstrip("\r\n")
    if not line or line[0] in " \t#":
        continue
    m = re.match(r"^(\w+)\s+=\s?(.*)$", line)
    if m:
        variables[m.group(1)] = m.group(2)
        continue
    if " : " in line:
        target, _, rest = line.partition(" : ")
        target = expand(target.strip())
        if target not in prereqs:
            prereqs[target] = []
            order.append(target)
        prereqs[target] += expand(rest).split()

# Each target's command lines, as zvt -n lists them: from the stage's START to its END.
commands, current = {}, None
for line in open(listing, encoding="utf-8"):
    line = line.rstrip("\n")
    words = shlex.split(line) if line else []
    if len(words) == 4 and words[0].endswith("/Sollent") and words[1] == "START":
        current = words[3]
        commands[current] = []
    if current is not None:
        commands[current].append(line)
    if len(words) == 4 and words[0].endswith("/Sollent") and words[1] == "END":
        current = None
targets = [t for t in order if t in commands]
if not targets:
    sys.exit("no command lines in the dry run's listing")
final = targets[-1]  # the link comes last
missing = [t for t in commands if t not in prereqs]
if missing:
    sys.exit(f"targets without a rule in the makefile: {missing[:3]}")

def ninja_escape(text):
    return text.replace("$", "$$")

def plain(lines):
    # The compiler driver's own line with gcc in its place: the compile or link without stage messages.
    tool = [l for l in lines if not shlex.split(l)[0].endswith("/Sollent")]
    return [re.sub(r"^qgcc\b", "gcc", l) for l in tool]

for name, pick in (("same", lambda ls: ls), ("plain", plain)):
    out = [f"builddir = {peer}/ninja-{name}", "rule run", "  command = $cmd", "  description = $out", ""]
    for t in targets:
        out.append(f"build {t}: run " + " ".join(prereqs[t]))
        out.append("  cmd = " + ninja_escape(" && ".join(pick(commands[t]))))
    out += [f"default {final}", ""]
    open(f"{peer}/{name}.ninja", "w").write("\n".join(out))

out = [f".PHONY: all", f"all: {final}", ""]
for t in targets:
    out.append(f"{t}: " + " ".join(prereqs[t]))
    out += ["\t" + l.replace("$", "$$") for l in commands[t]]
    out.append("")
open(f"{peer}/same.mk", "w").write("\n".join(out))
print(f"{len(targets)} targets, {sum(len(c) for c in commands.values())} command lines")
