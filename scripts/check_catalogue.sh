#!/bin/sh
# Checks the English catalogue against the code: every text the code marks
# (Tr, TrF, QTr, QTrF, N_) has an English entry in po/en/*.po, and no entry
# is fuzzy or empty. Usage: check_catalogue.sh SOURCE_DIR WORK_DIR
set -eu
src=$1
work=$2
mkdir -p "$work"
cd "$src"
find base isa compiler engine analysis device unit reference app ui cli \
    \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort > "$work/sources.txt"
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=Tr --keyword=TrF \
    --keyword=QTr --keyword=QTrF --keyword=N_ --no-location --sort-output \
    --files-from="$work/sources.txt" -o "$work/orvexs.pot"
msgcat --to-code=UTF-8 -o "$work/en.po" po/en/*.po
status=0
fuzzy=$(msgattrib --only-fuzzy --no-obsolete "$work/en.po" | grep -c '^msgid ' || true)
empty=$(msgattrib --untranslated --no-obsolete "$work/en.po" | grep -c '^msgid ' || true)
# The header is an entry with an empty id; only count real ones.
[ "$fuzzy" -gt 0 ] && { echo "fuzzy entries (duplicates translated differently are fuzzy too):"; msgattrib --only-fuzzy --no-obsolete "$work/en.po"; status=1; }
[ "$empty" -gt 0 ] && { echo "entries without English:"; msgattrib --untranslated --no-obsolete "$work/en.po"; status=1; }
# Every marked id needs an entry; untranslated and fuzzy ones count as missing.
if ! msgcmp "$work/en.po" "$work/orvexs.pot" 2> "$work/msgcmp.txt"; then
  echo "texts in the code without an English entry:"
  cat "$work/msgcmp.txt"
  status=1
fi
[ $status -eq 0 ] && echo "catalogue complete: $(($(grep -c "^msgid " "$work/orvexs.pot") - 1)) texts"
exit $status
