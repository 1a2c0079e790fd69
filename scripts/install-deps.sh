#!/usr/bin/env bash
# Installs every Debian package Lumora needs to build, run and test.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
    # build
    g++ make cmake ninja-build pkg-config
    # Qt 6: Core, Widgets and Print Support (qt6-base-dev), Serial Port for the light's USB
    # adapter, Svg for the artwork
    qt6-base-dev qt6-serialport-dev qt6-svg-dev
    # the installed faces' names read from fontconfig in one go at start-up
    libfontconfig-dev
    # Qt's own texts (file and print dialogs, message box buttons) in Japanese
    qt6-translations-l10n
    # the Japanese face the windows and the printout use
    fonts-noto-cjk fonts-dejavu-core
    # a Japanese face with the metrics the printed worksheet was laid out for
    fonts-ipafont-gothic
    # tests and benchmarks (the start-up and stall probes talk to the X server through xcb;
    # the start-up timer sees a window's first frame through the DAMAGE extension)
    libgtest-dev libgmock-dev libbenchmark-dev hyperfine libxcb1-dev libxcb-damage0-dev
    # fuzzing with libFuzzer
    clang-14 libclang-rt-14-dev
    # formatting
    clang-format
    # reading printed pages back in tests (pdftotext, pdftoppm)
    poppler-utils
    # printing through a private CUPS scheduler into PDF in tests (tests/support/cups);
    # printer-driver-cups-pdf is the real name of the package apt also knows as cups-pdf, and
    # dpkg-query above only answers for real names
    cups printer-driver-cups-pdf
    # the Japanese locale every school PC runs with, for the tests that run under it (see
    # below: the locale is generated after the packages)
    locales
    # a display where there is none (tests of the real program, screenshots); packages are
    # installed without their recommendations, and xvfb-run cannot start without xauth, which
    # xvfb only recommends
    xvfb xauth xdotool imagemagick
    # the core built for WebAssembly (make test-wasm, make web) and its tests run under Node;
    # the browser edition's tests drive Debian's Chromium headless
    emscripten nodejs chromium
    # the browser edition's installable app icons, drawn at build time from the SVG one
    # (rsvg-convert)
    librsvg2-bin
    # reading the running editor as a screen reader does (tests/app/atspi_*): a session bus
    # of the test's own (dbus-run-session, dbus-send), the accessibility bus and its registry,
    # and the system Python's bindings to it
    dbus-daemon dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0
    # the Debian package (make package): CPack finds the Qt libraries the programs link with
    # dpkg-shlibdeps (dpkg-dev), after telling executables apart with file; its test checks
    # the desktop entry, the AppStream metainfo and the MIME type with the validators
    # (desktop-file-utils, appstream, libxml2-utils, shared-mime-info)
    dpkg-dev file desktop-file-utils appstream libxml2-utils shared-mime-info
    # udevadm, whose `verify` (systemd 253 and later) checks the package's udev rule; older
    # ones have none, and the test says it skipped
    udev
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$package")
done

# The look tests also run under ja_JP.UTF-8; the X tools they drive read window titles in the
# locale's encoding, so the locale must exist, as it does on every Japanese system.
japanese_locale_missing=no
locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8' || japanese_locale_missing=yes

# npm comes with Node.js from some sources and as a package of its own from Debian; only a
# machine without it gets Debian's (which would clash with a Node.js that brings its own).
command -v npm >/dev/null 2>&1 || missing+=(npm)

# The browser edition's JavaScript tools, exactly as web/package-lock.json pins them.
script_dir=$(cd "$(dirname "$0")" && pwd)
web_dir="$script_dir/../web"
web_modules_missing=no
if [ ! -f "$web_dir/node_modules/.package-lock.json" ] \
    || [ "$web_dir/package-lock.json" -nt "$web_dir/node_modules/.package-lock.json" ]; then
    web_modules_missing=yes
fi

if [ ${#missing[@]} -eq 0 ] && [ "$japanese_locale_missing" = no ] \
    && [ "$web_modules_missing" = no ]; then
    exit 0
fi

as_root=()
if [ ${#missing[@]} -gt 0 ] || [ "$japanese_locale_missing" = yes ]; then
    if [ "$(id -u)" -eq 0 ]; then
        as_root=()
    elif command -v sudo >/dev/null 2>&1; then
        as_root=(sudo)
    else
        [ "$japanese_locale_missing" = yes ] && missing+=("(the ja_JP.UTF-8 locale)")
        echo "install-deps: these are missing and neither root nor sudo is available:" >&2
        echo "  ${missing[*]}" >&2
        exit 1
    fi
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$japanese_locale_missing" = yes ]; then
    echo "install-deps: generating the ja_JP.UTF-8 locale"
    if grep -q '^# *ja_JP\.UTF-8 UTF-8' /etc/locale.gen; then
        "${as_root[@]}" sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    elif ! grep -q '^ja_JP\.UTF-8 UTF-8' /etc/locale.gen; then
        echo 'ja_JP.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${as_root[@]}" locale-gen
fi

if [ "$web_modules_missing" = yes ]; then
    echo "install-deps: installing the browser edition's JavaScript tools (web/package-lock.json)"
    (cd "$web_dir" && npm ci --no-audit --no-fund)
fi
