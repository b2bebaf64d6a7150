#!/usr/bin/env bash
# Checks what review cannot see at a glance: every C++ file matches .clang-format, and includes
# follow the layers (platform <- core <- forms <- app; skin beside core; platform/linux only for
# the entry and the tests). Prints each finding and exits non-zero when there is one.
set -uo pipefail
cd "$(dirname "$0")/.."

status=0
files=$(git ls-files '*.cpp' '*.h')

drift=$(echo "$files" | xargs clang-format --dry-run 2>&1 | grep -o '^[^:]*:[0-9]*:[0-9]*: warning' | cut -d: -f1 | sort -u)
if [ -n "$drift" ]; then
  echo "These files differ from .clang-format (run: clang-format -i FILE):"
  echo "$drift"
  status=1
fi

# A project header is named from the source root ("core/Data.h"), its own one too; only the moc
# files generated beside a test are included by their bare name.
bare=$(git grep -n '#include "[^/"]*"' -- '*.cpp' '*.h' | grep -v '#include "[^/"]*\.moc"$')
if [ -n "$bare" ]; then
  echo "Includes without their folder (name it from the source root: #include \"core/X.h\"):"
  echo "$bare"
  status=1
fi

# forbidden <folder> <included prefix> <why>
forbidden() {
  local hits
  hits=$(git grep -n "#include \"$2" -- "$1" 2>/dev/null)
  if [ -n "$hits" ]; then
    echo "Includes against the layers ($3):"
    echo "$hits"
    status=1
  fi
}
forbidden 'platform/' 'core/' 'platform is below core'
forbidden 'platform/' 'skin/' 'platform is below skin'
forbidden 'platform/' 'forms/' 'platform is below forms'
forbidden 'platform/' 'app/' 'platform is below app'
forbidden 'core/' 'forms/' 'core is below forms'
forbidden 'core/' 'skin/' 'core does not draw'
forbidden 'skin/' 'core/' 'the skin engine knows no data'
forbidden 'skin/' 'forms/' 'skin is below forms'
forbidden 'skin/' 'app/' 'skin is below app'
forbidden 'forms/' 'app/test' 'the windows do not know the main window'

linux=$(git grep -ln '#include "platform/linux/' -- '*.cpp' '*.h' \
  | grep -v -e '^platform/linux/' -e '^tests/' -e '^app/Tockel.cpp$')
if [ -n "$linux" ]; then
  echo "Only the program entry and the tests include platform/linux/:"
  echo "$linux"
  status=1
fi

appInclude=$(git grep -n '#include "app/' -- core forms skin platform | grep -v '"app/TheGlobal.h"')
if [ -n "$appInclude" ]; then
  echo "Of app/, only TheGlobal is reachable from below:"
  echo "$appInclude"
  status=1
fi

exit $status
