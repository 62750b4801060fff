# What the scripts share: packages, source archives, the Wine prefix and building. Sourced, not run.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="$root/build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="

# need_packages NAME...: installs those of the Debian packages that are missing.
need_packages() {
    local missing=() package as_root=()
    for package in "$@"; do
        [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    ((EUID == 0)) || as_root=(sudo)
    echo "Installing ${missing[*]}" >&2
    # One unreachable package source must not stop the installation from the others.
    "${as_root[@]}" apt-get update -qq >&2 || true
    quietly "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# quietly COMMAND...: shows the command's output only when it fails.
quietly() {
    local output
    output=$("$@" 2>&1) || { echo "$output" >&2; return 1; }
}

# Downloads the source packages of JsonCpp and SpeexDSP through a private apt state. CMake checks their hashes.
need_sources() {
    local archives="$root/build/sources" state="$root/build/apt" list
    [[ -f $archives/libjsoncpp_1.9.5.orig.tar.gz && -f $archives/speexdsp_1.2.1.orig.tar.gz ]] && return 0
    echo "Fetching the sources of JsonCpp and SpeexDSP" >&2
    mkdir -p "$archives" "$state"/{sources,lists/partial,cache}
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.{list,sources}; do
        grep -Eqs 'bookworm|debian' "$list" || continue
        sed -E 's/^deb /deb-src /; s/^Types:.*/Types: deb-src/' "$list" >"$state/sources/${list##*/}"
    done
    local apt=(apt-get -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$state/sources"
        -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache")
    "${apt[@]}" update >/dev/null 2>&1 || true
    (cd "$archives" && quietly "${apt[@]}" source --download-only libjsoncpp speexdsp)
}

need_toolchain() {
    need_packages cmake ninja-build g++ g++-mingw-w64-x86-64-posix openssl
    need_sources
}

# Makes the project's own Wine prefix and keeps its server up, so that a process starts in milliseconds.
# The server ends after an idle minute, so this is called after a build and not before.
need_wine() {
    # Without the preloader, a process now and then ends at once and in silence: Linux has put its heap where Windows'
    # shared data must go.
    need_packages wine wine64 wine64-preloader
    mkdir -p "$WINEPREFIX"
    wineserver -p 60 </dev/null >/dev/null 2>&1 || true
    # Wine's background services start here, where they cannot inherit and hold open a caller's pipe.
    wineboot </dev/null >/dev/null 2>&1
}

# build_preset PRESET [TARGET...]
build_preset() {
    local preset=$1
    shift
    [[ -f $root/build/$preset/build.ninja ]] || quietly cmake -S "$root" --preset "$preset"
    quietly cmake --build "$root/build/$preset" ${1:+--target "$@"}
}

# Fills build/dist.
build_distribution() {
    need_toolchain
    build_preset release qel_apo qel_eq qel_src
    quietly cmake --install "$root/build/release" --strip
}
