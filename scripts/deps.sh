# The Debian packages of the reader, in two lists, and the function that installs those missing.
# Sourced by scripts/run (the first list) and scripts/test (both).

# Building and running the reader: compiler, CMake, Qt (with Qt Network, for the local socket a second
# reader hands its file over on), libzip (the ZIP archives of EPUB and FB2 books), libmobi (Kindle
# books), md4c (Markdown books), libhyphen with the hyphenation patterns of the corpus's languages
# (English, French, Spanish, German), and fonts for its pages (DejaVu for European scripts, Droid Sans
# Fallback for Chinese books).
TOMELET_RUN_PACKAGES=(
  cmake make g++
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6network6
  libzip-dev libmobi-dev libmd4c-dev
  libhyphen-dev hyphen-en-us hyphen-fr hyphen-es hyphen-de
  fonts-dejavu-core fonts-droid-fallback
)

# Testing it: the test and benchmark libraries, clang with its fuzzer runtime, the fonts the tests
# lay books out in, the formatter, the validators of the installed desktop files, and Python for the
# check of the source folders' includes.
TOMELET_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev python3
  clang libclang-rt-14-dev
  fonts-dejavu-extra fonts-liberation
  clang-format desktop-file-utils appstream
)

# Installs those of the given packages that are missing, through sudo when not root.
tomelet_install_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  # Wait for another package manager run to end rather than fail at once.
  local wait=(-o DPkg::Lock::Timeout=600)
  "${sudo[@]}" apt-get "${wait[@]}" update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait[@]}" install -y --no-install-recommends "${missing[@]}"
}
