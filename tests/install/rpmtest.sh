#!/usr/bin/env bash
# rpmtest.sh BUILD SOURCE: the RPM packages made from the build folder BUILD with cpack, checked with
# rpmlint and the project's settings for it, then installed into a private RPM root in a temporary
# folder (never into this machine's database), checked file by file, run, and erased again.
# Exits 77 (skipped) when not run as root: rpm --root changes into the root it installs to.
set -euo pipefail
build=$1
source=$2

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: rpm --root needs root"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-rpm.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "rpm test: $*" >&2
  exit 1
}

hostbefore=$(rpm -qa 2>/dev/null | sort)

#--------------------------------------------------------------------------- the packages
cpack -G RPM --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G RPM failed"; }
programs=$(ls "$work"/packages/vantorel-[0-9]*.rpm 2>/dev/null | head -n1)
development=$(ls "$work"/packages/vantorel-devel-[0-9]*.rpm 2>/dev/null | head -n1)
[ -n "$programs" ] && [ -n "$development" ] || fail "cpack made no vantorel and vantorel-devel packages: $(ls "$work/packages")"

# A Release or MinSizeRel build carries no debugging information, by the packager's choice of build
# type, so there is none for the static library to keep; in the other build types it must be there.
nodebug=()
debuginfo=1
buildtype=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
case "$buildtype" in
Release | MinSizeRel)
  echo 'addFilter("static-library-without-debuginfo /usr/lib[0-9]*/libvantorel.a")' >"$work/nodebug.rpmlintrc"
  nodebug=(-r "$work/nodebug.rpmlintrc")
  debuginfo=0
  ;;
esac
lint=$(rpmlint -c "$source/cmake/rpmlint.toml" "${nodebug[@]}" "$programs" "$development" 2>&1) || true
# Every warning is mended or named with its reason in cmake/rpmlint.toml: a new one fails here.
if grep -q ' [EW]: ' <<<"$lint" || ! grep -q ' 0 errors, 0 warnings' <<<"$lint"; then
  echo "$lint" >&2
  fail "rpmlint reports errors or warnings"
fi

field() { rpm -qp --qf "%{$2}" "$1"; }
for package in "$programs" "$development"; do
  name=$(field "$package" NAME)
  summary=$(field "$package" SUMMARY)
  case "$summary" in [A-Z]*" "*) ;; *) fail "$name: the summary \"$summary\" is not a sentence" ;; esac
  [ "$(field "$package" DESCRIPTION | wc -l)" -ge 4 ] || fail "$name: the description is not a real one"
  field "$package" LICENSE | grep -q 'NoLicenceGranted' || fail "$name: the licence field does not say none is granted"
  # Every folder the package owns is the project's own; the system's and other packages' stay theirs.
  owned=$(rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$package" | sed -n 's/^d[^ ]* //p')
  while read -r folder; do
    [ -z "$folder" ] && continue
    case "$folder" in */vantorel | */vantorel/* | */vantorel-demo | */vantorel-demo/* | */vantorel-devel) ;;
    *) fail "$name owns the folder $folder" ;;
    esac
  done <<<"$owned"
done
[ "$(field "$programs" NAME)" = vantorel ] || fail "the programs' package is called $(field "$programs" NAME)"
[ "$(field "$development" NAME)" = vantorel-devel ] || fail "the development package is called $(field "$development" NAME)"

requires=$(rpm -qp --requires "$programs")
for library in 'libSDL-1.2.so.0()' 'libc.so.6('; do
  grep -qF "$library" <<<"$requires" || fail "vantorel does not require $library: dependencies not computed: $requires"
done
grep -qF 'pkgconfig(sdl)' <<<"$(rpm -qp --requires "$development")" || fail "vantorel-devel does not require pkgconfig(sdl)"

#--------------------------------------------------------------------------- installed in a private root
# The development files go where Fedora and openSUSE keep libraries: %{_libdir}, as rpm names it
# for the package's architecture (usr/lib64 on x86_64), where their pkg-config and CMake look.
libdir=$(rpm --eval "%{_libdir}" --define "_target_cpu $(field "$development" ARCH)" | sed 's|^/||')
[ -n "$libdir" ] || fail "rpm names no library folder"
rpm -qpl "$development" | grep -qx "/$libdir/libvantorel.a" ||
  fail "vantorel-devel puts the library elsewhere than /$libdir: $(rpm -qpl "$development" | grep -F libvantorel.a)"
root=$work/root
mkdir -p "$root"
rpm --root "$root" --initdb
rpm --root "$root" -i --nodeps "$programs" "$development" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "rpm --root could not install the packages"; }
installed=$(rpm --root "$root" -qa --qf '%{NAME}\n' | sort | tr '\n' ' ')
[ "$installed" = "vantorel vantorel-devel " ] || fail "the private database holds: $installed"
rpm --root "$root" -V --nodeps vantorel vantorel-devel >"$work/verify.log" 2>&1 || { cat "$work/verify.log" >&2; fail "rpm -V"; }

for file in usr/lib/vantorel/font.bmp usr/lib/vantorel/vtl.bmp usr/lib/vantorel-demo/texture/brick.tga \
  usr/share/applications/vantorel-setup.desktop usr/share/icons/hicolor/32x32/apps/vantorel-setup.png \
  usr/share/man/man1/vantorel-setup.1.gz usr/share/man/man1/vantorel-config.1.gz usr/share/man/man1/vantorel-demo.1.gz \
  usr/share/doc/vantorel/copyright usr/share/doc/vantorel-devel/copyright \
  "$libdir/libvantorel.a" usr/include/vantorel/vantorel.h "$libdir/pkgconfig/vantorel.pc" \
  "$libdir/cmake/vantorel/vantorelConfig.cmake"; do
  [ -f "$root/$file" ] || fail "/$file is not installed"
done
for program in vantorel-setup vantorel-demo; do
  folder=vantorel
  [ "$program" = vantorel-demo ] && folder=vantorel-demo
  [ "$(readlink "$root/usr/bin/$program")" = "../lib/$folder/$program" ] ||
    fail "/usr/bin/$program links to $(readlink "$root/usr/bin/$program")"
  [ -x "$root/usr/lib/$folder/$program" ] || fail "/usr/lib/$folder/$program is not an executable"
done
[ -x "$root/usr/bin/vantorel-config" ] || fail "/usr/bin/vantorel-config is not an executable"
if [ "$debuginfo" = 1 ]; then
  sections=$(objdump -h "$root/$libdir/libvantorel.a")
  grep -q debug_info <<<"$sections" || fail "the static library lost its debugging information"
fi

# pkg-config as these systems run it (their search path is %{_libdir}/pkgconfig and the share
# folder) finds the framework in the root and names the folder that holds it; SDL and OpenGL,
# which it requires, are this machine's.
flags=$(PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_PATH="" \
  PKG_CONFIG_LIBDIR="$root/$libdir/pkgconfig:$root/usr/share/pkgconfig:$(pkg-config --variable pc_path pkg-config)" \
  pkg-config --libs vantorel 2>&1 | tr ' ' '\n' | grep -- '^-L' | head -n1 || true)
[ -n "$flags" ] || fail "pkg-config finds no vantorel in /$libdir/pkgconfig"
[ -f "${flags#-L}/libvantorel.a" ] || fail "pkg-config names ${flags#-L}, which holds no libvantorel.a"
targets=$(cat "$root/$libdir"/cmake/vantorel/vantorelTargets-*.cmake)
grep -qF "\${_IMPORT_PREFIX}/${libdir#usr/}/libvantorel.a" <<<"$targets" ||
  fail "the CMake files name the library elsewhere than /$libdir"

# The installed tool works: the defaults written and checked in a file of its own.
"$root/usr/bin/vantorel-config" reset "$work/hwconfig.cfg" >/dev/null || fail "the installed vantorel-config failed"
[ "$(stat -c %s "$work/hwconfig.cfg")" = 444 ] || fail "the installed vantorel-config wrote no version-4 file"
"$root/usr/bin/vantorel-config" check "$work/hwconfig.cfg" >/dev/null || fail "vantorel-config check failed"

#--------------------------------------------------------------------------- erased
rpm --root "$root" -e --nodeps vantorel vantorel-devel || fail "rpm --root could not erase the packages"
left=$(find "$root/usr" ! -type d | head -n5)
[ -z "$left" ] || fail "left after erasing: $left"
for folder in usr/lib/vantorel usr/lib/vantorel-demo usr/include/vantorel "$libdir/cmake/vantorel"; do
  [ ! -e "$root/$folder" ] || fail "/$folder is left after erasing"
done

[ "$(rpm -qa 2>/dev/null | sort)" = "$hostbefore" ] || fail "this machine's own RPM database changed"
echo "rpm test: vantorel and vantorel-devel made, checked, installed into $root, run and erased"
