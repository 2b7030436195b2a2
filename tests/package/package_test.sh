#!/usr/bin/env bash
# What the package holds and what an office gets from it, without root and
# without touching the system: the install into a DESTDIR, an office made
# by the tallowby installed there, and the .deb's files and dependencies.
#   package_test.sh BUILD_DIR CMAKE CPACK VERSION
set -euo pipefail
build=$1 cmake=$2 cpack=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=$((failed + 1))
}

DESTDIR=$work/root "$cmake" --install "$build" --prefix /usr >/dev/null
usr=$work/root/usr
programs=(bin/tallowby lib/tallowby/KESTRALP.EXE lib/tallowby/install lib/tallowby/info.exe lib/tallowby/printers/cups-port)
files=(lib/tallowby/MAIN.HLP lib/tallowby/MANUAL.TXT share/man/man1/tallowby.1.gz share/man/man1/tallowby-export.1.gz
  share/man/man1/tallowby-new-office.1.gz share/man/man7/tallowby.7.gz share/bash-completion/completions/tallowby)
for f in "${programs[@]}"; do [ -f "$usr/$f" ] && [ -x "$usr/$f" ] || fail "$f is not an installed program"; done
for f in "${files[@]}"; do [ -f "$usr/$f" ] && [ ! -x "$usr/$f" ] || fail "$f is not an installed file"; done
for f in bin/tallowby lib/tallowby/KESTRALP.EXE lib/tallowby/install lib/tallowby/info.exe; do
  out=$("$usr/$f" --version </dev/null 2>&1) || fail "$f --version failed: $out"
  [[ $out == *" $version" ]] || fail "$f --version says '$out', not $version"
done

# A man page of every command, as man finds it in the tree.
for c in $("$usr/bin/tallowby" --help | sed -n '/^COMMANDS/,/^$/p' | awk 'NR > 1 && NF {print $1}'); do
  page=$(MANPATH=$usr/share/man man -w "tallowby-$c" 2>/dev/null) || fail "man finds no page tallowby-$c"
  [[ ${page:-} == "$usr/share/man/man1/tallowby-$c.1.gz" ]] || fail "man finds tallowby-$c at ${page:-nowhere}"
done

# An office from the installed programs, by the installed tallowby.
"$usr/bin/tallowby" new-office "$work/office" >/dev/null || fail "new-office failed"
for f in lib/tallowby/KESTRALP.EXE lib/tallowby/install lib/tallowby/info.exe lib/tallowby/MAIN.HLP \
  lib/tallowby/MANUAL.TXT bin/tallowby; do
  cmp -s "$usr/$f" "$work/office/${f##*/}" || fail "the office's ${f##*/} is not the installed one"
done
[ "$(ls "$work/office" | wc -l)" -eq 6 ] || fail "the office holds other than its six files: $(ls "$work/office")"
[ -x "$work/office/install" ] || fail "the office's install cannot be run"

# The package: what the DESTDIR holds, under the Debian name, and the libraries it needs.
"$cpack" -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$work/package/tallowby_${version}_$(dpkg --print-architecture).deb
if [ -f "$deb" ]; then
  dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | sort >"$work/in-deb"
  (cd "$usr" && find . -type f | sed 's|^\./||' | sort) >"$work/in-tree"
  diff "$work/in-tree" "$work/in-deb" >&2 || fail "the package's files are not the installed tree's"
  # Every package whose library a program loads, and the font, which is a file.
  depends=$(dpkg-deb --field "$deb" Depends)
  needed=(fonts-dejavu-core)
  for f in "${programs[@]}"; do
    file -b "$usr/$f" | grep -q ELF || continue
    # The libraries it names itself (readelf's NEEDED), where the loader finds them.
    sonames=$(readelf -d "$usr/$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p')
    for lib in $(ldd "$usr/$f" | awk -v names=" $(echo $sonames) " '$2 == "=>" && index(names, " " $1 " ") {print $3}'); do
      owner=$(dpkg -S "$lib" 2>/dev/null || dpkg -S "${lib#/usr}" 2>/dev/null || dpkg -S "/usr$lib" 2>/dev/null) ||
        { fail "no package owns $lib, which $f loads"; continue; }
      needed+=("${owner%%:*}")
    done
  done
  for d in $(printf '%s\n' "${needed[@]}" | sort -u); do
    [[ ", $depends," == *", $d "* || ", $depends," == *", $d,"* ]] || fail "the package does not depend on $d: $depends"
  done
else
  fail "no $(basename "$deb"): $(ls "$work/package")"
fi

[ "$failed" -eq 0 ] || exit 1
echo "package: the installed tree, an office made from it and the .deb are whole"
