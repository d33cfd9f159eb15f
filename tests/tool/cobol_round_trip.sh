#!/usr/bin/env bash
# The COBOL round trip of zoned sums: a COBOL program writes records with zoned fields,
# fixrec sorts them and SUMs the fields, and the same program reads the totals back and
# checks each. Three data forms: ASCII with the overpunch letters of EBCDIC-style signs,
# ASCII with 0x7n signs, and EBCDIC (the overpunch record converted byte for byte).
#   cobol_round_trip.sh FIXREC SOURCE.cob
set -euo pipefail
fixrec=$1
source=$2
if ! command -v cobc >/dev/null; then
  echo "SKIPPED: cobc (GnuCOBOL, Debian's gnucobol3) is not installed"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for form in "EBCDIC ASCII overpunch" "ASCII ASCII 7x-signs" "EBCDIC EBCDIC ebcdic"; do
  read -r sign data name <<<"$form"
  cobc -x -free -fsign="$sign" -o "$work/$name" "$source"
  "$work/$name" WRITE "$work/$name.in" "$data"
  charset=ascii
  [ "$data" = EBCDIC ] && charset=ebcdic
  "$fixrec" sort --record-length 10 --charset "$charset" -o "$work/$name.out" \
    -c "SORT FIELDS=(1,2,CH,A)" -c "OMIT COND=(1,2,CH,EQ,C'ZZ')" \
    -c "SUM FIELDS=(3,5,ZD,8,3,ZD)" "$work/$name.in"
  if "$work/$name" CHECK "$work/$name.out" "$data"; then
    echo "ok: $name"
  else
    echo "FAILED: $name (totals: $(od -An -tx1 "$work/$name.out" | tr -s ' \n' ' '))"
    failed=1
  fi
done
exit $failed
