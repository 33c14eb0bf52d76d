#!/usr/bin/env bash
# Peak memory of a crawl of one huge page: a generated index page of about 22 MB holding 1,000,000
# anchors, each with its own link text, to a bounded set of 1,000 small pages of the same site (each
# linked about 1,000 times). The crawl makes 1,001 records, so its peak is what the huge page's
# parse and link extraction cost, not what a million records would. The site is served by nginx on
# 127.0.0.1 and crawled by our crawl driver under /usr/bin/time -v.
# Needs: scripts/install-deps --bench (nginx, time), and a build of the bench_crawl target.
# Usage: bench/huge_page.sh [path/to/bench_crawl] [links=1000000] [targets=1000]
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DRIVER=${1:-$ROOT/build/bench/bench_crawl}
LINKS=${2:-1000000}
TARGETS=${3:-1000}
for tool in /usr/sbin/nginx /usr/bin/time "$DRIVER"; do
  [[ -x "$tool" ]] || { echo "missing $tool (scripts/install-deps --bench, and build bench_crawl)" >&2; exit 1; }
done

WORK=$(mktemp -d)
mkdir -p "$WORK/tmp" "$WORK/site"
# nginx's workers may run as another user: the site must be readable by all.
chmod 755 "$WORK"
python3 - "$WORK/site" "$LINKS" "$TARGETS" <<'PY'
import sys
site, links, targets = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(f"{site}/index.html", "w") as out:
    out.write("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Index of every item</title></head>\n"
              "<body><h1>Index of every item</h1>\n<ul>\n")
    digits = "0123456789abcdefghijklmnopqrstuvwxyz"
    def base36(n):
        text = ""
        while True:
            n, r = divmod(n, 36)
            text = digits[r] + text
            if n == 0:
                return text
    for n in range(links):
        # The targets one after another, over and over; each link's text is its own number.
        out.write(f'<a href="{n % targets}">{base36(n)}</a>')
    out.write("</ul>\n</body></html>\n")
for t in range(targets):
    with open(f"{site}/{t}", "w") as out:
        out.write(f'<html><head><title>Item {t}</title></head><body><p>Item {t}</p>'
                  f'<a href="/">Index</a></body></html>\n')
PY
chmod -R a+rX "$WORK/site"
PAGE_BYTES=$(stat -c %s "$WORK/site/index.html")

source "$ROOT/bench/nginx_serve.sh"
serve_with_nginx "$WORK" "$WORK/site" text/html

/usr/bin/time -v -o "$WORK/time.txt" "$DRIVER" "$URL" > "$WORK/out.txt" 2> "$WORK/err.txt" || true
RSS=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")
WALL=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$WORK/time.txt")
echo "driver: $(tr '\n' ' ' < "$WORK/out.txt")"
python3 - "$PAGE_BYTES" "$RSS" "$WALL" "$LINKS" "$TARGETS" <<'PY'
import sys
page, rss, wall, links, targets = int(sys.argv[1]), int(sys.argv[2]) * 1024, sys.argv[3], sys.argv[4], sys.argv[5]
print(f"page {page / 1e6:.1f} MB ({links} links to {targets} pages)  wall {wall}  "
      f"peak RSS {rss / 1e6:.0f} MB  = {rss / page:.1f} x the page")
PY
