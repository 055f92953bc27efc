#!/bin/sh
# collect_licenses.sh PROGRAM FOLDER [PACKAGE...]: fills FOLDER with the Debian copyright file of
# every package whose libraries PROGRAM links, and of each PACKAGE that is installed, one file each.
set -eu
program=$1
folder=$2
shift 2

# dpkg knows a library by the path it was packaged under: with a merged /usr that may be with or
# without the /usr prefix, and either the soname link or the file it points to.
owner_of() {
	for path in "$1" "$(readlink -f "$1")"; do
		for candidate in "$path" "${path#/usr}" "/usr$path"; do
			found=$(dpkg-query -S "$candidate" 2>/dev/null | sed -n '1s/[:,].*//p')
			if [ -n "$found" ]; then
				echo "$found"
				return 0
			fi
		done
	done
	return 0
}

packages=$(
	{
		ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }' | while read -r library; do
			owner_of "$library"
		done
		for package in "$@"; do
			echo "$package"
		done
	} | sort -u
)

rm -rf "$folder"
mkdir -p "$folder"
for package in $packages; do
	if [ -f "/usr/share/doc/$package/copyright" ]; then
		cp "/usr/share/doc/$package/copyright" "$folder/$package"
	fi
done
