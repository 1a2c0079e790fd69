#!/usr/bin/env bash
# Checks the Debian package without installing anything: what it holds and depends on, its
# desktop entry, AppStream metainfo, MIME type and udev rule through their own validators, its
# licence and copyright file, the pictures of the editor, that no placeholder text is left in
# it, and that the programs it holds start on the system's Qt.
#
#   package_test.sh BUILD/CPackConfig.cmake VERSION   packs that build's programs, in a
#                                                     temporary folder, and checks the package
#   package_test.sh lumora_VERSION_ARCH.deb VERSION   checks a package made already
set -euo pipefail

source=${1:?CPackConfig.cmake of a build, or a .deb}
version=${2:?the project version}

app_id=io.github.lumora.Lumora
mime_type=application/x-lumora-program
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
# The licence: GPL version 3 or later, by its SPDX name (AppStream) and its Debian name.
spdx_license=GPL-3.0-or-later
debian_license=GPL-3+
common_license=/usr/share/common-licenses/GPL-3
screenshots=(main-window.png virtual-light.png)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

problems=0
problem() {
    echo "FAIL: $*" >&2
    problems=$((problems + 1))
}

case $source in
*.deb)
    deb=$source
    ;;
*)
    # Into a folder of our own, so that a package made by hand beside the build is untouched.
    if ! cpack --config "$source" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1; then
        cat "$work/cpack.log" >&2
        echo "FAIL: cpack could not make the package" >&2
        exit 1
    fi
    debs=("$work"/cpack/*.deb)
    if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
        echo "FAIL: cpack made ${#debs[@]} packages, not one: ${debs[*]}" >&2
        exit 1
    fi
    deb=${debs[0]}
    ;;
esac
echo "package: $deb"

# --- what the package holds -------------------------------------------------------------------

expected_files=(
    ./usr/bin/lumora
    ./usr/bin/lumora-cli
    ./usr/bin/lumora-cli-print
    ./usr/lib/lumora/liblumora-report.so
    "./usr/share/applications/$app_id.desktop"
    "./usr/share/metainfo/$app_id.metainfo.xml"
    ./usr/share/mime/packages/lumora.xml
    ./usr/share/icons/hicolor/scalable/apps/lumora.svg
    ./usr/lib/udev/rules.d/70-lumora-prolific.rules
    ./usr/share/doc/lumora/copyright
    ./usr/share/doc/lumora/examples/Lumora.conf
)
for picture in "${screenshots[@]}"; do
    expected_files+=("./usr/share/lumora/screenshots/$picture")
done

dpkg-deb --contents "$deb" >"$work/contents"
# Columns: mode, owner/group, size, date, time, path (and "-> target" for a link).
awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sort >"$work/files"
printf '%s\n' "${expected_files[@]}" | sort >"$work/expected"

missing=$(comm -23 "$work/expected" "$work/files")
[ -z "$missing" ] || problem "missing from the package: ${missing//$'\n'/ }"
# Exactly these files: the tools (lumora-light-sim, lumora-gallery, lumora-page-demo), the
# tests and anything else a build installs by the way stay out.
unexpected=$(comm -13 "$work/expected" "$work/files")
[ -z "$unexpected" ] || problem "in the package but not meant for it: ${unexpected//$'\n'/ }"
for tool in lumora-light-sim lumora-gallery lumora-page-demo _test; do
    if grep -q -- "$tool" "$work/files"; then
        problem "a tool or test program is in the package: $(grep -- "$tool" "$work/files")"
    fi
done

# dpkg installs the files with the owner and the mode they have in the archive.
awk '$2 != "root/root" { print $6 }' "$work/contents" >"$work/not_root"
[ ! -s "$work/not_root" ] || problem "not owned by root: $(tr '\n' ' ' <"$work/not_root")"
for path in "${expected_files[@]}"; do
    mode=$(awk -v p="$path" '$6 == p { print $1 }' "$work/contents")
    case $path in
    ./usr/bin/*) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
    esac
    [ -z "$mode" ] || [ "$mode" = "$want" ] || problem "$path has mode $mode, not $want"
done

# --- control fields ---------------------------------------------------------------------------

field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = lumora ] || problem "Package is '$(field Package)', not lumora"
[ "$(field Version)" = "$version" ] || problem "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    problem "Architecture is '$(field Architecture)'"
[ "$(field Section)" = education ] || problem "Section is '$(field Section)', not education"
# The team's name, with an address only where it is a real one: 'Name' or 'Name <address>'.
maintainer=$(field Maintainer)
[[ "$maintainer" =~ ^[^\<\>@]*[^\<\>@[:space:]]( \<[^@\>[:space:]]+@[^\>[:space:]]+\>)?$ ]] ||
    problem "Maintainer is not 'Name' or 'Name <address>': '$maintainer'"
description=$(field Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] ||
    problem "Description has no long description: '$description'"
[ "$(printf '%s\n' "$description" | awk 'length > 80' | wc -l)" -eq 0 ] ||
    problem "Description has lines longer than 80 columns"

depends=$(field Depends)
echo "Depends: $depends"
# The package names alone, one a line: "a (>= 1) | b, c" gives a, b and c.
printf '%s\n' "$depends" | sed -e 's/[,|]/\n/g' | sed -e 's/(.*)//' -e 's/[[:space:]]//g' \
    -e '/^$/d' | sort -u >"$work/depends"
depends_on() { grep -qx -- "$1" "$work/depends"; }

# What is only loaded at run time, which dpkg-shlibdeps cannot see.
for package in fonts-noto-cjk fonts-ipafont-gothic qt6-translations-l10n libqt6gui6 libqt6svg6; do
    depends_on "$package" || problem "Depends lacks $package"
done
while read -r package; do
    case $package in
    lumora* | *-dev | *-dev:*) problem "Depends names a build or development package: $package" ;;
    esac
done <"$work/depends"

# --- the unpacked files -----------------------------------------------------------------------

root=$work/root
dpkg-deb -x "$deb" "$root"

# Every library the programs link must come from a package the Depends line names, so that
# dpkg-shlibdeps did its work: a missing Qt library would only show when a pupil starts it.
for program in lumora lumora-cli lumora-cli-print ../lib/lumora/liblumora-report.so; do
    binary=$root/usr/bin/$program
    if readelf -d "$binary" | grep -Eq '\((RPATH|RUNPATH)\)'; then
        problem "$program keeps a library search path from the build:" \
            "$(readelf -d "$binary" | grep -E '\((RPATH|RUNPATH)\)')"
    fi
    for library in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        # "libfoo1:amd64, libfoo-x:amd64: /usr/lib/.../libfoo.so.1" gives libfoo1, libfoo-x.
        owners=$(dpkg -S "*/$library" 2>/dev/null | sed 's/: \/.*//' | tr ',' '\n' |
            sed 's/^[[:space:]]*//; s/:.*//' | sort -u || true)
        if [ -z "$owners" ]; then
            problem "$program needs $library, which no installed package provides"
            continue
        fi
        found=
        for owner in $owners; do
            depends_on "$owner" && found=$owner
        done
        [ -n "$found" ] || problem "$program needs $library from ${owners//$'\n'/ } but Depends lacks it"
    done
done

# The desktop entry: clean for the validator (hints and warnings too), and what it names is in
# the package.
desktop=$root/usr/share/applications/$app_id.desktop
if [ -f "$desktop" ]; then
    if ! output=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$output" ]; then
        problem "desktop-file-validate: $output"
    fi
    # The main group only: the actions have keys of the same names.
    sed -n '1,/^\[Desktop Action/p' "$desktop" | grep -v '^\[Desktop Action' >"$work/entry"
    for line in "Type=Application" "Name=Lumora" "Categories=Education;" "Exec=lumora %f" \
        "Icon=lumora" "MimeType=$mime_type;"; do
        grep -qxF -- "$line" "$work/entry" || problem "desktop entry lacks '$line'"
    done
    for key in 'Name\[ja\]' Comment 'Comment\[ja\]'; do
        grep -Eq "^$key=.+" "$work/entry" || problem "desktop entry lacks ${key//\\/}"
    done
    # Every program an Exec line starts is one the package installs.
    sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop" | sort -u >"$work/execs"
    while read -r exec; do
        [ -x "$root/usr/bin/$exec" ] || problem "desktop entry starts '$exec', not in the package"
    done <"$work/execs"
fi

# The icon the entry names, where icon themes look for it.
icon=$root/usr/share/icons/hicolor/scalable/apps/lumora.svg
if [ -f "$icon" ]; then
    xmllint --noout "$icon" || problem "the icon is not well-formed XML"
    [ "$(xmllint --xpath 'local-name(/*)' "$icon")" = svg ] || problem "the icon is not an SVG"
fi

# The metainfo: clean for the validator, one release with this version, the Japanese texts.
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
if [ -f "$metainfo" ]; then
    if ! output=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) ||
        printf '%s\n' "$output" | grep -Eq '^[[:space:]]*[EWI]:'; then
        problem "appstreamcli validate: $output"
    fi
    # With the desktop entry and icon beside it, as a software centre reads them.
    if ! output=$(appstreamcli validate-tree --no-net --no-color "$root" 2>&1) ||
        printf '%s\n' "$output" | grep -Eq '^[[:space:]]*[EWI]:'; then
        problem "appstreamcli validate-tree: $output"
    fi
    xpath() { xmllint --xpath "$1" "$metainfo" 2>/dev/null || true; }
    [ "$(xpath 'string(/component/id)')" = "$app_id" ] || problem "metainfo id is not $app_id"
    [ "$(xpath 'string(/component/launchable[@type="desktop-id"])')" = "$app_id.desktop" ] ||
        problem "metainfo does not launch $app_id.desktop"
    [ "$(xpath 'string(/component/releases/release[1]/@version)')" = "$version" ] ||
        problem "metainfo's newest release is not $version"
    [ -n "$(xpath 'string(/component/summary[@xml:lang="ja"])')" ] ||
        problem "metainfo has no Japanese summary"
    [ "$(xpath 'count(/component/description/p[@xml:lang="ja"])')" -ge 1 ] ||
        problem "metainfo has no Japanese description"
    [ "$(xpath 'count(/component/content_rating[@type="oars-1.1"])')" = 1 ] ||
        problem "metainfo has no content rating"
    [ "$(xpath 'string(/component/project_license)')" = "$spdx_license" ] ||
        problem "metainfo's project_license is '$(xpath 'string(/component/project_license)')'," \
            "not $spdx_license"
    # The metadata itself must be free to copy into a software centre's catalogue:
    # appstreamcli checks the kind of licence, this that there is one at all.
    [ -n "$(xpath 'string(/component/metadata_license)')" ] || problem "metainfo has no metadata_license"
    # AppStream takes screenshots only by web address; where there are some, they are real ones.
    while read -r image; do
        [ -z "$image" ] || [[ "$image" =~ ^https:// ]] ||
            problem "metainfo's screenshot is not a web address: $image"
    done < <(xmllint --xpath '/component/screenshots/screenshot/image/text()' "$metainfo" \
        2>/dev/null || true)
fi

# The copyright file, in Debian's machine-readable form: the header names the format, a Files
# paragraph covers every file under the project's licence, and that licence has its text or a
# stand-alone License paragraph, which points to the full text on every Debian system.
copyright=$root/usr/share/doc/lumora/copyright
if [ -f "$copyright" ]; then
    # One paragraph a line, fields separated by \x1e, continuation lines joined to their field.
    awk 'BEGIN { RS = ""; FS = "\n" }
        { out = ""
          for (i = 1; i <= NF; i++) {
              if ($i ~ /^[ \t]/) out = out "\n" $i
              else out = out (i > 1 ? "\x1e" : "") $i
          }
          gsub(/\n/, "\x1f", out); print out }' "$copyright" >"$work/paragraphs"
    paragraph_field() { # PARAGRAPH FIELD: the field's first line, empty where it is missing
        printf '%s\n' "$1" | tr '\036' '\n' | sed -n "s/^$2:[[:space:]]*//p" |
            sed 's/\x1f.*//' | head -n 1
    }
    header=$(head -n 1 "$work/paragraphs")
    [ "$(paragraph_field "$header" Format)" = \
        https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/ ] ||
        problem "the copyright file's first paragraph names no copyright-format 1.0"
    files_license=''
    standalone_text=''
    while IFS= read -r paragraph; do
        files=$(paragraph_field "$paragraph" Files)
        license=$(paragraph_field "$paragraph" License)
        if [ -n "$files" ]; then
            [ -n "$(paragraph_field "$paragraph" Copyright)" ] ||
                problem "the copyright file's Files: $files has no Copyright"
            [ -n "$license" ] || problem "the copyright file's Files: $files has no License"
            [ "$files" = "*" ] && files_license=$license
        elif [ -n "$license" ] && [ "$paragraph" != "$header" ]; then
            [ "$license" = "$debian_license" ] && standalone_text=$paragraph
        fi
    done <"$work/paragraphs"
    [ "$files_license" = "$debian_license" ] ||
        problem "the copyright file's Files: * is under '$files_license', not $debian_license"
    # The short notice, with the "or later" that makes it GPL-3+, and where the text is.
    notice=$(printf '%s\n' "$standalone_text" | tr '\037\036' '\n\n' | sed 's/^ //' | tr '\n' ' ' |
        tr -s ' ')
    for phrase in "either version 3 of the License, or (at your option) any later version" \
        "$common_license"; do
        [[ "$notice" == *"$phrase"* ]] ||
            problem "the copyright file's License: $debian_license paragraph lacks '$phrase'"
    done
fi
# The text that notice points to is the licence the project's LICENSE file holds.
if [ -f "$common_license" ]; then
    cmp -s "$source_dir/LICENSE" "$common_license" ||
        problem "LICENSE is not the text of $common_license"
elif ! grep -q 'GNU GENERAL PUBLIC LICENSE' "$source_dir/LICENSE" 2>/dev/null ||
    ! grep -q 'Version 3, 29 June 2007' "$source_dir/LICENSE"; then
    problem "LICENSE does not hold the GPL version 3"
fi

# The pictures of the editor: PNGs of a whole window, drawn, not empty.
for picture in "${screenshots[@]}"; do
    image=$root/usr/share/lumora/screenshots/$picture
    [ -f "$image" ] || continue
    if ! size=$(identify -format '%m %w %h %k' "$image" 2>&1); then
        problem "$picture cannot be read: $size"
        continue
    fi
    read -r format width height colours <<<"$size"
    [ "$format" = PNG ] || problem "$picture is $format, not PNG"
    if [ "$width" -lt 240 ] || [ "$height" -lt 240 ]; then
        problem "$picture is $width x $height, smaller than a window"
    fi
    # An empty window, or one the offscreen platform failed to draw, has a colour or two.
    [ "$colours" -ge 64 ] || problem "$picture has only $colours colours: nothing drawn in it"
done

# No placeholder is left anywhere a user or a software centre reads: the control fields and
# every text file. Reserved example domains, words left for later, and @NAME@ that
# configure_file did not fill in.
dpkg-deb -f "$deb" >"$work/control"
placeholder_re='(\<|[@.])example\.(org|com|net)\>|\.(example|invalid|test)\>|placeholder|lorem ipsum|\<(TODO|FIXME|XXX)\>|@[A-Z_]+@'
while IFS= read -r -d '' file; do
    case $(file --brief --mime-encoding "$file") in
    binary) continue ;;
    esac
    grep -EniH -- "$placeholder_re" "$file" | sed "s|^$root||" >>"$work/placeholders" || true
done < <(find "$root" -type f -print0)
grep -EniH -- "$placeholder_re" "$work/control" | sed "s|^$work/||" >>"$work/placeholders" || true
[ ! -s "$work/placeholders" ] || problem "placeholder text left: $(cat "$work/placeholders")"

# The MIME type: the file manager offers Lumora for *.dat, but only as the weakest claim.
mime=$root/usr/share/mime/packages/lumora.xml
if [ -f "$mime" ]; then
    xmllint --noout "$mime" || problem "lumora.xml is not well-formed XML"
    mkdir -p "$work/mime/packages"
    cp "$mime" "$work/mime/packages/"
    # With $work among the data folders, as /usr/share is, it has no note to make either.
    if ! output=$(XDG_DATA_DIRS=$work update-mime-database "$work/mime" 2>&1) ||
        [ -n "$output" ]; then
        problem "update-mime-database: $output"
    fi
    weight=$(awk -F: -v t="$mime_type" '$2 == t && $3 == "*.dat" { print $1 }' \
        "$work/mime/globs2" 2>/dev/null || true)
    if [ -z "$weight" ]; then
        problem "the MIME database has no *.dat glob for $mime_type"
    elif [ "$weight" -ge 50 ]; then
        problem "*.dat has weight $weight, which would take .dat files from other programs"
    fi
    grep -q "^$mime_type\$" "$work/mime/types" 2>/dev/null ||
        problem "$mime_type is not a known type in the MIME database"
fi

# The udev rule: numbered before 73-seat-late.rules, where the uaccess tag takes effect, and
# written in udev's syntax, which udev_rule_syntax.sh checks as udev's parser reads it.
rule=$root/usr/lib/udev/rules.d/70-lumora-prolific.rules
if [ -f "$rule" ]; then
    number=$(basename "$rule" | sed 's/-.*//')
    [ "$number" -lt 73 ] || problem "the udev rule's number $number is not before 73"
    grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$rule" >"$work/rules"
    [ "$(wc -l <"$work/rules")" -eq 1 ] || problem "the udev rule file has not exactly one rule"
    [ -z "$(tail -c 1 "$rule")" ] || problem "the udev rule file does not end with a newline"
    rule_line=$(head -n 1 "$work/rules")
    output=$("$here/udev_rule_syntax.sh" "$rule") || problem "the udev rule is not udev syntax: $output"
    # Matches compare with ==; a single = there would be an assignment and match everything.
    # TAG needs +=: TAG= would drop the tags other rules gave the device.
    for wanted in 'SUBSYSTEM=="tty"' 'ATTRS{idVendor}=="067b"' 'TAG+="uaccess"' \
        'ENV{ID_MM_DEVICE_IGNORE}="1"'; do
        printf '%s\n' "$rule_line" | tr ',' '\n' | sed 's/^ *//; s/ *$//' |
            grep -qxF -- "$wanted" || problem "the udev rule lacks $wanted: $rule_line"
    done
    # systemd 253 and later can check the rule itself.
    if udevadm verify --help >/dev/null 2>&1; then
        udevadm verify --resolve-names=never "$rule" || problem "udevadm verify refused the rule"
    else
        echo "note: no 'udevadm verify' here (systemd 253 or later has it); our own check only"
    fi
fi

# --- the programs start on the system's Qt ----------------------------------------------------

if [ -x "$root/usr/bin/lumora-cli" ]; then
    if ! output=$("$root/usr/bin/lumora-cli" --version 2>"$work/stderr"); then
        problem "lumora-cli --version failed: $(cat "$work/stderr")"
    elif [ "$output" != "lumora-cli $version" ]; then
        problem "lumora-cli --version printed '$output', not 'lumora-cli $version'"
    fi
    # Only `print` needs Qt Gui and Widgets, which are lumora-cli-print's alone; lumora-cli
    # hands it the command line from the folder both are installed in.
    if readelf -d "$root/usr/bin/lumora-cli" |
        grep -Eq 'NEEDED.*libQt6(Gui|Widgets|PrintSupport)'; then
        problem "lumora-cli links Qt Gui, Widgets or Print Support"
    fi
    head -c 76 /dev/zero >"$work/empty.dat"
    if ! "$root/usr/bin/lumora-cli" print "$work/empty.dat" --pdf "$work/sheet.pdf" \
        2>"$work/stderr"; then
        problem "lumora-cli print failed: $(cat "$work/stderr")"
    elif ! head -c 5 "$work/sheet.pdf" | grep -q '%PDF-'; then
        problem "lumora-cli print wrote no PDF"
    fi
fi
if [ -x "$root/usr/bin/lumora" ]; then
    # Printing is the report module's, loaded when a pupil opens the report.
    if readelf -d "$root/usr/bin/lumora" | grep -Eq 'NEEDED.*libQt6PrintSupport'; then
        problem "lumora links Qt Print Support; the report module should bring it"
    fi
    # Qt's caches live as long as the process; leaks are not the point here.
    if ! output=$(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        QT_QPA_PLATFORM=offscreen "$root/usr/bin/lumora" --version 2>"$work/stderr"); then
        problem "lumora --version failed: $(cat "$work/stderr")"
    elif [ "$output" != "Lumora $version" ]; then
        problem "lumora --version printed '$output', not 'Lumora $version'"
    fi
fi

if [ "$problems" -ne 0 ]; then
    echo "$problems problem(s) with $deb" >&2
    exit 1
fi
echo "package checked: $(wc -l <"$work/files") files, all as expected"
