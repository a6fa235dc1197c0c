#!/bin/bash
# How well "Join wrapped lines" finds paragraphs that no empty line or indent marks: the reference
# texts of the corpus's EPUB and FB2 books (a paragraph to a line) rewrapped by pandoc at 60, 72 and
# 80 columns and by fmt at 65, their empty lines removed, then joined and compared with the source
# (docs/joined-lines.md shows the table).
#
#   bench/joined_lines_bench_rewrap.sh BUILD_DIR [WORK_DIR]
#
# BUILD_DIR holds bench/tomelet_bench; WORK_DIR (a new temporary folder unless given) receives the
# rewrapped texts and, for each, a list of the breaks kept wrongly and missed (*.misses).
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [WORK_DIR]}
work=${2:-$(mktemp -d)}
here=$(cd "$(dirname "$0")/.." && pwd)
corpus=${TOMELET_CORPUS_DIR:-$here/../shared/corpus}
bench=$build/bench/tomelet_bench
mkdir -p "$work"
books=(
  "War and Peace:epub/pg2600-war-and-peace.pandoc-epub2.expected.txt"
  "Moby-Dick:epub/moby-dick.expected.txt"
  "Pride and Prejudice:epub/pg1342-pride-and-prejudice.pandoc.expected.txt"
  "Children's literature:epub/childrens-literature.expected.txt"
  "Monte-Cristo:fb2/pg17989-monte-cristo-tome1.calibre.expected.txt"
  "Arabic book:epub/regime-anticancer-arabic.expected.txt"
)
for entry in "${books[@]}"; do
  name=${entry%%:*}
  source=$corpus/${entry#*:}
  base=$work/$(basename "${entry#*:}" .expected.txt)
  # Each paragraph as an HTML paragraph, so that pandoc reads no markup into it.
  python3 - "$source" "$base.html" <<'PY'
import html, sys
with open(sys.argv[1], encoding="utf-8-sig") as f, open(sys.argv[2], "w", encoding="utf-8") as out:
    for line in f:
        if line.strip():
            out.write("<p>" + html.escape(line.strip(), quote=False) + "</p>\n")
PY
  for columns in 60 72 80; do
    pandoc -f html -t plain --columns=$columns "$base.html" | grep -v '^[[:space:]]*$' >"$base.pandoc$columns.txt" || true
    "$bench" --joined-accuracy="$source,$base.pandoc$columns.txt,$name / pandoc $columns,$base.pandoc$columns.misses"
  done
  # fmt gets the paragraphs as pandoc reads them from the HTML: no leading blanks, no runs of them.
  sed 's/^\xEF\xBB\xBF//; s/^[[:space:]]*//; s/[[:space:]]\+/ /g' "$source" | fmt -s -w 65 | grep -v '^[[:space:]]*$' >"$base.fmt65.txt" || true
  "$bench" --joined-accuracy="$source,$base.fmt65.txt,$name / fmt 65,$base.fmt65.misses"
done
echo "rewrapped texts and misses in $work"
