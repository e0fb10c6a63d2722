# SPDX-License-Identifier: MIT
# Sourced by the scripts in this directory.

cores=$(nproc 2>/dev/null || echo 2)
# Parallel jobs of the builds and of the test runs: the standard variables
# when set, else one per core.
build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$cores}
test_jobs=${CTEST_PARALLEL_LEVEL:-$cores}

# The developers' settings for every configure of the scripts: warnings are
# errors, and under CI (CI=true) a test that a missing tool would leave out
# fails the configuration (POINT_DISTANCE_STRICT). CMake itself never looks
# at CI.
developer_options=(-DPOINT_DISTANCE_WERROR=ON)
if [[ ${CI:-} == true ]]; then
  developer_options+=(-DPOINT_DISTANCE_STRICT=ON)
else
  developer_options+=(-DPOINT_DISTANCE_STRICT=OFF)
fi

# ci_missing WHAT: WHAT cannot be done because a tool is missing. Under CI
# (CI=true) that fails the script at once; elsewhere it is a warning, and the
# caller goes on without WHAT.
ci_missing() {
  if [[ ${CI:-} == true ]]; then
    echo "FAILED: $1" >&2
    exit 1
  fi
  echo "warning: $1 (under CI=true this fails)" >&2
}

# require_tool COMMAND WHAT: true when COMMAND is installed; otherwise
# ci_missing "WHAT: COMMAND not installed", and false.
require_tool() {
  command -v "$1" >/dev/null 2>&1 && return 0
  ci_missing "$2: $1 not installed"
  return 1
}

# find_windows_presets WHAT: sets windows_presets to the Windows presets
# (windows-<processor>) whose MinGW-w64 compiler is installed; for each of the
# others, require_tool says WHAT is then not done. Not in a subshell, so that
# under CI a missing compiler ends the caller.
find_windows_presets() {
  local preset all
  mapfile -t all < <(cd "$root" && cmake --list-presets=configure |
    sed -n 's/^ *"\(windows-[^"]*\)".*/\1/p')
  windows_presets=()
  for preset in "${all[@]}"; do
    if require_tool "${preset#windows-}-w64-mingw32-g++" "$preset: $1"; then
      windows_presets+=("$preset")
    fi
  done
}

# The translated locales that the tests (e2e_redirected), the Debian build
# under a translated locale (scripts/package) and reprotest's locale
# variation (scripts/test-debian: Estonian, with French in LANGUAGE) use:
# languages whose messages bash and binutils ship, each with a comma for the
# decimal point.
translated_locales=(et_EE.UTF-8 fr_FR.UTF-8 it_IT.UTF-8)

# generate_locales: makes sure the C library knows every translated locale:
# as root, enables those it lacks in /etc/locale.gen and runs locale-gen
# (the locales package); otherwise ci_missing. False when one is missing.
generate_locales() {
  local name missing=()
  for name in "${translated_locales[@]}"; do
    [[ $(LC_ALL=$name locale charmap 2>/dev/null) == UTF-8 ]] || missing+=("$name")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) == 0 ]] && command -v locale-gen >/dev/null 2>&1; then
    for name in "${missing[@]}"; do
      grep -q "^$name UTF-8\$" /etc/locale.gen ||
        sed -i "s/^# *$name UTF-8\$/$name UTF-8/" /etc/locale.gen
      grep -q "^$name UTF-8\$" /etc/locale.gen || echo "$name UTF-8" >>/etc/locale.gen
    done
    locale-gen >/dev/null
    return 0
  fi
  ci_missing "the locales ${missing[*]} are not generated (as root: locale-gen, of the locales package)"
  return 1
}
