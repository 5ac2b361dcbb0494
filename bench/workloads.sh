# The benchmarks' generated workloads, sourced by extraction.sh and least-work.sh so that both
# measure the same files.

# make_small_files DIR N: N files f000001.txt ... of 1 to 20 CR LF lines.
make_small_files() {
    mkdir -p "$1"
    python3 - "$1" "$2" <<'PY'
import random, sys
random.seed(11)
words = ["Zeile", "Bericht", "Messwert", "Kunde", "Auftrag", "Datum", "Summe", "Lager", "Eintrag"]
for number in range(1, int(sys.argv[2]) + 1):
    lines = []
    for index in range(random.randint(1, 20)):
        text = " ".join(random.choice(words) for _ in range(random.randint(1, 12)))
        lines.append(f"{number:06d}.{index + 1:02d} {text}\r\n")
    with open(f"{sys.argv[1]}/f{number:06d}.txt", "w", newline="") as out:
        out.write("".join(lines))
PY
}

# make_big_file DIR MIB: big.txt of lines of 20 to 120 bytes with CR LF, a 1 MiB block repeated.
make_big_file() {
    mkdir -p "$1"
    python3 - "$1/.block" <<'PY'
import random, sys
random.seed(5)
out = bytearray()
number = 0
while len(out) < 1 << 20:
    number += 1
    out += f"{number:07d} ".encode() + bytes(random.choice(b"abcdefghijklmnop qrstuvwxyz") for _ in range(random.randint(12, 112))) + b"\r\n"
open(sys.argv[1], "wb").write(bytes(out[: 1 << 20]))
PY
    for ((i = 0; i < $2; i++)); do cat "$1/.block"; done >"$1/big.txt"
    rm -f "$1/.block"
}
