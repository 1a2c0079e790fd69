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
    # Qt's own texts (file and print dialogs, message box buttons) in Japanese
    qt6-translations-l10n
    # the Japanese face the windows and the printout use
    fonts-noto-cjk fonts-dejavu-core
    # a Japanese face with the metrics the printed worksheet was laid out for
    fonts-ipafont-gothic
    # tests and benchmarks (the start-up and stall probes talk to the X server through xcb)
    libgtest-dev libgmock-dev libbenchmark-dev hyperfine libxcb1-dev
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
    # a display where there is none (tests of the real program, screenshots); packages are
    # installed without their recommendations, and xvfb-run cannot start without xauth, which
    # xvfb only recommends
    xvfb xauth xdotool imagemagick
    # the Debian package (make package): CPack finds the Qt libraries the programs link with
    # dpkg-shlibdeps (dpkg-dev), after telling executables apart with file; its test checks
    # the desktop entry, the AppStream metainfo and the MIME type with the validators
    # (desktop-file-utils, appstream, libxml2-utils, shared-mime-info)
    dpkg-dev file desktop-file-utils appstream libxml2-utils shared-mime-info
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "install-deps: these packages are missing and neither root nor sudo is available:" >&2
    echo "  ${missing[*]}" >&2
    exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
