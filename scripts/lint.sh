#!/bin/sh
# The tree's habits, as CI holds them: every C/C++ file formatted as .clang-format says
# (clang-format --dry-run -Werror), every shell script clean of shellcheck's warnings.
# Prints what is wrong and fails; fix the layout with `clang-format -i FILE`.
set -eu
cd "$(dirname "$0")/.."

# The tree's files: what git knows of, committed or not (ignored build folders left
# out); outside a git checkout, every file but the build folders.
tree_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard
  else
    find . -path './build*' -prune -o -path ./dist -prune -o -path ./.git -prune -o -type f -print |
      sed 's|^\./||'
  fi
}

lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT
status=0
tree_files | grep -E '\.(c|cpp|h)$' | sort >"$lists/cxx"
if ! xargs clang-format --dry-run -Werror <"$lists/cxx"; then
  echo "lint: files drift from .clang-format (above)" >&2
  status=1
fi

# Shell scripts: by their extension, or by an sh or bash first line.
tree_files | sort | while IFS= read -r file; do
  case "$file" in
    *.sh | *.sh.in) echo "$file" ;;
    *) [ -f "$file" ] && head -n 1 "$file" | grep -qE '^#!.*/(env )?(ba)?sh' && echo "$file" ;;
  esac
done >"$lists/sh" || true
if ! xargs shellcheck --severity=warning <"$lists/sh"; then
  echo "lint: shellcheck warnings (above)" >&2
  status=1
fi
echo "lint: $(wc -l <"$lists/cxx") C/C++ files, $(wc -l <"$lists/sh") shell scripts" >&2
exit $status
