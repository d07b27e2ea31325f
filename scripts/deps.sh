# scripts/deps.sh -- installs the Debian packages the build needs that are missing.
# Sourced by play.sh and test.sh: vw_install_packages pkg...
# Where a package cannot be installed the scripts carry on: the build then says what is
# missing, and the tests that need an optional one (Xvfb) skip.
vw_install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "warning: cannot install ${missing[*]} (not root and no sudo); carrying on without" >&2
            return 0
        fi
    fi
    if ! { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
           "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; }; then
        echo "warning: installing ${missing[*]} failed; carrying on without" >&2
    fi
    return 0
}

# What building the programs needs.
VW_BUILD_PACKAGES=(g++ cmake make pkg-config libsdl2-dev libx11-dev libpng-dev)
# What the tests and benchmarks need besides (xvfb and xdotool let the window tests run,
# x11-utils's xprop reads the windows' class and icon; dpkg-dev and file let the package
# test build the Debian package; desktop-file-utils checks the desktop entries).
VW_TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-utils dpkg-dev file desktop-file-utils)
# What scripts/measure-window.sh needs: a virtual display, keys sent to it, screenshots.
VW_MEASURE_PACKAGES=(xvfb xauth xdotool imagemagick)
# What scripts/measure-sound.sh needs: sox, for the effect files' silent stand-ins and the
# mix's figures.
VW_SOUND_MEASURE_PACKAGES=(sox)
# What the fuzz targets need (scripts/fuzz.sh): clang with libFuzzer and its sanitizers.
VW_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# What scripts/web.sh needs to build the web site: Debian's emscripten (which brings
# Debian's node) and python3 for serving it.
VW_WEB_PACKAGES=(emscripten python3)
# What its browser tests need besides: Debian's Chromium, driven over its DevTools pipe.
VW_WEB_TEST_PACKAGES=(chromium)
