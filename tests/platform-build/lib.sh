# Copyright 2026 Tavernock
# Distributed under the terms of the MIT License.
#
# What the checks of the platform build share; sourced, sets tree and failed.

# Records a failure; the check goes on and exits 1 at its end.
fail() {
	echo "FAILED: $*"
	failed=1
}

# copy_tree SOURCE_DIR WORK_DIR: a fresh copy of the sources, without build folders, in
# WORK_DIR/tree (the variable tree).
copy_tree() {
	rm -rf "$2"
	mkdir -p "$2/tree"
	tar -C "$1" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$2/tree" -xf -
	tree=$2/tree
}

# check_header_constants SOURCE_DIR WORK_DIR COMPILER FLAG...: for each host header, a probe
# built on the host prints every constant that the header defines (object-like macros and
# enumerators spelled B_..., except the format strings) as a static_assert of its value;
# COMPILER with FLAGs then compiles those asserts against the platform's header of that name.
# Headers named in the variable skip_headers are left out, with the reason in skip_reason.
check_header_constants() {
	local source_dir=$1 work=$2
	shift 2
	local host_header header names probe
	for host_header in "$source_dir"/platform/include/*.h; do
		header=$(basename "$host_header")
		if [[ " ${skip_headers:-} " == *" $header "* ]]; then
			echo "$header: not compared here: $skip_reason"
			continue
		fi
		names=$(sed -nE -e 's/^#define (B_[A-Z0-9_]+)[[:space:]].*/\1/p' \
			-e 's/^[[:space:]]+(B_[A-Z0-9_]+)[[:space:]]*(=[^=].*)?,.*$/\1/p' "$host_header" |
			grep -v '^B_PRI' | sort -u || true)
		[ -n "$names" ] || continue
		probe="$work/probe-${header%.h}"
		{
			echo "#include <$header>"
			echo '#include <cstdio>'
			echo 'int main() {'
			echo "	printf(\"#include <$header>\\n\");"
			for name in $names; do
				echo "	printf(\"static_assert((long long)($name) == %lldLL, \\\"$name of $header\\\");\\n\", (long long)($name));"
			done
			echo '}'
		} >"$probe.cpp"
		g++ -std=c++17 -I "$source_dir/platform/include" "$probe.cpp" -o "$probe"
		"$probe" >"$probe-platform.cpp"
		if ! "$@" -fsyntax-only "$probe-platform.cpp"; then
			fail "$header defines constants that the platform's $header does not, or with" \
				"other values"
		else
			echo "$header: $(echo $names | wc -w) constants as on the platform"
		fi
	done
}

# skip_without WHAT VARIABLE GIVEN SOURCE_DIR FOLDER: ends the check as skipped for want of the
# platform's WHAT, naming the folder it looked in: GIVEN, the one the build was given, or else
# ../shared/FOLDER beside the checkout, where the build looks when it is given none.
skip_without() {
	local what=$1 variable=$2 given=$3 source_dir=$4 folder=$5 looked
	if [ -n "$given" ]; then
		looked=$given
	else
		looked="$(cd "$source_dir/.." && pwd)/shared/$folder"
	fi
	echo "skipped: no platform $what in $looked; configure with -D$variable=FOLDER" \
		"(or set it in the environment) to run this check"
	exit 77
}
