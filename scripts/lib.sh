# Copyright 2026 Tavernock
# Distributed under the terms of the MIT License.
#
# What the project's scripts share; sourced, never run.

# Refuses the script's arguments unless they are --help (which prints the usage given and
# ends the script) or none; usage is the script's usage text.
only_help_option() {
	local script=$1 usage=$2
	shift 2
	for arg in "$@"; do
		case "$arg" in
		-h | --help)
			printf '%s\n' "$usage"
			exit 0
			;;
		*)
			printf '%s: unknown option %s\nTry '"'"'%s --help'"'"'.\n' "$script" "$arg" "$script" >&2
			exit 2
			;;
		esac
	done
}

# Configures the build of a preset (default, binary folder build/; asan, build-asan/) where it
# is missing and builds it: on a terminal with the build's own progress, otherwise with one
# line, and that only when there is something to build; a build that fails shows its own
# output and ends the script with status 1.
build_preset() {
	local preset=$1 folder=build
	[ "$preset" = default ] || folder=build-$preset
	if [ -t 1 ]; then
		if ! { { [ -f "$folder/build.ninja" ] || cmake --preset "$preset"; } &&
			cmake --build --preset "$preset"; }; then
			echo "the build failed" >&2
			exit 1
		fi
		return
	fi
	# Ninja's dry run says when the build is up to date.
	if [ -f "$folder/build.ninja" ] &&
		cmake --build --preset "$preset" -- -n 2>/dev/null | grep -q '^ninja: no work to do'; then
		return
	fi
	echo "building (the first build takes a minute or two)"
	local log
	log=$(mktemp)
	if ! { { [ -f "$folder/build.ninja" ] || cmake --preset "$preset"; } &&
		cmake --build --preset "$preset"; } >"$log" 2>&1; then
		cat "$log" >&2
		rm -f "$log"
		echo "the build failed" >&2
		exit 1
	fi
	rm -f "$log"
}

build_default() {
	build_preset default
}

# Lists the tests that CTest reported as not run in its summary, each with the lines of its
# output in CTest's log that say why: a test program's "Skipped" message, or a script's
# "skipped: ..." line.
report_skipped() {
	local summary=$1 log=$2 skipped name reason
	skipped=$(sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$summary")
	[ -n "$skipped" ] || return 0
	echo
	echo "Skipped tests and why:"
	while IFS= read -r name; do
		reason=$(awk -v name="$name" '
			$0 ~ /^[0-9]+\/[0-9]+ Testing: / { current = substr($0, index($0, ": ") + 2) }
			current != name { next }
			/^<end of output>/ { exit }
			/: Skipped$/ { taking = 1; next }
			/^\[  SKIPPED \]/ { taking = 0 }
			taking || /^skipped: / { print }
		' "$log" | tr '\n' ' ' | sed 's/ *$//')
		echo "  $name: ${reason:-no reason given}"
	done <<<"$skipped"
}
