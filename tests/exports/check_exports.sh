#!/bin/sh
# check_exports.sh PROGRAM LIST...: every name in the lists (one a line, # comments) is a defined
# dynamic symbol of PROGRAM, so hosts and by-name look-ups find it.
program="$1"; shift
exported="$(nm -D --defined-only "$program" | awk '{print $3}' | sort -u)"
missing=0
for list in "$@"; do
	for name in $(grep -v '^#' "$list"); do
		if ! printf '%s\n' "$exported" | grep -qx "$name"; then
			echo "not exported: $name ($(basename "$list"))"
			missing=$((missing + 1))
		fi
	done
done
[ "$missing" -eq 0 ] && echo "all names exported"
exit "$missing"
