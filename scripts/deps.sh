#!/bin/sh
# Installs what OrvexS needs to build, test and run on Debian 12.
# Runs without questions; does nothing when everything is already there.
set -e
PACKAGES="build-essential cmake ninja-build ccache pkg-config qt6-base-dev libgl-dev \
libgtest-dev libgmock-dev libbenchmark-dev libftdi1-dev xvfb xauth fonts-noto-cjk \
qt6-translations-l10n qt6-svg-dev libfftw3-dev gettext"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends $missing
fi
