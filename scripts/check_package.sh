#!/usr/bin/env bash
# Builds the Debian package from a configured build folder and checks it
# without touching this machine's installation: its library dependencies,
# its file list, an installation into an empty folder with dpkg --root, and
# the installed programs started there offscreen.
#   scripts/check_package.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

cmake --build "$build" -j "${CALVETRA_JOBS:-2}" --target Calvetra Rele_RVA Rele_RVB Rele_RVC relay-sim >/dev/null
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$(ls "$work"/out/calvetra_*.deb)"
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

# Dependencies: the library packages of what the programs link.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for lib in libqt5core5a libqt5gui5 libqt5widgets5 libqt5serialport5 libcurl4 libsodium23 libc6; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib"
done

# Files where a desktop expects them.
listing="$(dpkg-deb -c "$deb")"
for f in ./usr/bin/Calvetra ./usr/bin/Rele_RVA ./usr/bin/Rele_RVB ./usr/bin/Rele_RVC ./usr/bin/relay-sim \
         ./usr/share/applications/calvetra.desktop ./usr/share/applications/calvetra-rele-rva.desktop \
         ./usr/share/applications/calvetra-rele-rvb.desktop ./usr/share/applications/calvetra-rele-rvc.desktop \
         ./usr/share/icons/hicolor/256x256/apps/calvetra.png ./usr/share/icons/hicolor/256x256/apps/calvetra-rele-rvc.png \
         ./usr/share/calvetra/Imagem/led_on.png ./usr/share/calvetra/file_UI/Display_RVC_V1_0.ui \
         ./usr/share/doc/calvetra/README.md ./usr/share/doc/calvetra/copyright; do
  grep -q " $f\$" <<<"$listing" || fail "the package lacks $f"
done

# Installed into an empty root (the libraries themselves come from this machine).
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-script-chrootless --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --root failed"; }
dpkg --root="$root" -s calvetra | grep -q '^Status: install ok installed' || fail "dpkg --root did not install it"
if command -v desktop-file-validate >/dev/null; then
  for d in "$root"/usr/share/applications/*.desktop; do desktop-file-validate "$d" || fail "$d"; done
fi

# The installed programs run: the supervisor headless for a second, each
# single-relay program offscreen until stopped, as from the menu (the per-user
# data folder under a fresh XDG_DATA_HOME).
export QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/dados" HOME="$work/casa" ASAN_OPTIONS=detect_leaks=0
mkdir -p "$HOME" && cd "$HOME"
"$root/usr/bin/Calvetra" --pasta-usuario --headless --seconds 1 >"$work/calvetra.out" 2>&1 || { cat "$work/calvetra.out" >&2; fail "Calvetra --headless failed"; }
[ -f "$XDG_DATA_HOME/Calvetra/programa/Conf/Config.Conf" ] || fail "no settings in the per-user folder"
for p in Rele_RVA Rele_RVB Rele_RVC; do
  rc=0
  timeout 3 "$root/usr/bin/$p" --pasta-usuario >/dev/null 2>"$work/$p.err" || rc=$?
  [ "$rc" -eq 124 ] || { cat "$work/$p.err" >&2; fail "$p ended by itself (code $rc)"; }
  grep -q "Atualização" "$work/$p.err" || fail "$p did not report its update check"
done
"$root/usr/bin/relay-sim" --help >/dev/null 2>&1 || fail "relay-sim does not start"
echo "package ok"
