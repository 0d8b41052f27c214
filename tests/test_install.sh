#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks what a desktop
# needs of it: the programs, answering the same --version; a valid desktop
# entry; the icon files at the sizes their folders name; manual pages that
# render without a warning and name every option the programs take.
# usage: test_install.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

programs=(velmora kvo velmora-replay)
pages=(share/man/man6/velmora.6 share/man/man1/kvo.1 share/man/man1/velmora-replay.1)
for f in "${programs[@]/#/bin/}" share/applications/velmora.desktop "${pages[@]}"; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done
for p in "${programs[@]}"; do [ -x "$prefix/bin/$p" ] || fail "bin/$p not executable"; done

# Each icon is a PNG of the size its folder names (the IHDR's width and height).
for size in 16 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/velmora.png
  if [ ! -f "$icon" ]; then
    fail "no ${size}x${size} icon"
    continue
  fi
  header=$(od -An -tx1 -j0 -N24 "$icon" | tr -d ' \n')
  [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "${size}x${size} icon is not a PNG"
  [ $((16#${header:32:8})) -eq "$size" ] && [ $((16#${header:40:8})) -eq "$size" ] ||
    fail "${size}x${size} icon is $((16#${header:32:8}))x$((16#${header:40:8}))"
done

if out=$(desktop-file-validate "$prefix/share/applications/velmora.desktop" 2>&1) && [ -z "$out" ]; then :; else
  fail "desktop-file-validate: $out"
fi

# The same version from every program, and in every page's title line.
version=""
for p in "${programs[@]}"; do
  line=$(ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/$p" --version 2>&1)
  case $line in
    "$p "[0-9]*) ;;
    *) fail "$p --version printed '$line'" ;;
  esac
  v=${line#"$p "}
  [ -z "$version" ] && version=$v
  [ "$v" = "$version" ] || fail "$p is version $v, not $version"
done
for page in "${pages[@]}"; do
  grep -q "^\.TH .*\"velmora $version\"" "$prefix/$page" || fail "$page is not of version $version"
  warnings=$(groff -ww -man -Tutf8 -z "$prefix/$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
  if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings -l "$prefix/$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns on $page: $warnings"
  fi
done

# Every option a program's parser knows is in its --help and on its page,
# and every event of the replay's script.
render() { groff -man -Tascii -P-c -P-b -P-u "$prefix/$1" 2>/dev/null; }
check_named() {
  local what=$1 text=$2 where=$3
  shift 3
  for name in "$@"; do
    grep -qe "$name" <<<"$text" || fail "$what lacks $name ($where)"
  done
}
options_of() { grep -o "a == \"--[a-z-]*\"\|rfind(\"--[a-z-]*\"" "$1" | grep -o -- "--[a-z-]*" | sort -u; }
replay_options=$(options_of "$source/tools/replay/main.cpp")
game_options=$(options_of "$source/src/main/velmora.cpp")
events=$(grep -o 'e.verb == "[a-z]*"' "$source/tools/replay/events.cpp" | grep -o '"[a-z]*"' | tr -d '"' | sort -u)
[ -n "$replay_options" ] && [ -n "$game_options" ] && [ -n "$events" ] || fail "no options or events found in the sources"
replay_help=$(ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/velmora-replay" --help)
game_help=$(ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/velmora" --help)
# shellcheck disable=SC2086
{
  check_named "velmora-replay --help" "$replay_help" option $replay_options
  check_named "velmora-replay.1" "$(render share/man/man1/velmora-replay.1)" option $replay_options
  check_named "velmora-replay --help" "$replay_help" event $(sed 's/^/^  /' <<<"$events")
  check_named "velmora-replay.1" "$(render share/man/man1/velmora-replay.1)" event $events
  check_named "velmora --help" "$game_help" option $game_options
  check_named "velmora.6" "$(render share/man/man6/velmora.6)" option $game_options
}
kvo_help=$(ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/kvo" --help)
for verb in script archive lint sys save; do
  check_named "kvo --help" "$kvo_help" verb "kvo $verb"
  check_named "kvo.1" "$(render share/man/man1/kvo.1)" verb "kvo $verb"
done

[ "$failures" -eq 0 ] && echo "install: all checks passed"
[ "$failures" -eq 0 ]
