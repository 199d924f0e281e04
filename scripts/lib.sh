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

# Configures the default build where it is missing and builds it: on a terminal with the
# build's own progress, otherwise with one line; a build that fails shows its own output and
# ends the script with status 1.
build_default() {
	if [ -t 1 ]; then
		if ! { { [ -f build/build.ninja ] || cmake --preset default; } &&
			cmake --build --preset default; }; then
			echo "the build failed" >&2
			exit 1
		fi
		return
	fi
	echo "building (the first build takes a minute or two)"
	local log
	log=$(mktemp)
	if ! { { [ -f build/build.ninja ] || cmake --preset default; } &&
		cmake --build --preset default; } >"$log" 2>&1; then
		cat "$log" >&2
		rm -f "$log"
		echo "the build failed" >&2
		exit 1
	fi
	rm -f "$log"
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
