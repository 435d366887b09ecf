#!/bin/sh
# The converter alone next to md4c (and cmark, when installed) on the same
# real Japanese text: the Japanese manual pages of the manpages-ja package,
# cut into pages at their section headings and turned into Shift-JIS for the
# converter (characters Shift-JIS lacks dropped); the others read the same
# pages in UTF-8. Every converter reads all pages into memory first and
# converts them round after round; the best round counts. Times are for the
# whole text, so they compare the same work; MB/s counts each one's own
# input bytes (UTF-8 takes 3 bytes for a kana where Shift-JIS takes 2).
# Usage: bench/converter-compare.sh [BUILD_DIR] [ROUNDS]
# Needs: apt-get install manpages-ja libmd4c-html0-dev (cmark optional)
set -eu
build=${1:-build}
rounds=${2:-10}
[ -d /usr/share/man/ja ] && ls /usr/share/man/ja/man*/*.gz >/dev/null 2>&1 ||
    { echo "the Japanese manual pages are not installed (apt-get install manpages-ja)" >&2; exit 1; }
[ -f /usr/include/md4c-html.h ] || { echo "md4c is not installed (apt-get install libmd4c-html0-dev)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sjis" "$work/utf8"

n=0
for f in /usr/share/man/ja/man*/*.gz; do
    n=$((n + 1))
    zcat "$f" | iconv -f UTF-8 -t CP932 -c 2>/dev/null |
        awk -v dir="$work/sjis" -v n="$n" '
            /^\.SH/ { k++ }
            { printf "%s\r\n", $0 > sprintf("%s/%05d-%03d.txt", dir, n, k + 0) }' || true
done
for f in "$work"/sjis/*.txt; do
    iconv -f CP932 -t UTF-8 "$f" > "$work/utf8/$(basename "$f" .txt).md"
done

cat > "$work/md4c-run.c" <<'C'
#include <md4c-html.h>
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
static char* out; static size_t outLen, outCap;
static void sink(const MD_CHAR* t, MD_SIZE n, void* u) {
    (void)u;
    if (outLen + n > outCap) { outCap = (outLen + n) * 2; out = realloc(out, outCap); }
    memcpy(out + outLen, t, n); outLen += n;
}
static int cmp(const void* a, const void* b) { return strcmp(*(char* const*)a, *(char* const*)b); }
int main(int argc, char** argv) {
    int rounds = atoi(argv[2]); char* names[100000]; int count = 0;
    DIR* d = opendir(argv[1]); struct dirent* e;
    while ((e = readdir(d)) && count < 100000) if (e->d_name[0] != '.') names[count++] = strdup(e->d_name);
    closedir(d); qsort(names, count, sizeof *names, cmp);
    char** text = malloc(count * sizeof *text); size_t* len = malloc(count * sizeof *len); size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        char path[4096]; snprintf(path, sizeof path, "%s/%s", argv[1], names[i]);
        FILE* f = fopen(path, "rb"); fseek(f, 0, SEEK_END); len[i] = ftell(f); fseek(f, 0, SEEK_SET);
        text[i] = malloc(len[i] + 1); len[i] = fread(text[i], 1, len[i], f); fclose(f); bytes += len[i];
    }
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        struct timespec a, b; clock_gettime(CLOCK_MONOTONIC, &a);
        for (int i = 0; i < count; ++i) { outLen = 0; md_html(text[i], len[i], sink, NULL, MD_DIALECT_COMMONMARK, 0); }
        clock_gettime(CLOCK_MONOTONIC, &b);
        double s = (b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) / 1e9; if (s < best) best = s;
    }
    printf("md4c: %.0f MB/s, %.1f ms a round (%d pages, %zu bytes of UTF-8, best of %d rounds)\n",
           bytes / best / 1e6, best * 1e3, count, bytes, rounds);
    return 0;
}
C
cc -O2 -o "$work/md4c-run" "$work/md4c-run.c" -lmd4c-html -lmd4c
"$work/md4c-run" "$work/utf8" "$rounds"
"$build/bin/sheaf-convertdir" "$work/sjis" "$rounds"
if command -v cmark >/dev/null; then
    bytes=$(cat "$work"/utf8/*.md | wc -c)
    start=$(date +%s%N)
    cmark "$work"/utf8/*.md > /dev/null
    end=$(date +%s%N)
    echo "cmark: $((bytes * 1000 / (end - start))) MB/s (one process for all pages, one round)"
fi
