#!/usr/bin/env bash
# Crawls a local copy of the Python 3.11 documentation, served by nginx on 127.0.0.1, with our crawl
# driver, with wget's spider and with linkchecker, one after the other, and reports for each the pages
# per second, the wall time, the peak memory and the links found.
# Needs: scripts/install-deps --bench, and a build of the bench_crawl target.
# Usage: bench/crawl_peers.sh [path/to/bench_crawl] [concurrent-requests=7]
# SKIP_LC=1 leaves linkchecker out (it takes minutes).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DRIVER=${1:-$ROOT/build/bench/bench_crawl}
SLOTS=${2:-7}
DOCS=/usr/share/doc/python3.11/html
LINKCHECKER=/usr/bin/linkchecker
[[ -z "${SKIP_LC:-}" ]] || LINKCHECKER=
for tool in /usr/sbin/nginx /usr/bin/wget $LINKCHECKER /usr/bin/time "$DRIVER"; do
  [[ -x "$tool" ]] || { echo "missing $tool (scripts/install-deps --bench, and build bench_crawl)" >&2; exit 1; }
done
[[ -f "$DOCS/index.html" ]] || { echo "missing $DOCS (python3.11-doc)" >&2; exit 1; }

WORK=$(mktemp -d)
source "$ROOT/bench/nginx_serve.sh"
serve_with_nginx "$WORK" "$DOCS"

# "<name> <wall s> <peak rss kB> <pages> <links>"
report() {
  local name=$1 wall=$2 rss=$3 pages=$4 links=$5
  python3 - "$name" "$wall" "$rss" "$pages" "$links" <<'PY'
import sys
name, wall, rss, pages, links = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
print(f"{name:12s} pages {pages:6d}  links {links:7d}  wall {wall:8.2f} s  pages/s {pages / wall if wall else 0:9.1f}  peak RSS {rss / 1024:7.1f} MB")
PY
}
timed() {  # runs "$@" under /usr/bin/time -v; sets WALL and RSS
  /usr/bin/time -v -o "$WORK/time.txt" "$@" || true
  RSS=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")
  WALL=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$WORK/time.txt" |
         awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')
}

echo "serving $DOCS at $URL"

timed "$DRIVER" "$URL" "$SLOTS" > "$WORK/ours.txt" 2> "$WORK/ours.err"
OURS_PAGES=$(awk '$1 == "pages" {print $2}' "$WORK/ours.txt")
OURS_LINKS=$(awk '$1 == "links" {print $2}' "$WORK/ours.txt")
echo "driver: $(tr '\n' ' ' < "$WORK/ours.txt")"
report hopscribe "$WALL" "$RSS" "${OURS_PAGES:-0}" "${OURS_LINKS:-0}"
OURS_WALL=$WALL
# A second, untimed crawl measures what the records hold (it drops them and waits for the heap to settle).
"$DRIVER" "$URL" "$SLOTS" --memory > "$WORK/memory.txt" 2> /dev/null || true
echo "memory: $(grep -E '^(records_kb|bytes_per_link|heap_records_kb|heap_bytes_per_link|heap_bytes_per_occurrence) ' "$WORK/memory.txt" | tr '\n' ' ')"

mkdir -p "$WORK/wget"
pushd "$WORK/wget" > /dev/null
timed wget --spider --recursive --no-verbose --level=inf -o "$WORK/wget.log" "$URL"
popd > /dev/null
# One line per URL fetched; pages are the HTML documents among them.
grep -o 'URL: *[^ ]*' "$WORK/wget.log" | sed 's/^URL: *//' | sort -u > "$WORK/wget.urls"
WGET_LINKS=$(wc -l < "$WORK/wget.urls")
WGET_PAGES=$(grep -c '\.html$\|/$' "$WORK/wget.urls" || true)
report wget "$WALL" "$RSS" "$WGET_PAGES" "$WGET_LINKS"
python3 -c "import sys; o, w = float(sys.argv[1]) / float(sys.argv[2]), float(sys.argv[3]) / float(sys.argv[4]); print(f'pages/s against wget: {o / w:.1f}x')" \
  "${OURS_PAGES:-0}" "$OURS_WALL" "$WGET_PAGES" "$WALL" 2> /dev/null || true

if [[ -n "${SKIP_LC:-}" ]]; then
  exit 0
fi
timed linkchecker --no-status --no-warnings --threads "$SLOTS" -o csv "$URL" > "$WORK/linkchecker.csv" 2> /dev/null
# One row per link occurrence; the eighth field is the checked URL.
awk -F';' '!/^#/ && NR > 1 && $8 ~ /^http/ {print $8}' "$WORK/linkchecker.csv" | sed 's/#.*//' | sort -u > "$WORK/lc.urls"
LC_LINKS=$(wc -l < "$WORK/lc.urls")
LC_PAGES=$(grep -c '\.html$\|/$' "$WORK/lc.urls" || true)
report linkchecker "$WALL" "$RSS" "$LC_PAGES" "$LC_LINKS"
